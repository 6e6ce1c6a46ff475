// The copies' meeting folder: records, sockets, the start lock and the requests between copies.
#include "linux/instances.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>

#include "linux/runtime_folder.h"

namespace linux_platform {

namespace {

using Clock = std::chrono::steady_clock;

// Each copy owns a record file "<stem>.copy" and a socket "<stem>.sock" in the folder, both
// written first under a ".new" name and then renamed into place.
constexpr const char* kRecordSuffix = ".copy";
constexpr const char* kSocketSuffix = ".sock";
constexpr const char* kNewSuffix = ".new";  // files being written, renamed into place when done
constexpr const char* kLockName = "start.lock";
// First two fields of every record line; ReadRecord refuses a record whose first two fields differ
// from these.
constexpr const char* kRecordMagic = "velvetden-copy";
constexpr const char* kRecordVersion = "1";
// Written bare, without the ':' that Decode demands, so no encoded title can ever read back as
// this marker.
constexpr const char* kTooLong = "!";  // a title too long to publish: it matches no search

constexpr std::size_t kMaxTitleBytes = 4096;
constexpr std::size_t kMaxRecordBytes = 16384;
// Connections served at once; Accept drops the longest-waiting one to make room for a ninth.
constexpr std::size_t kMaxConnections = 8;
// Pending connections the kernel queues before Probe's connect starts getting EAGAIN and waits.
constexpr int kListenBacklog = 128;
// Start polls the lock for up to two seconds, then carries on unlocked.
constexpr std::chrono::milliseconds kLockWait{2000};
// What one look through the folder may take at most, however many copies are too busy to take
// their pending connections.
constexpr std::chrono::milliseconds kLookBudget{200};
// Per-connection timeout source; OnIdle drops the connection when it fires before a whole line
// arrives.
constexpr guint kIdleMillis = 1000;  // a connection that sends nothing is closed
// Connections taken per turn of the main loop: a flood of them waits its turn with the windows.
constexpr int kAcceptsPerTurn = 16;
// Peers whose allowance is remembered; beyond that the fullest allowances are forgotten.
constexpr std::size_t kMaxPeersTracked = 64;
// 2^27-1, the largest slot whose shifted value still stays below kRemoteHandleBit.
constexpr std::int32_t kMaxSlot = (1 << 27) - 1;
// A ".new" file older than this is taken as abandoned by RemoveLeftovers.
constexpr std::chrono::seconds kLeftoverAge{60};

// The slot goes in the bits above the lowest one, under kRemoteHandleBit: slot 3 gives 0x20000000
// | 6 = 0x20000006, its main window 0x20000007.
std::int32_t AppHandle(std::int32_t slot) {
  return kRemoteHandleBit | (slot << 1);
}
// Main window handles are odd and application handles even, so the two never collide for any slot.
std::int32_t MainHandle(std::int32_t slot) {
  return AppHandle(slot) | 1;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Maps every byte outside letters, digits and "._-" to '_', byte by byte: ":0" becomes "_0", and a
// UTF-8 character of two bytes becomes "__".
std::string Sanitise(std::string_view text) {
  std::string name;
  for (char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
    name += plain ? c : '_';
  }
  return name;
}

// Bytes other than letters, digits and ._~- are written as %XX, so a field never holds a blank.
std::string Encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // The leading ':' marks an encoded field, so an empty text still yields a non-empty field, and
  // Decode rejects anything without it.
  std::string encoded = ":";
  for (unsigned char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '~' || c == '-';
    if (plain) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      // High nibble then low, upper-case hex: a blank (0x20) becomes "%20", byte 0xC3 becomes
      // "%C3".
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0xF];
    }
  }
  return encoded;
}

std::optional<std::string> Decode(std::string_view field) {
  if (field.empty() || field.front() != ':') return std::nullopt;
  std::string text;
  for (std::size_t i = 1; i < field.size(); ++i) {
    const char c = field[i];
    if (c != '%') {
      // Unescaped control bytes, blanks and bytes at or above 0x7f are refused; Encode never
      // writes them raw.
      if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7f) {
        return std::nullopt;
      }
      text += c;
      continue;
    }
    // Requires two characters after '%': for ":a%4" the '%' sits at i = 2, and i + 2 = 4 is not
    // below the size 4, so nullopt.
    if (i + 2 >= field.size()) return std::nullopt;
    unsigned value = 0;
    auto [end, error] = std::from_chars(field.data() + i + 1, field.data() + i + 3, value, 16);
    // Both hex digits must be consumed, so "%4g" or "%-1" fails rather than yielding a shorter
    // value.
    if (error != std::errc() || end != field.data() + i + 3) return std::nullopt;
    // A decoded byte may be anything, including NUL or a blank; only its encoded form is
    // restricted.
    text += static_cast<char>(value);
    i += 2;
  }
  return text;
}

