// The running copies of the program for one user and display, and their application windows.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "linux/running_copies/codec.h"
#include "linux/running_copies/peer.h"
#include "linux/running_copies/rate_limiter.h"
#include "linux/running_copies/session.h"

namespace linux_platform {

// Why a folder cannot hold the copies' sockets: not a real folder (a symbolic link, say), not
// owned by this user, or open to the group or others. nullopt when it can.
std::optional<std::string> FolderProblem(const std::string& folder);

// Every running copy publishes its application window in a private folder: a record with the
// class, the title and its handles, and a socket on which it takes requests to restore or
// present its main window. Records are read straight from the folder, so a copy that is busy
// is still found; a copy whose socket refuses connections has died, and its files are removed.
// Peers are accepted only when they run as this user, and their requests are limited (see
// rate_limiter.h): a connection carries one request, and a peer that reconnects draws on the same
// allowance. Single-threaded: the socket is served from the GLib main context given at
// construction, and nothing ever blocks for more than a few hundred milliseconds.
class CopyRegistry {
 public:
  // Creates the folder (mode 0700) when it is missing and checks it; a folder that fails the
  // check is not used, with one line on stderr: no copy is then found and none is published.
  // The request limits follow `now`.
  explicit CopyRegistry(std::string folder = DefaultCopiesFolder(), GMainContext* context = nullptr,
                        RequestLimits::Now now = RequestLimits::SteadyNow);
  ~CopyRegistry();
  CopyRegistry(const CopyRegistry&) = delete;
  CopyRegistry& operator=(const CopyRegistry&) = delete;

  bool Usable() const { return usable_; }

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
  struct Record : CopyRecord {
    std::string stem;  // its file names without their suffix
  };

  std::vector<Record> ReadRecords() const;
  std::optional<Record> ReadRecord(const std::string& stem) const;
  // Whether the copy of those files runs; its files are removed when it has died.
  Liveness Probe(const std::string& stem, int* keep,
                 std::chrono::steady_clock::time_point deadline);
  std::vector<Record> LiveRecords();
  Record OwnRecord() const;
  bool WriteOwnRecord();
  void RemoveLeftovers(const std::vector<Record>& records);
  bool Send(std::int32_t hWnd, const Request& request);
  void Deliver(std::string_view received, long peerPid);

  std::string folder_;
  bool usable_ = false;
  bool started_ = false;
  bool prevInstance_ = false;
  std::string stem_;  // this copy's file names without their suffix
  std::string appWindowClass_;
  std::string title_;
  std::int64_t startedAt_ = 0;
  std::int32_t slot_ = 0;
  int folderFd_ = -1;
  RequestLimits limits_;
  bool toldDropped_ = false;  // the line about dropped requests is printed once
  RequestServer server_;
};

}  // namespace linux_platform
