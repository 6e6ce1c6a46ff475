// The running copies of the program for one user and display, and their application windows.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _GMainContext GMainContext;
typedef struct _GSource GSource;

namespace linux_platform {

// The application window one running copy publishes, with the handles other copies know it by.
struct PublishedWindow {
  std::string className;
  std::string title;
  std::int32_t appWindow = 0;
  std::int32_t mainWindow = 0;
  long pid = 0;
};

// Handles of other copies' windows carry this bit; the form runtime's own handles are small.
inline constexpr std::int32_t kRemoteHandleBit = 0x20000000;
// Requests on a copy's socket are one line of at most this many bytes, newline included.
inline constexpr std::size_t kMaxRequestBytes = 512;
// How often other copies may have this one's window restored or brought forward: each process a
// few times at once and then a few times a second, and all of them together (they all run as
// this user) somewhat more. Requests beyond that are dropped; a copy that starts asks twice.
inline constexpr double kRequestBurst = 4;
inline constexpr double kRequestsPerSecond = 2;
inline constexpr double kAllRequestBurst = 20;
inline constexpr double kAllRequestsPerSecond = 4;

// $WAYLAND_DISPLAY or else $DISPLAY as a file name: "wayland-0", "x11-_0" (the screen number
// left out), "none" without a display.
std::string DisplayKey(std::string_view waylandDisplay, std::string_view x11Display);
// Where the copies of this user and display meet: <runtime folder>/velvetden/<display key>, the
// runtime folder being $XDG_RUNTIME_DIR when it serves, else the private one in the user's cache
// (see runtime_folder.h); "" when there is neither.
std::string DefaultInstanceFolder();
// Why a folder cannot hold the copies' sockets: not a real folder (a symbolic link, say), not
// owned by this user, or open to the group or others. nullopt when it can.
std::optional<std::string> FolderProblem(const std::string& folder);
// The time of the user's action that started this copy, from a startup notification id such as
// "app-123-host-cmd-0_TIME4567"; 0 when it carries none.
std::uint32_t StartupTimestamp(std::string_view startupId);

// Every running copy publishes its application window in a private folder: a record with the
// class, the title and its handles, and a socket on which it takes requests to restore or
// present its main window. Records are read straight from the folder, so a copy that is busy
// is still found; a copy whose socket refuses connections has died, and its files are removed.
// Peers are accepted only when they run as this user, and their requests are limited as above: a
// connection carries one request, and a peer that reconnects draws on the same allowance.
// Single-threaded: the socket is served from the GLib main context given at construction, a few
// connections per turn of its loop, and nothing ever blocks for more than a few hundred
// milliseconds.
class InstanceRegistry {
 public:
  // Creates the folder (mode 0700) when it is missing and checks it; a folder that fails the
  // check is not used, with one line on stderr: no copy is then found and none is published.
  explicit InstanceRegistry(std::string folder = DefaultInstanceFolder(),
                            GMainContext* context = nullptr);
  ~InstanceRegistry();
  InstanceRegistry(const InstanceRegistry&) = delete;
  InstanceRegistry& operator=(const InstanceRegistry&) = delete;

  bool Usable() const { return usable_; }
  const std::string& Folder() const { return folder_; }

  // Whether another copy was running, then publishes this copy's application window with its
  // class and title and starts taking requests; serialised with copies starting at the same
  // moment. Later calls change nothing and return the first answer.
  bool Start(const std::string& appWindowClass, const std::string& title);
  // Republishes the application window's text.
  void SetTitle(const std::string& title);

  // The application window of a running copy (this one included unless includeOwn is false)
  // with exactly this class and title, the oldest copy first; 0 when there is none.
  std::int32_t FindWindow(const std::string& className, const std::string& title,
                          bool includeOwn = true);
  // The main window that belongs to an application window; 0 when the handle is unknown.
  std::int32_t MainWindowOf(std::int32_t appWindow);
  // Asks the copy that owns a window to restore it from minimised, or to bring it forward with
  // the time of the user's action (0: none known). Fire-and-forget: true once the request has
  // been handed to a running copy, whose callbacks run when its main loop next turns.
  bool Restore(std::int32_t hWnd);
  bool Present(std::int32_t hWnd, std::uint32_t timestamp);

  // Every running copy's application window, the oldest first, this one included.
  std::vector<PublishedWindow> Windows();
  // This copy's handles once started, else 0.
  std::int32_t AppWindow() const;
  std::int32_t MainWindow() const;

  // What this copy does when another one asks; the desktop face shows its main window.
  std::function<void()> onRestore;
  std::function<void(std::uint32_t timestamp)> onPresent;

 private:
  struct Record;
  struct Connection;
  struct RequestLimits;

  std::vector<Record> ReadRecords() const;
  std::optional<Record> ReadRecord(const std::string& stem) const;
  // 1: alive and ours (the connected socket is handed back when `keep`), 0: died (its files are
  // removed), -1: cannot tell by `deadline`, or not ours.
  int Probe(const std::string& stem, int* keep, std::chrono::steady_clock::time_point deadline);
  std::vector<Record> LiveRecords();
  bool WriteOwnRecord();
  bool Listen(const std::string& stem);
  void RemoveLeftovers(const std::vector<Record>& records);
  bool Send(std::int32_t hWnd, const std::string& request);
  void Deliver(const std::string& line, long peerPid);

  friend struct RegistryGlue;
  void Accept();
  void Read(Connection& connection);
  void Drop(int fd);

  std::string folder_;
  GMainContext* context_ = nullptr;
  bool usable_ = false;
  bool started_ = false;
  bool prevInstance_ = false;
  std::string stem_;  // this copy's file names without their suffix
  std::string appWindowClass_;
  std::string title_;
  std::int64_t startedAt_ = 0;
  std::int32_t slot_ = 0;
  int folderFd_ = -1;
  int listenFd_ = -1;
  GSource* listenSource_ = nullptr;
  std::map<int, std::unique_ptr<Connection>> connections_;
  std::unique_ptr<RequestLimits> limits_;
};

}  // namespace linux_platform