template <class Number>
std::optional<Number> ParseDecimal(std::string_view text) {
  // Digits only, so signs, blanks and empty text are refused; 19 digits caps the length at what an
  // int64 can hold, and leading zeros pass ("007" is 7).
  if (text.empty() || text.size() > 19 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  Number value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars reports out-of-range for the target type: "4294967296" fails for uint32_t,
  // "2147483648" for int32_t.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Splits on every single blank and keeps empty pieces: "a  b" gives "a", "", "b", and "" gives one
// empty field, so doubled or trailing blanks change the field count and make parsers reject the
// line.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (start <= line.size()) {
    std::size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    fields.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

// Wall-clock nanoseconds since the epoch; it orders copies across processes, where a steady
// clock's origin may differ.
std::int64_t RealTimeNanos() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Eight lowercase hex digits that make a stem unique when a pid is reused; without enough entropy
// bytes at once it mixes the time with the pid.
std::string RandomHex() {
  std::uint32_t value = 0;
  if (getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value)) {
    value = static_cast<std::uint32_t>(RealTimeNanos()) ^ static_cast<std::uint32_t>(getpid());
  }
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// Retries partial writes and EINTR; a write that returns 0 counts as failure so the loop cannot
// spin.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The address of a socket file; a path too long for sun_path goes through the folder's
// descriptor in /proc.
std::optional<sockaddr_un> SocketAddress(const std::string& path, int folderFd,
                                         const std::string& name) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string chosen = path;
  // sun_path must hold the path plus its NUL; a longer path is rewritten as
  // "/proc/self/fd/<n>/<name>", which reaches the same file through the folder descriptor.
  if (chosen.size() >= sizeof address.sun_path) {
    chosen = "/proc/self/fd/" + std::to_string(folderFd) + "/" + name;
    // Without a folder descriptor, or when even the /proc form is too long, no address exists and
    // callers give up on that socket.
    if (folderFd < 0 || chosen.size() >= sizeof address.sun_path) return std::nullopt;
  }
  // Copies the terminating NUL too; chosen.size() < sizeof sun_path was checked above, so it fits.
  std::memcpy(address.sun_path, chosen.c_str(), chosen.size() + 1);
  return address;
}

// Checks the folder above the meeting folder: lstat makes a symbolic link fail S_ISDIR; root may
// own it; group- or world-writable only passes with the sticky bit, as a shared /tmp-like folder
// has.
std::optional<std::string> ParentProblem(const std::string& parent) {
  struct stat info {};
  if (lstat(parent.c_str(), &info) != 0) return parent + ": " + std::strerror(errno);
  if (!S_ISDIR(info.st_mode)) return parent + " is not a real folder";
  if (info.st_uid != geteuid() && info.st_uid != 0) return parent + " belongs to another user";
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0) {
    return parent + " can be changed by other users";
  }
  return std::nullopt;
}

}  // namespace

// --- pure helpers

std::string DisplayKey(std::string_view waylandDisplay, std::string_view x11Display) {
  // The key names the meeting folder's last component, so copies on different displays never meet.
  std::string key;
  if (!waylandDisplay.empty()) {
    // The whole value is sanitised after the prefix, so "wayland-0" gives "wayland-wayland-0".
    key = "wayland-" + Sanitise(waylandDisplay);
  } else if (!x11Display.empty()) {
    // ":0.0" and ":0" are the same display: the screen number is left out.
    std::string_view display = x11Display;
    // The last ':' separates host from display number, so "host:10.2" keeps "host:10" and drops
    // only the screen ".2"; a dot followed by a non-digit is kept.
    const std::size_t colon = display.rfind(':');
    if (colon != std::string_view::npos) {
      const std::size_t dot = display.find('.', colon);
      if (dot != std::string_view::npos && dot + 1 < display.size() &&
          std::all_of(display.begin() + static_cast<std::ptrdiff_t>(dot + 1), display.end(),
                      [](char c) { return c >= '0' && c <= '9'; })) {
        display = display.substr(0, dot);
      }
    }
    key = "x11-" + Sanitise(display);
  } else {
    return "none";
  }
  constexpr std::size_t kMaxKey = 64;
  // Long keys are cut to 55 characters plus '-' and eight hex digits, exactly 64; the hash of the
  // full key tells apart names sharing those 55 characters.
  if (key.size() > kMaxKey) {
    std::uint32_t hash = 2166136261u;  // FNV-1a keeps long names apart
    for (unsigned char c : key) hash = (hash ^ c) * 16777619u;
    // Nine characters and the terminating NUL.
    char suffix[10];
    std::snprintf(suffix, sizeof suffix, "-%08x", hash);
    key = key.substr(0, kMaxKey - 9) + suffix;
  }
  return key;
}

std::string DefaultInstanceFolder() {
  const std::optional<std::string> runtime = CurrentRuntimeFolder();
  // An empty folder makes the registry constructor report that there is nowhere to meet.
  if (!runtime) return "";
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* x11 = std::getenv("DISPLAY");
  return *runtime + "/velvetden/" +
         DisplayKey(wayland != nullptr ? wayland : "", x11 != nullptr ? x11 : "");
}

std::optional<std::string> FolderProblem(const std::string& folder) {
  struct stat info {};
  // lstat, not stat, so a symbolic link is reported as such rather than judged by its target.
  if (lstat(folder.c_str(), &info) != 0) return folder + ": " + std::strerror(errno);
  if (S_ISLNK(info.st_mode)) return folder + " is a symbolic link";
  if (!S_ISDIR(info.st_mode)) return folder + " is not a folder";
  if (info.st_uid != geteuid()) return folder + " belongs to another user";
  // Any group or other permission bit fails the check, including read-only; a folder made with
  // 0700 passes.
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    // Shows the three permission digits in octal: mode 0750 prints "(mode 750)".
    return folder + " is open to other users (mode " + std::to_string((info.st_mode >> 6) & 7) +
           std::to_string((info.st_mode >> 3) & 7) + std::to_string(info.st_mode & 7) + ")";
  }
  return std::nullopt;
}

