// The registry's policy: the meeting folder, the records and sockets in it, which copy is found,
// and which requests are served.
#include "linux/running_copies/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "../checks.h"
#include "linux/running_copies/lock.h"
#include "report/report.h"

namespace linux_platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kRecordSuffix = ".copy";
constexpr std::string_view kSocketSuffix = ".sock";
// A file is written under its name plus this suffix and then renamed, so readers never see it
// half-written.
constexpr std::string_view kNewSuffix = ".new";  // files being written, renamed into place
constexpr const char* kLockName = "start.lock";

constexpr std::chrono::milliseconds kLockWait{2000};
// What one look through the folder may take at most, however many copies are too busy to take
// their pending connections.
constexpr std::chrono::milliseconds kLookBudget{200};
// Files ending in kNewSuffix that are older than this count as abandoned and are removed by
// RemoveLeftovers.
constexpr std::chrono::seconds kLeftoverAge{60};

std::int64_t RealTimeNanos() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // Wall-clock nanoseconds, compared across processes as startedAt, and mixed into RandomHex's
  // fallback.
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

std::string RandomHex() {
  std::uint32_t value = 0;
  // If getrandom cannot fill all four bytes without blocking, time and pid are mixed instead; the
  // pid in the stem keeps names apart regardless.
  if (getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value)) {
    value = static_cast<std::uint32_t>(RealTimeNanos()) ^ static_cast<std::uint32_t>(getpid());
  }
  // Eight hex digits and the terminating NUL.
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

std::string Named(std::string_view stem, std::string_view suffix) {
  return std::string(stem) + std::string(suffix);
}

}  // namespace

std::optional<std::string> FolderProblem(const std::string& folder) {
  return CheckFolder(folder, {.othersMayRead = false});
}

// The server only peeks at the limits through Allows when it accepts a connection; Deliver spends
// a token through Take, and only for a valid request.
CopyRegistry::CopyRegistry(std::string folder, GMainContext* context, RequestLimits::Now now)
    : folder_(std::move(folder)),
      limits_(std::move(now)),
      server_(
          context, [this](long pid) { return limits_.Allows(pid); },
          [this](std::string_view received, long pid) { Deliver(received, pid); }) {
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
  std::optional<std::string> problem;
  if (folder_.empty()) {
    problem = "there is no runtime folder of this user's to meet in";
  } else if (folder_.front() != '/') {
    problem = "\"" + folder_ + "\" is not an absolute path";
  } else {
    // The folder's parent, at least "/": for "/run/user/1000/app/x11-_0" it is
    // "/run/user/1000/app", and for "/a" rfind gives 0, raised to a length of 1.
    const std::string parent = folder_.substr(0, std::max<std::size_t>(folder_.rfind('/'), 1));
    // EEXIST is accepted here; ownership and mode are left to the CheckFolder calls below.
    if (mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) {
      problem = parent + ": " + std::strerror(errno);
    } else if (mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST) {
      problem = folder_ + ": " + std::strerror(errno);
    } else {
      problem = CheckFolder(parent, {.rootMayOwn = true, .stickyServes = true});
      if (!problem) problem = FolderProblem(folder_);
    }
  }
  // With any problem, usable_ stays false, and every later lookup returns nothing, 0 or false.
  if (problem) {
    report::Warn("not looking for other running copies: " + *problem);
    return;
  }
  // Kept for SocketAddress's /proc path when a socket path is too long; if this open fails it
  // stays -1 and such paths cannot be reached.
  folderFd_ = open(folder_.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  usable_ = true;
}

CopyRegistry::~CopyRegistry() {
  server_.Stop();
  // stem_ is set only once this copy has published, so only its own files are removed.
  if (!stem_.empty()) {
    unlink((folder_ + "/" + Named(stem_, kSocketSuffix)).c_str());
    unlink((folder_ + "/" + Named(stem_, kRecordSuffix)).c_str());
  }
  if (folderFd_ >= 0) close(folderFd_);
}

std::int32_t CopyRegistry::AppWindow() const {
  return stem_.empty() ? 0 : AppHandle(slot_);
}
std::int32_t CopyRegistry::MainWindow() const {
  return stem_.empty() ? 0 : MainHandle(slot_);
}

// --- the records

std::optional<CopyRegistry::Record> CopyRegistry::ReadRecord(const std::string& stem) const {
  const std::string path = folder_ + "/" + Named(stem, kRecordSuffix);
  // O_NOFOLLOW refuses a link in the record's place, and O_NONBLOCK keeps the open from waiting on
  // a FIFO.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::string text;
  // Only a regular file of this user's with between 1 and kMaxRecordBytes bytes is read; anything
  // else leaves the text empty for ParseRecord.
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
      info.st_size > 0 && static_cast<std::size_t>(info.st_size) <= kMaxRecordBytes) {
    // One byte beyond the limit, so growth after fstat reaches ParseRecord as an over-long text.
    text.resize(kMaxRecordBytes + 1);
    ssize_t n = read(fd, text.data(), text.size());
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  }
  close(fd);
  std::optional<CopyRecord> parsed = ParseRecord(text);
  if (!parsed) return std::nullopt;
  Record record;
  // Record extends CopyRecord: the parsed fields are assigned through the base, then the stem is
  // added.
  static_cast<CopyRecord&>(record) = std::move(*parsed);
  record.stem = stem;
  return record;
}