std::uint32_t StartupTimestamp(std::string_view startupId) {
  // rfind takes the last "_TIME", so "a_TIMEx_TIME42" yields 42.
  const std::size_t at = startupId.rfind("_TIME");
  if (at == std::string_view::npos) return 0;
  std::string_view digits = startupId.substr(at + 5);
  // At most ten digits; anything beyond, any non-digit or a value over 4294967295 gives 0, as does
  // an id ending in "_TIME".
  if (digits.size() > 10) return 0;
  return ParseDecimal<std::uint32_t>(digits).value_or(0);
}

// --- the registry

struct InstanceRegistry::Record {
  std::string stem;
  PublishedWindow window;
  std::int64_t startedAt = 0;
  std::int32_t slot = 0;
  bool titleTooLong = false;
};

struct InstanceRegistry::Connection {
  // Back pointer used by the C callbacks, which receive only the Connection.
  InstanceRegistry* registry = nullptr;
  int fd = -1;
  long peerPid = 0;
  // Arrival order, taken from nextSerial; Accept evicts the lowest serial first.
  std::uint64_t serial = 0;
  // Bytes received so far without a newline; Read keeps it at most kMaxRequestBytes long.
  std::string buffer;
  // Both sources point at this Connection, so Drop destroys them before the Connection is freed.
  GSource* readable = nullptr;
  GSource* idle = nullptr;
};

namespace {

// So many requests at once, refilled at a steady rate up to that many again.
struct Allowance {
  double tokens = 0;
  Clock::time_point updated;

  // Adds elapsed seconds times the rate, capped at burst: 1 token, 0.75 s later at 2 per second
  // gives 2.5, and at most 4 for a burst of 4; a negative interval adds nothing.
  void Refill(double burst, double perSecond, Clock::time_point now) {
    const double seconds = std::chrono::duration<double>(now - updated).count();
    tokens = std::min(burst, tokens + std::max(seconds, 0.0) * perSecond);
    updated = now;
  }
};

}  // namespace

// What each peer process, and all of them together, may still ask for.
struct InstanceRegistry::RequestLimits {
  // The common allowance starts full, so a burst of requests right after start is served.
  Allowance all{kAllRequestBurst, Clock::now()};
  std::map<long, Allowance> peers;
  bool told = false;  // the line about dropped requests is printed once

  // Whether a peer could have a request served now.
  bool Allows(long pid) {
    const auto now = Clock::now();
    all.Refill(kAllRequestBurst, kAllRequestsPerSecond, now);
    // Looking up the peer also records it, full, when it is new; nothing is taken here, which is
    // why Accept can ask before any request arrives.
    return all.tokens >= 1 && Peer(pid, now).tokens >= 1;
  }
  // Counts a request against the peer's allowance and the common one; false when either is spent.
  bool Take(long pid) {
    if (!Allows(pid)) return false;
    all.tokens -= 1;
    // Allows has just inserted and refilled this pid's entry, so operator[] finds it rather than
    // creating an empty one.
    peers[pid].tokens -= 1;
    return true;
  }

 private:
  Allowance& Peer(long pid, Clock::time_point now) {
    auto it = peers.find(pid);
    if (it == peers.end()) {
      // Makes room before inserting, so the map never exceeds kMaxPeersTracked entries.
      if (peers.size() >= kMaxPeersTracked) Forget(now);
      // A new peer starts with the whole burst, the same as one forgotten after its allowance
      // refilled.
      it = peers.emplace(pid, Allowance{kRequestBurst, now}).first;
    }
    it->second.Refill(kRequestBurst, kRequestsPerSecond, now);
    return it->second;
  }
  // A peer whose allowance has filled up again is no different from one never seen; when none
  // has, the fullest goes.
  void Forget(Clock::time_point now) {
    auto fullest = peers.end();
    for (auto it = peers.begin(); it != peers.end();) {
      it->second.Refill(kRequestBurst, kRequestsPerSecond, now);
      // Refilled to the burst: forgetting it loses nothing, since a fresh entry would start the
      // same.
      if (it->second.tokens >= kRequestBurst) {
        it = peers.erase(it);
        continue;
      }
      if (fullest == peers.end() || it->second.tokens > fullest->second.tokens) fullest = it;
      ++it;
    }
    // Only when no entry was full does this erase one: the peer with most tokens left, the one
    // that has asked least lately.
    if (peers.size() >= kMaxPeersTracked && fullest != peers.end()) peers.erase(fullest);
  }
};

// The C callbacks of the main loop's sources.
struct RegistryGlue {
  // Accept drains pending connections itself; the source stays for the next ones.
  static gboolean OnAcceptable(gint /*fd*/, GIOCondition /*condition*/, gpointer self) {
    static_cast<InstanceRegistry*>(self)->Accept();
    return G_SOURCE_CONTINUE;
  }
  static gboolean OnReadable(gint /*fd*/, GIOCondition /*condition*/, gpointer data) {
    auto* connection = static_cast<InstanceRegistry::Connection*>(data);
    connection->registry->Read(*connection);  // may free the connection
    // When Read dropped the connection, Drop has already destroyed this source, so the return
    // value matters only while the connection lives.
    return G_SOURCE_CONTINUE;
  }
  static gboolean OnIdle(gpointer data) {
    auto* connection = static_cast<InstanceRegistry::Connection*>(data);
    // The idle timer fired before a whole line came; Drop destroys this source too.
    connection->registry->Drop(connection->fd);
    return G_SOURCE_REMOVE;
  }
};

namespace {

GSource* AttachFdSource(int fd, GIOCondition condition, GUnixFDSourceFunc callback, void* data,
                        GMainContext* context) {
  GSource* source = g_unix_fd_source_new(fd, condition);
  // GLib dispatches fd sources with the GUnixFDSourceFunc signature; the cast through a plain
  // function pointer only fits g_source_set_callback's type.
  g_source_set_callback(
      source, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(callback)), data, nullptr);
  // A null context attaches to GLib's default main context; the returned pointer keeps the
  // creation reference that DestroySource releases.
  g_source_attach(source, context);
  return source;
}

// Destroy detaches the source from its context, unref drops the creation reference; nulling the
// pointer makes a second call do nothing.
void DestroySource(GSource*& source) {
  if (source == nullptr) return;
  g_source_destroy(source);
  g_source_unref(source);
  source = nullptr;
}

// Shared by every registry in the process, so serials grow across all of them.
std::uint64_t nextSerial = 0;

}  // namespace

InstanceRegistry::InstanceRegistry(std::string folder, GMainContext* context)
    : folder_(std::move(folder)), context_(context), limits_(std::make_unique<RequestLimits>()) {
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
  std::optional<std::string> problem;
  if (folder_.empty()) {
    problem = "there is no runtime folder of this user's to meet in";
  } else if (folder_.front() != '/') {
    problem = "\"" + folder_ + "\" is not an absolute path";
  } else {
    // Everything before the last '/': "/run/u/velvetden/x11-_0" gives "/run/u/velvetden", and "/x"
    // gives "/".
    const std::string parent = folder_.substr(0, std::max<std::size_t>(folder_.rfind('/'), 1));
    // mkdir with 0700 (narrowed further by the umask); EEXIST is accepted, and the checks that
    // follow decide whether an existing folder may be used.
    if (mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) {
      problem = parent + ": " + std::strerror(errno);
    } else if (mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST) {
      problem = folder_ + ": " + std::strerror(errno);
    } else {
      problem = ParentProblem(parent);
      if (!problem) problem = FolderProblem(folder_);
    }
  }
  if (problem) {
    // On any problem usable_ stays false: no records are read, Start returns false and nothing is
    // published.
    std::fprintf(stderr, "velvetden: not looking for other running copies: %s\n", problem->c_str());
    return;
  }
  // O_PATH only serves as a base for long socket addresses; if open fails the folder still works
  // for paths that fit sun_path.
  folderFd_ = open(folder_.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  usable_ = true;
}

InstanceRegistry::~InstanceRegistry() {
  while (!connections_.empty()) Drop(connections_.begin()->first);
  DestroySource(listenSource_);
  if (listenFd_ >= 0) close(listenFd_);
  // stem_ is set only once Start has published, and cleared again when publishing failed.
  if (!stem_.empty()) {
    unlink((folder_ + "/" + stem_ + kSocketSuffix).c_str());
    unlink((folder_ + "/" + stem_ + kRecordSuffix).c_str());
  }
  if (folderFd_ >= 0) close(folderFd_);
}

std::int32_t InstanceRegistry::AppWindow() const {
  // Until published there is no slot to derive a handle from, so 0, which every lookup treats as
  // no window.
  return stem_.empty() ? 0 : AppHandle(slot_);
}
std::int32_t InstanceRegistry::MainWindow() const {
  return stem_.empty() ? 0 : MainHandle(slot_);
}

std::optional<InstanceRegistry::Record> InstanceRegistry::ReadRecord(
    const std::string& stem) const {
  const std::string path = folder_ + "/" + stem + kRecordSuffix;
  // O_NOFOLLOW refuses a link in place of the record, and O_NONBLOCK keeps a FIFO there from
  // blocking the open.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::string text;
  // Only a regular, non-empty file of this user's, no bigger than kMaxRecordBytes, is read at all.
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
      info.st_size > 0 && static_cast<std::size_t>(info.st_size) <= kMaxRecordBytes) {
    // One byte more than the limit, so a file that grew after fstat shows up as too long.
    text.resize(kMaxRecordBytes + 1);
    ssize_t n = read(fd, text.data(), text.size());
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  }
  close(fd);
  // A record is one whole line; a file without its final newline is taken as not written yet and
  // skipped.
  if (text.empty() || text.size() > kMaxRecordBytes || text.back() != '\n') return std::nullopt;
  text.pop_back();
  // magic version pid slot started class title
  const std::vector<std::string_view> fields = Fields(text);
  if (fields.size() != 7 || fields[0] != kRecordMagic || fields[1] != kRecordVersion) {
    return std::nullopt;
  }
  auto pid = ParseDecimal<long>(fields[2]);
  auto slot = ParseDecimal<std::int32_t>(fields[3]);
  auto started = ParseDecimal<std::int64_t>(fields[4]);
  auto className = Decode(fields[5]);
  // Slot 0 and slots above kMaxSlot are refused, so every handle derived below keeps the bit
  // layout of AppHandle.
  if (!pid || !slot || *slot < 1 || *slot > kMaxSlot || !started || !className) {
    return std::nullopt;
  }
  Record record;
  record.stem = stem;
  record.slot = *slot;
  record.startedAt = *started;
  record.window.className = std::move(*className);
  record.window.pid = *pid;
  // Handles are derived from the slot, not stored, so a record cannot claim arbitrary handles.
  record.window.appWindow = AppHandle(*slot);
  record.window.mainWindow = MainHandle(*slot);
  if (fields[6] == kTooLong) {
    record.titleTooLong = true;
  } else if (auto title = Decode(fields[6])) {
    record.window.title = std::move(*title);
  } else {
    return std::nullopt;
  }
  return record;
}