std::vector<CopyRegistry::Record> CopyRegistry::ReadRecords() const {
  std::vector<Record> records;
  if (!usable_) return records;
  DIR* dir = opendir(folder_.c_str());
  if (dir == nullptr) return records;
  while (const dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (!name.ends_with(kRecordSuffix)) continue;
    std::string stem(name.substr(0, name.size() - kRecordSuffix.size()));
    // Skips this copy's own record and a file named by the suffix alone.
    if (stem.empty() || stem == stem_) continue;
    if (auto record = ReadRecord(stem)) records.push_back(std::move(*record));
  }
  closedir(dir);
  // Oldest first, so lookups meet the earliest-started copy first.
  std::sort(records.begin(), records.end(), StartedEarlier);
  return records;
}

CopyRegistry::Record CopyRegistry::OwnRecord() const {
  Record own;
  own.stem = stem_;
  own.slot = slot_;
  own.startedAt = startedAt_;
  own.window = {appWindowClass_, title_, AppWindow(), MainWindow(), static_cast<long>(getpid())};
  return own;
}

bool CopyRegistry::WriteOwnRecord() {
  const std::string text = WriteRecord(OwnRecord());
  const std::string path = folder_ + "/" + Named(stem_, kRecordSuffix);
  const std::string fresh = Named(path, kNewSuffix);
  // O_TRUNC overwrites any leftover from an earlier failed attempt.
  int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, text);
  close(fd);
  // Readers see the old record or the new one, never half of one.
  if (!written || rename(fresh.c_str(), path.c_str()) != 0) {
    // On failure the previous record, if any, is left in place.
    unlink(fresh.c_str());
    return false;
  }
  return true;
}

// --- which copies run

Liveness CopyRegistry::Probe(const std::string& stem, int* keep, Clock::time_point deadline) {
  const Liveness liveness = Reach({folder_, folderFd_, Named(stem, kSocketSuffix)}, keep, deadline);
  // Only a refused connection, where the file exists but nobody listens, removes a copy's files;
  // Unknown keeps them, since that copy may only be busy.
  if (liveness == Liveness::Died) {
    unlink((folder_ + "/" + Named(stem, kSocketSuffix)).c_str());
    unlink((folder_ + "/" + Named(stem, kRecordSuffix)).c_str());
  }
  return liveness;
}

std::vector<CopyRegistry::Record> CopyRegistry::LiveRecords() {
  // One deadline shared by all probes: after busy copies use up the budget, the rest get no
  // waiting.
  const auto deadline = Clock::now() + kLookBudget;
  std::vector<Record> live;
  for (Record& record : ReadRecords()) {
    if (Probe(record.stem, nullptr, deadline) == Liveness::Alive) live.push_back(std::move(record));
  }
  return live;
}