std::vector<InstanceRegistry::Record> InstanceRegistry::ReadRecords() const {
  std::vector<Record> records;
  if (!usable_) return records;
  DIR* dir = opendir(folder_.c_str());
  if (dir == nullptr) return records;
  // Unreadable or foreign files ending in ".copy" are skipped silently; only this copy's own
  // record is left out by name.
  while (const dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (!EndsWith(name, kRecordSuffix)) continue;
    std::string stem(name.substr(0, name.size() - std::strlen(kRecordSuffix)));
    if (stem.empty() || stem == stem_) continue;
    if (auto record = ReadRecord(stem)) records.push_back(std::move(*record));
  }
  closedir(dir);
  // Oldest first by start time, the lower slot breaking ties; FindWindow relies on this order.
  std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
    return a.startedAt != b.startedAt ? a.startedAt < b.startedAt : a.slot < b.slot;
  });
  return records;
}

// Returns 1 when a copy of this user took the connection, 0 when nobody listens (its files are
// then removed), -1 when unknown.
int InstanceRegistry::Probe(const std::string& stem, int* keep, Clock::time_point deadline) {
  const std::string name = stem + kSocketSuffix;
  const std::string path = folder_ + "/" + name;
  std::optional<sockaddr_un> address = SocketAddress(path, folderFd_, name);
  if (!address) return -1;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int rc;
  // A non-blocking connect to a Unix socket fails with EAGAIN while the listener's backlog is
  // full; it retries every 2 ms until the deadline, which callers share across all probes of one
  // look.
  while ((rc = connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address)) != 0 &&
         (errno == EAGAIN || errno == EINTR) && Clock::now() < deadline) {
    // The copy has not taken its pending connections for a while: wait a little.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (rc != 0) {
    const int error = errno;
    close(fd);
    // Only a refusal proves the copy gone; timeouts, missing files and other errors leave its
    // files alone.
    if (error == ECONNREFUSED) {
      // Nobody listens there any more: the copy has died.
      unlink(path.c_str());
      unlink((folder_ + "/" + stem + kRecordSuffix).c_str());
      return 0;
    }
    return -1;
  }
  ucred peer{};
  socklen_t size = sizeof peer;
  // Connecting succeeds against any listener, so the peer's uid decides whether the copy is this
  // user's.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid()) {
    close(fd);
    return -1;
  }
  // With keep given, the caller owns the connected descriptor and must close it.
  if (keep != nullptr) {
    *keep = fd;
  } else {
    close(fd);
  }
  return 1;
}

std::vector<InstanceRegistry::Record> InstanceRegistry::LiveRecords() {
  // One deadline for the whole pass, so many busy copies together cost at most about kLookBudget.
  const auto deadline = Clock::now() + kLookBudget;
  std::vector<Record> live;
  for (Record& record : ReadRecords()) {
    if (Probe(record.stem, nullptr, deadline) == 1) live.push_back(std::move(record));
  }
  return live;
}

void InstanceRegistry::RemoveLeftovers(const std::vector<Record>& live) {
  DIR* dir = opendir(folder_.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
  closedir(dir);
  const auto now = std::chrono::system_clock::now();
  for (const std::string& name : names) {
    const std::string path = folder_ + "/" + name;
    if (EndsWith(name, kNewSuffix)) {
      // Half-written files of copies that died while writing them.
      struct stat info {};
      // Age by modification time: a ".new" file younger than 60 seconds may still be in another
      // copy's hands.
      if (lstat(path.c_str(), &info) == 0 &&
          now - std::chrono::system_clock::from_time_t(info.st_mtime) > kLeftoverAge) {
        unlink(path.c_str());
      }
    } else if (EndsWith(name, kSocketSuffix)) {
      const std::string stem = name.substr(0, name.size() - std::strlen(kSocketSuffix));
      const bool known =
          std::any_of(live.begin(), live.end(), [&](const Record& r) { return r.stem == stem; });
      // A socket with no live record and no readable record is probed; a refused connection makes
      // Probe unlink it, one that answers is kept.
      if (!known && stem != stem_ && !ReadRecord(stem)) {
        Probe(stem, nullptr, Clock::now() + kLookBudget);
      }
    }
  }
}

bool InstanceRegistry::Listen(const std::string& stem) {
  // Bound under the ".new" name so no other copy finds the socket before its record exists; Start
  // renames it into place.
  const std::string name = stem + kSocketSuffix + kNewSuffix;
  const std::string path = folder_ + "/" + name;
  std::optional<sockaddr_un> address = SocketAddress(path, folderFd_, name);
  if (!address) return false;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // bind fails on an existing path, so a stale file of that name is removed first.
  unlink(path.c_str());
  if (bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      listen(fd, kListenBacklog) != 0) {
    close(fd);
    unlink(path.c_str());
    return false;
  }
  listenFd_ = fd;
  return true;
}

bool InstanceRegistry::WriteOwnRecord() {
  // For example "velvetden-copy 1 4242 3 1700000000000000000 :Main%20Win :My%20Title" followed by
  // a newline, seven blank-separated fields as ReadRecord expects.
  std::string text =
      std::string(kRecordMagic) + " " + kRecordVersion + " " + std::to_string(getpid()) + " " +
      std::to_string(slot_) + " " + std::to_string(startedAt_) + " " + Encode(appWindowClass_) +
      " " + (title_.size() > kMaxTitleBytes ? std::string(kTooLong) : Encode(title_)) + "\n";
  const std::string path = folder_ + "/" + stem_ + kRecordSuffix;
  const std::string fresh = path + kNewSuffix;
  // Mode 0600 and O_NOFOLLOW: the file is this user's alone, and a link planted at the ".new" name
  // is refused.
  int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, text);
  close(fd);
  // Readers see the old record or the new one, never half of one.
  if (!written || rename(fresh.c_str(), path.c_str()) != 0) {
    unlink(fresh.c_str());
    return false;
  }
  return true;
}

bool InstanceRegistry::Start(const std::string& appWindowClass, const std::string& title) {
  // Later calls repeat the first answer and publish nothing more.
  if (started_) return prevInstance_;
  started_ = true;
  appWindowClass_ = appWindowClass;
  title_ = title;
  // The class and title are kept even when unusable, so FindWindow with includeOwn still compares
  // them.
  if (!usable_) return false;

  // Copies that start at the same moment take turns from here to the end of publishing.
  const std::string lockPath = folder_ + "/" + kLockName;
  int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  bool locked = false;
  const auto deadline = Clock::now() + kLockWait;
  while (lockFd >= 0) {
    // Non-blocking attempts every 5 ms until the deadline, so the wait stays bounded instead of
    // blocking in flock.
    if (flock(lockFd, LOCK_EX | LOCK_NB) == 0) {
      locked = true;
      break;
    }
    // Any error other than the lock being busy stops waiting at once.
    if ((errno != EWOULDBLOCK && errno != EINTR) || Clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!locked) {
    std::fprintf(stderr, "velvetden: could not take %s in time; starting without it\n",
                 lockPath.c_str());
  }

  const std::vector<Record> live = LiveRecords();
  prevInstance_ = !live.empty();
  // Only the lock holder cleans up, so it cannot remove files that a copy publishing under the
  // lock is still writing.
  if (locked) RemoveLeftovers(live);

  std::set<std::int32_t> taken;
  for (const Record& record : live) taken.insert(record.slot);
  // The lowest slot no live copy holds: with live slots 1, 2 and 4 this copy takes 3, so handles
  // stay small and are reused after copies exit.
  std::int32_t slot = 1;
  while (taken.count(slot) != 0) ++slot;

  // The pid names the copy, and the random part keeps a reused pid from colliding with a dead
  // copy's leftover files.
  std::string stem = "c" + std::to_string(getpid()) + "-" + RandomHex();
  const std::string socketPath = folder_ + "/" + stem + kSocketSuffix;
  slot_ = slot;
  // Taken after the lock, so a copy that waited for another counts as started later.
  startedAt_ = RealTimeNanos();
  bool published = false;
  if (slot <= kMaxSlot && Listen(stem)) {
    stem_ = stem;
    // The record first, then the socket under its final name: a copy whose socket can be found
    // always has its record.
    published =
        WriteOwnRecord() && rename((socketPath + kNewSuffix).c_str(), socketPath.c_str()) == 0;
  }
  if (published) {
    // Served from the context's next turn; until then connections queue in the backlog.
    listenSource_ = AttachFdSource(listenFd_, G_IO_IN, &RegistryGlue::OnAcceptable, this, context_);
  } else {
    std::fprintf(stderr, "velvetden: cannot publish this copy in %s: %s\n", folder_.c_str(),
                 std::strerror(errno));
    // Undoes whatever got done: the listening socket, its ".new" file and, when already written,
    // the record.
    if (listenFd_ >= 0) close(listenFd_);
    listenFd_ = -1;
    unlink((socketPath + kNewSuffix).c_str());
    if (!stem_.empty()) unlink((folder_ + "/" + stem_ + kRecordSuffix).c_str());
    stem_.clear();
  }
  // Closing the descriptor releases the flock, ending the turn of this copy.
  if (lockFd >= 0) close(lockFd);  // releases the lock
  return prevInstance_;
}

void InstanceRegistry::SetTitle(const std::string& title) {
  title_ = title;
  // The title is stored even when unpublished, so Windows and FindWindow see it; only a published
  // copy rewrites its record.
  if (!stem_.empty() && !WriteOwnRecord()) {
    std::fprintf(stderr, "velvetden: cannot republish this copy's title in %s\n", folder_.c_str());
  }
}

std::vector<PublishedWindow> InstanceRegistry::Windows() {
  std::vector<Record> records = LiveRecords();
  if (!stem_.empty()) {
    Record own;
    own.stem = stem_;
    own.slot = slot_;
    own.startedAt = startedAt_;
    // This copy's own entry comes from memory, not its file, so it appears even while its record
    // is being rewritten.
    own.window = {appWindowClass_, title_, AppWindow(), MainWindow(), static_cast<long>(getpid())};
    records.push_back(own);
  }
  // stable_sort keeps the live records' order from ReadRecords and places this copy among them by
  // start time and slot.
  std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
    return a.startedAt != b.startedAt ? a.startedAt < b.startedAt : a.slot < b.slot;
  });
  std::vector<PublishedWindow> windows;
  for (Record& record : records) windows.push_back(std::move(record.window));
  return windows;
}