void CopyRegistry::RemoveLeftovers(const std::vector<Record>& live) {
  DIR* dir = opendir(folder_.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
  closedir(dir);
  const auto now = std::chrono::system_clock::now();
  for (const std::string& name : names) {
    const std::string path = folder_ + "/" + name;
    // Files ending in kNewSuffix younger than kLeftoverAge are kept, since they may still be being
    // written.
    if (name.ends_with(kNewSuffix)) {
      // Half-written files of copies that died while writing them.
      struct stat info {};
      if (lstat(path.c_str(), &info) == 0 &&
          now - std::chrono::system_clock::from_time_t(info.st_mtime) > kLeftoverAge) {
        unlink(path.c_str());
      }
    } else if (name.ends_with(kSocketSuffix)) {
      const std::string stem = name.substr(0, name.size() - kSocketSuffix.size());
      const bool known =
          std::any_of(live.begin(), live.end(), [&](const Record& r) { return r.stem == stem; });
      // A socket with neither a live record nor a readable one is probed, which removes it if
      // nobody listens; sockets with records were already probed in LiveRecords.
      if (!known && stem != stem_ && !ReadRecord(stem)) {
        Probe(stem, nullptr, Clock::now() + kLookBudget);
      }
    }
  }
}

bool CopyRegistry::Start(const std::string& appWindowClass, const std::string& title) {
  // A repeated call gives the first call's answer without looking again.
  if (started_) return prevInstance_;
  started_ = true;
  appWindowClass_ = appWindowClass;
  title_ = title;
  if (!usable_) return false;

  // Copies that start at the same moment take turns from here to the end of publishing.
  const std::string lockPath = folder_ + "/" + kLockName;
  // Released when `lock` is destroyed on return, after publishing.
  const StartLock lock(lockPath, kLockWait);
  if (!lock.Held()) {
    report::Warn("could not take " + lockPath + " in time; starting without it");
  }

  const std::vector<Record> live = LiveRecords();
  prevInstance_ = !live.empty();
  // Leftovers are cleared only while holding the lock.
  if (lock.Held()) RemoveLeftovers(live);

  std::set<std::int32_t> taken;
  for (const Record& record : live) taken.insert(record.slot);
  std::int32_t slot = 1;
  while (taken.count(slot) != 0) ++slot;

  std::string stem = "c" + std::to_string(getpid()) + "-" + RandomHex();
  const std::string socketPath = folder_ + "/" + Named(stem, kSocketSuffix);
  const std::string freshSocket = Named(socketPath, kNewSuffix);
  slot_ = slot;
  startedAt_ = RealTimeNanos();
  bool published = false;
  if (slot <= kMaxSlot &&
      server_.Listen({folder_, folderFd_, Named(Named(stem, kSocketSuffix), kNewSuffix)})) {
    stem_ = stem;
    // The record first, then the socket under its final name: a copy whose socket can be found
    // always has its record.
    published = WriteOwnRecord() && rename(freshSocket.c_str(), socketPath.c_str()) == 0;
  }
  if (published) {
    server_.Serve();
  } else {
    // errno comes from whichever step failed last.
    report::Warn("cannot publish this copy in " + folder_ + ": " + std::strerror(errno));
    server_.Stop();
    unlink(freshSocket.c_str());
    if (!stem_.empty()) unlink((folder_ + "/" + Named(stem_, kRecordSuffix)).c_str());
    // A cleared stem marks the copy as unpublished: its handles read as 0 and its requests are
    // refused.
    stem_.clear();
  }
  return prevInstance_;
}

void CopyRegistry::SetTitle(const std::string& title) {
  title_ = title;
  // The whole record is rewritten with the new title, through the same temporary-then-rename path.
  if (!stem_.empty() && !WriteOwnRecord()) {
    report::Warn("cannot republish this copy's title in " + folder_);
  }
}

std::vector<PublishedWindow> CopyRegistry::Windows() {
  std::vector<Record> records = LiveRecords();
  if (!stem_.empty()) records.push_back(OwnRecord());
  // Stable, so records with equal start times keep their read order.
  std::stable_sort(records.begin(), records.end(), StartedEarlier);
  std::vector<PublishedWindow> windows;
  for (Record& record : records) windows.push_back(std::move(record.window));
  return windows;
}

std::int32_t CopyRegistry::FindWindow(const std::string& className, const std::string& title,
                                      bool includeOwn) {
  if (!usable_) return 0;
  const bool ownMatches = includeOwn && !stem_.empty() && className == appWindowClass_ &&
                          title == title_ && title_.size() <= kMaxTitleBytes;
  const Record own = OwnRecord();
  const auto deadline = Clock::now() + kLookBudget;
  for (const Record& record : ReadRecords()) {
    // Records are oldest first, so once one started later than this copy, this copy is the oldest
    // match left and wins.
    if (ownMatches && StartedEarlier(own, record)) break;  // this copy is older than the rest
    if (record.titleTooLong || record.window.className != className ||
        record.window.title != title) {
      continue;
    }
    if (Probe(record.stem, nullptr, deadline) == Liveness::Alive) return record.window.appWindow;
  }
  return ownMatches ? AppWindow() : 0;
}

std::int32_t CopyRegistry::MainWindowOf(std::int32_t appWindow) {
  if (!usable_ || appWindow == 0) return 0;
  // This copy's own window is answered without reading the folder or probing.
  if (!stem_.empty() && appWindow == AppWindow()) return MainWindow();
  const auto deadline = Clock::now() + kLookBudget;
  for (const Record& record : ReadRecords()) {
    if (record.window.appWindow == appWindow &&
        Probe(record.stem, nullptr, deadline) == Liveness::Alive) {
      return record.window.mainWindow;
    }
  }
  return 0;
}

// --- requests

bool CopyRegistry::Send(std::int32_t hWnd, const Request& request) {
  const std::string line = WriteRequest(request);
  const auto deadline = Clock::now() + kLookBudget;
  for (const Record& record : ReadRecords()) {
    if (record.window.mainWindow != hWnd && record.window.appWindow != hWnd) continue;
    int fd = -1;
    // With `keep`, Probe hands back the connected socket instead of closing it.
    if (Probe(record.stem, &fd, deadline) != Liveness::Alive) continue;
    // MSG_NOSIGNAL turns a closed peer into an error instead of a signal; on the non-blocking
    // socket a short send counts as failure, and no other record is tried.
    const ssize_t sent = send(fd, line.data(), line.size(), MSG_NOSIGNAL);
    close(fd);
    return sent == static_cast<ssize_t>(line.size());
  }
  return false;
}

bool CopyRegistry::Restore(std::int32_t hWnd) {
  if (!usable_ || hWnd == 0) return false;
  if (!stem_.empty() && (hWnd == MainWindow() || hWnd == AppWindow())) {
    // Its own window with no handler counts as not restored.
    if (!onRestore) return false;
    onRestore();
    return true;
  }
  return Send(hWnd, {Request::Kind::Restore, hWnd, 0});
}

bool CopyRegistry::Present(std::int32_t hWnd, std::uint32_t timestamp) {
  if (!usable_ || hWnd == 0) return false;
  if (!stem_.empty() && (hWnd == MainWindow() || hWnd == AppWindow())) {
    if (!onPresent) return false;
    onPresent(timestamp);
    return true;
  }
  return Send(hWnd, {Request::Kind::Present, hWnd, timestamp});
}

void CopyRegistry::Deliver(std::string_view received, long peerPid) {
  // Anything but a whole request for one of this copy's windows is dropped.
  const std::optional<Request> request = ParseRequest(received);
  if (!request || stem_.empty() ||
      (request->hWnd != MainWindow() && request->hWnd != AppWindow())) {
    return;
  }
  // The pid is the one reported by the socket's credentials when the connection was accepted.
  if (!limits_.Take(peerPid)) {
    // Only the first drop is reported, once for this registry's lifetime.
    if (!toldDropped_) {
      toldDropped_ = true;
      report::Warn(
          "other copies ask to show this window too often; dropping some of their requests "
          "(first from process " +
          std::to_string(peerPid) + ")");
    }
    return;
  }
  // The handler runs inside a main-loop callback, so its exceptions are caught and reported here
  // rather than let through.
  try {
    if (request->kind == Request::Kind::Restore) {
      if (onRestore) onRestore();
    } else if (onPresent) {
      onPresent(request->timestamp);
    }
  } catch (const std::exception& error) {
    report::Warn(std::string("a request from another copy failed: ") + error.what());
  } catch (...) {
    report::Warn("a request from another copy failed");
  }
}

}  // namespace linux_platform