std::int32_t InstanceRegistry::FindWindow(const std::string& className, const std::string& title,
                                          bool includeOwn) {
  if (!usable_) return 0;
  // A title over kMaxTitleBytes is published as "!" and matches no search, so it must not match
  // this copy either.
  const bool ownMatches = includeOwn && !stem_.empty() && className == appWindowClass_ &&
                          title == title_ && title_.size() <= kMaxTitleBytes;
  const auto deadline = Clock::now() + kLookBudget;
  for (const Record& record : ReadRecords()) {
    // Records come oldest first; the first one younger than this copy means this copy is the
    // oldest match left.
    if (ownMatches && (record.startedAt > startedAt_ ||
                       (record.startedAt == startedAt_ && record.slot > slot_))) {
      break;  // this copy is older than the rest
    }
    if (record.titleTooLong || record.window.className != className ||
        record.window.title != title) {
      continue;
    }
    // Only matching records are probed, and the first that answers wins; dead ones found here lose
    // their files.
    if (Probe(record.stem, nullptr, deadline) == 1) return record.window.appWindow;
  }
  return ownMatches ? AppWindow() : 0;
}

std::int32_t InstanceRegistry::MainWindowOf(std::int32_t appWindow) {
  if (!usable_ || appWindow == 0) return 0;
  // This copy's own handle is answered without looking at the folder.
  if (!stem_.empty() && appWindow == AppWindow()) return MainWindow();
  const auto deadline = Clock::now() + kLookBudget;
  for (const Record& record : ReadRecords()) {
    // The handle arithmetic alone would give an answer; the probe makes it 0 unless the owning
    // copy still runs.
    if (record.window.appWindow == appWindow && Probe(record.stem, nullptr, deadline) == 1) {
      return record.window.mainWindow;
    }
  }
  return 0;
}

bool InstanceRegistry::Send(std::int32_t hWnd, const std::string& request) {
  const auto deadline = Clock::now() + kLookBudget;
  for (const Record& record : ReadRecords()) {
    if (record.window.mainWindow != hWnd && record.window.appWindow != hWnd) continue;
    int fd = -1;
    // A record whose copy does not answer is passed over, and a later record with the same handle
    // may still be tried.
    if (Probe(record.stem, &fd, deadline) != 1) continue;
    // MSG_NOSIGNAL turns a peer that has closed into an error return instead of SIGPIPE; true only
    // when the whole line went out in one call.
    const ssize_t sent = send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    close(fd);
    return sent == static_cast<ssize_t>(request.size());
  }
  return false;
}

bool InstanceRegistry::Restore(std::int32_t hWnd) {
  if (!usable_ || hWnd == 0) return false;
  // A request for this copy's own window calls the callback directly, with no socket involved.
  if (!stem_.empty() && (hWnd == MainWindow() || hWnd == AppWindow())) {
    if (!onRestore) return false;
    onRestore();
    return true;
  }
  // For hWnd 0x20000007 the line is "restore 536870919" with a newline, the format Deliver parses.
  return Send(hWnd, "restore " + std::to_string(hWnd) + "\n");
}

bool InstanceRegistry::Present(std::int32_t hWnd, std::uint32_t timestamp) {
  if (!usable_ || hWnd == 0) return false;
  if (!stem_.empty() && (hWnd == MainWindow() || hWnd == AppWindow())) {
    if (!onPresent) return false;
    onPresent(timestamp);
    return true;
  }
  // For example "present 536870919 4567" with a newline; timestamp 0 means no user action is
  // known.
  return Send(hWnd, "present " + std::to_string(hWnd) + " " + std::to_string(timestamp) + "\n");
}

// --- serving requests

void InstanceRegistry::Accept() {
  // At most kAcceptsPerTurn per call; a retried EINTR or ECONNABORTED counts toward that cap too.
  for (int taken = 0; taken < kAcceptsPerTurn; ++taken) {
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // EAGAIN: all taken; anything else: try again when the loop next turns
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid()) {
      close(fd);  // only copies running as this user may ask
      continue;
    }
    // Allows consumes nothing; Deliver takes the token only once a valid request for this copy
    // arrives.
    if (!limits_->Allows(peer.pid)) {
      close(fd);  // it has asked too often: whatever it sends now would be dropped anyway
      continue;
    }
    if (connections_.size() >= kMaxConnections) {
      // The one waiting longest gives way, so a stuck client cannot shut out the others.
      auto oldest = std::min_element(
          connections_.begin(), connections_.end(),
          [](const auto& a, const auto& b) { return a.second->serial < b.second->serial; });
      // Drop erases the oldest entry, so the new connection always finds room.
      Drop(oldest->first);
    }
    auto connection = std::make_unique<Connection>();
    connection->registry = this;
    connection->fd = fd;
    connection->peerPid = peer.pid;
    // Serials only grow, so the lowest one belongs to the connection accepted earliest.
    connection->serial = ++nextSerial;
    connection->readable =
        AttachFdSource(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                       &RegistryGlue::OnReadable, connection.get(), context_);
    // Each connection gets its own timer, destroyed by Drop along with the readable source.
    connection->idle = g_timeout_source_new(kIdleMillis);
    g_source_set_callback(connection->idle, &RegistryGlue::OnIdle, connection.get(), nullptr);
    g_source_attach(connection->idle, context_);
    // The reference is taken before the move, since the unique_ptr no longer names the Connection
    // afterwards.
    Connection& added = *connection;
    connections_[fd] = std::move(connection);
    // Most requests are already there in full, and the many probes that send nothing have
    // already closed: both are settled at once rather than holding a place.
    Read(added);
  }
}

// Reads until the line is whole, the peer stops sending for now, or the connection ends; each
// ending path but EAGAIN drops the connection.
void InstanceRegistry::Read(Connection& connection) {
  char chunk[kMaxRequestBytes];
  while (true) {
    // The buffer never exceeds kMaxRequestBytes: with 500 bytes held, at most 12 more are read.
    const std::size_t room = kMaxRequestBytes - connection.buffer.size();
    if (room == 0) {
      // A full buffer without a newline cannot hold a request, so the line must end within the
      // first kMaxRequestBytes bytes.
      Drop(connection.fd);  // too long for a request
      return;
    }
    const ssize_t n = recv(connection.fd, chunk, room, 0);
    if (n < 0 && errno == EINTR) continue;
    // Nothing more for now; the readable source calls Read again when bytes arrive.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // A probe connects and closes without sending; it ends here with 0 bytes.
    if (n <= 0) {
      Drop(connection.fd);  // closed or failed before a whole line came
      return;
    }
    connection.buffer.append(chunk, static_cast<std::size_t>(n));
    const std::size_t newline = connection.buffer.find('\n');
    if (newline != std::string::npos) {
      // Anything after the newline is discarded: one connection carries one request.
      std::string line = connection.buffer.substr(0, newline);
      // Copied out before Drop, which frees the Connection.
      const long peerPid = connection.peerPid;
      // Dropped before Deliver, so a callback that runs the main loop or throws finds no
      // half-served connection.
      Drop(connection.fd);
      Deliver(line, peerPid);
      return;
    }
  }
}

void InstanceRegistry::Drop(int fd) {
  auto it = connections_.find(fd);
  // An fd no longer in the map is ignored, so a second Drop of the same connection does nothing.
  if (it == connections_.end()) return;
  // Moved out of the map first, so the Connection stays alive while its sources are destroyed and
  // is freed at the end of this call.
  std::unique_ptr<Connection> connection = std::move(it->second);
  connections_.erase(it);
  DestroySource(connection->readable);
  DestroySource(connection->idle);
  close(connection->fd);
}

void InstanceRegistry::Deliver(const std::string& line, long peerPid) {
  // "restore <hWnd>" or "present <hWnd> <timestamp>"; anything else is dropped.
  const std::vector<std::string_view> fields = Fields(line);
  // Fields splits on single blanks, so a doubled blank changes the count and the line is dropped.
  if (fields.size() < 2) return;
  const std::optional<std::int32_t> hWnd = ParseDecimal<std::int32_t>(fields[1]);
  // Only this copy's own handles are served; a request for any other handle is dropped before it
  // counts against a limit.
  if (!hWnd || stem_.empty() || (*hWnd != MainWindow() && *hWnd != AppWindow())) return;
  // "restore" needs exactly two fields and "present" exactly three, the third a uint32 timestamp;
  // any other shape ends below.
  const bool restore = fields[0] == "restore" && fields.size() == 2;
  std::optional<std::uint32_t> timestamp;
  if (fields[0] == "present" && fields.size() == 3) {
    timestamp = ParseDecimal<std::uint32_t>(fields[2]);
  }
  if (!restore && !timestamp) return;
  // Only well-formed requests for this copy draw on the allowance, the peer's and the common one
  // together.
  if (!limits_->Take(peerPid)) {
    // One stderr line per registry, however many requests are dropped.
    if (!limits_->told) {
      limits_->told = true;
      std::fprintf(stderr,
                   "velvetden: other copies ask to show this window too often; dropping some of "
                   "their requests (first from process %ld)\n",
                   peerPid);
    }
    return;
  }
  // Exceptions from the callbacks stop here, so none leaves this call and reaches GLib's C
  // dispatch.
  try {
    if (restore) {
      if (onRestore) onRestore();
    } else if (onPresent) {
      onPresent(*timestamp);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "velvetden: a request from another copy failed: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "velvetden: a request from another copy failed\n");
  }
}

}  // namespace linux_platform
