// The running copies: finding the first copy, requests between copies, copies starting at once,
// dead copies' leftovers, hostile input on a copy's socket, and folders that must be refused.
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "linux/running_copies/registry.h"
#include "report/report.h"
#include "support.h"
#include "support/request_garbage.h"

using linux_platform::CopyRegistry;
using linux_tests::TempDir;
using linux_tests::WriteFile;

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kClass = "ThunderRT6Main";  // the class the program publishes
constexpr uid_t kNobody = 65534;

// A stand-in copy of the program in a process of its own; see running_copy_helper.cpp.
class Copy {
 public:
  // `options`: "--single" to apply the single-instance rule, "--gate" to wait for Go.
  Copy(const std::string& folder, const std::string& title, std::vector<std::string> options = {}) {
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      std::vector<const char*> argv = {VELVETDEN_COPY_HELPER, folder.c_str(), title.c_str()};
      for (const std::string& option : options) argv.push_back(option.c_str());
      argv.push_back(nullptr);
      execv(argv[0], const_cast<char* const*>(argv.data()));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
  }
  ~Copy() { Stop(); }
  Copy(const Copy&) = delete;
  Copy& operator=(const Copy&) = delete;

  // The next line the copy prints; "" when none comes in time or it has ended.
  std::string Line(std::chrono::milliseconds wait = std::chrono::seconds(10)) {
    const auto deadline = Clock::now() + wait;
    while (true) {
      if (auto newline = buffer_.find('\n'); newline != std::string::npos) {
        std::string line = buffer_.substr(0, newline);
        buffer_.erase(0, newline + 1);
        return line;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0 || stdout_ < 0) return "";
      pollfd ready{stdout_, POLLIN, 0};
      if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) return "";
      char chunk[256];
      ssize_t n = read(stdout_, chunk, sizeof chunk);
      if (n <= 0) return "";
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  // Lets a gated copy start.
  void Go() { (void)!write(stdin_, "\n", 1); }
  // Reads lines until one starts with `prefix`; returns it, or "" if none comes.
  std::string LineStarting(const std::string& prefix) {
    for (std::string line = Line(); !line.empty(); line = Line()) {
      if (line.rfind(prefix, 0) == 0) return line;
    }
    return "";
  }
  // Closes its stdin and waits for it to end; its exit status, or -1 when it had to be killed.
  int Stop() {
    if (pid_ <= 0) return status_;
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
    status_ = Wait(std::chrono::seconds(5));
    if (status_ == -2) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      status_ = -1;
    }
    pid_ = 0;
    if (stdout_ >= 0) close(stdout_);
    stdout_ = -1;
    return status_;
  }
  void Signal(int number) { kill(pid_, number); }
  // Ends it at once, as a crash would: it leaves its files behind.
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
    status_ = 128 + SIGKILL;
  }
  // Waits for the copy to end by itself; its exit status (128 + signal when killed by one), or -2
  // when it is still running.
  int Wait(std::chrono::milliseconds wait) {
    const auto deadline = Clock::now() + wait;
    while (true) {
      int status = 0;
      pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = 0;
        return status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (Clock::now() >= deadline) return -2;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

 private:
  pid_t pid_ = 0;
  int stdin_ = -1;
  int stdout_ = -1;
  int status_ = -1;
  std::string buffer_;
};

// "ready <app> <main>" → {app, main}
std::pair<std::int32_t, std::int32_t> Handles(const std::string& line) {
  std::int32_t app = 0;
  std::int32_t main = 0;
  char word[16] = {};
  std::sscanf(line.c_str(), "%15s %d %d", word, &app, &main);
  return {app, main};
}

// A connection to a socket in the folder, as any local process could make.
int Connect(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The socket files in a folder.
std::vector<std::string> Sockets(const std::string& folder) {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".sock") paths.push_back(entry.path().string());
  }
  return paths;
}

// Whether the other end closes the connection within the time.
bool ClosedByPeer(int fd, std::chrono::milliseconds wait) {
  pollfd ready{fd, POLLIN, 0};
  if (poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return false;
  char byte;
  return recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

class RunningCopies : public testing::Test {
 protected:
  TempDir root;
  std::string folder = root / "copies";
};

TEST_F(RunningCopies, ALaterCopyFindsTheFirstAndAsksItToComeForward) {
  Copy first(folder, "VelvetDen");
  EXPECT_EQ(first.Line(), "prev 0");
  const auto [app, main] = Handles(first.LineStarting("ready"));
  ASSERT_NE(app, 0);
  EXPECT_NE(app & linux_platform::kRemoteHandleBit, 0);
  EXPECT_NE(main, app);

  CopyRegistry second(folder);
  EXPECT_TRUE(second.Start(kClass, "VelvetDen"));
  second.SetTitle("unwanted instance");
  EXPECT_EQ(second.FindWindow(kClass, "VelvetDen"), app);
  EXPECT_EQ(second.FindWindow(kClass, "velvetden"), 0);
  EXPECT_EQ(second.FindWindow("ThunderRT5Main", "VelvetDen"), 0);
  EXPECT_EQ(second.FindWindow(kClass, "unwanted instance"), second.AppWindow());
  EXPECT_NE(second.AppWindow(), app);
  EXPECT_EQ(second.MainWindowOf(app), main);
  EXPECT_EQ(second.MainWindowOf(app ^ 0x100), 0);
  EXPECT_EQ(second.MainWindowOf(main), 0);

  EXPECT_TRUE(second.Restore(main));
  EXPECT_EQ(first.Line(), "restore");
  EXPECT_TRUE(second.Present(main, 4567));
  EXPECT_EQ(first.Line(), "present 4567");
  EXPECT_FALSE(second.Restore(main ^ 0x100));

  // A third copy finds the first too, not the second, which has given up the title.
  Copy third(folder, "VelvetDen", {"--single"});
  EXPECT_EQ(third.Line(), "prev 1");
  EXPECT_EQ(third.Line(), "found " + std::to_string(app) + " " + std::to_string(main));
  EXPECT_EQ(third.Wait(std::chrono::seconds(5)), 0);
  EXPECT_EQ(first.Line(), "restore");
  EXPECT_EQ(first.Line(), "present 42");

  // The windows as the folder lists them: the first's, then this one's.
  const auto windows = second.Windows();
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].title, "VelvetDen");
  EXPECT_EQ(windows[0].appWindow, app);
  EXPECT_EQ(windows[1].title, "unwanted instance");
  EXPECT_EQ(first.Stop(), 0);
  EXPECT_EQ(second.FindWindow(kClass, "VelvetDen"), 0) << "a copy that ended is still found";
}

TEST_F(RunningCopies, ThisCopysOwnWindowIsFoundAndServedInProcess) {
  CopyRegistry copy(folder);
  EXPECT_EQ(copy.AppWindow(), 0);
  EXPECT_FALSE(copy.Start(kClass, "VelvetDen"));
  EXPECT_FALSE(copy.Start(kClass, "Another title")) << "a second start changes nothing";
  int restores = 0;
  std::uint32_t presented = 0;
  copy.onRestore = [&] { ++restores; };
  copy.onPresent = [&](std::uint32_t timestamp) { presented = timestamp; };
  const std::int32_t app = copy.FindWindow(kClass, "VelvetDen");
  ASSERT_EQ(app, copy.AppWindow());
  ASSERT_EQ(copy.MainWindowOf(app), copy.MainWindow());
  EXPECT_TRUE(copy.Restore(copy.MainWindow()));
  EXPECT_TRUE(copy.Present(copy.MainWindow(), 99));
  EXPECT_EQ(restores, 1);
  EXPECT_EQ(presented, 99u);
  copy.SetTitle(std::string(5000, 'x'));  // too long to publish: never matches
  EXPECT_EQ(copy.FindWindow(kClass, std::string(5000, 'x')), 0);
  copy.SetTitle("Title with spaces, 100% «unicode» and a\nnewline");
  EXPECT_EQ(copy.FindWindow(kClass, "Title with spaces, 100% «unicode» and a\nnewline"), app);
}

TEST_F(RunningCopies, TenCopiesStartingAtOnceLeaveOneUnderTheTitle) {
  constexpr int kCopies = 10;
  std::vector<std::unique_ptr<Copy>> copies;
  for (int i = 0; i < kCopies; ++i) {
    copies.push_back(std::make_unique<Copy>(folder, "VelvetDen",
                                            std::vector<std::string>{"--single", "--gate"}));
  }
  for (auto& copy : copies) ASSERT_EQ(copy->Line(), "waiting");
  for (auto& copy : copies) copy->Go();
  int firsts = 0;
  std::string firstHandles;
  std::vector<std::string> found;
  Copy* survivor = nullptr;
  for (auto& copy : copies) {
    const std::string prev = copy->Line();
    ASSERT_TRUE(prev == "prev 0" || prev == "prev 1") << "a copy hung or crashed: '" << prev << "'";
    const std::string outcome = copy->Line();
    if (prev == "prev 0") {
      ++firsts;
      survivor = copy.get();
      firstHandles = outcome.substr(std::string("ready ").size());
      EXPECT_EQ(outcome.rfind("ready ", 0), 0u) << outcome;
    } else {
      found.push_back(outcome);
    }
  }
  ASSERT_EQ(firsts, 1);
  for (const std::string& outcome : found) EXPECT_EQ(outcome, "found " + firstHandles);
  for (auto& copy : copies) {
    if (copy.get() != survivor) {
      EXPECT_EQ(copy->Wait(std::chrono::seconds(5)), 0) << "a later copy did not end normally";
    }
  }
  // Every later copy asked the first to come forward.
  int restores = 0;
  for (std::string line = survivor->Line(std::chrono::seconds(2)); !line.empty();
       line = survivor->Line(restores == kCopies - 1 ? std::chrono::milliseconds(200)
                                                     : std::chrono::seconds(2))) {
    if (line == "restore") ++restores;
  }
  EXPECT_EQ(restores, kCopies - 1);

  CopyRegistry observer(folder);
  const auto windows = observer.Windows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].title, "VelvetDen");
  EXPECT_EQ(Sockets(folder).size(), 1u) << "copies that ended left sockets behind";
}

// Leaves what a killed copy leaves: its record, and a socket file that nobody listens on.
void LeaveDeadCopy(const std::string& folder, const std::string& stem) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s",
                (folder + "/" + stem + ".sock").c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(fd);
  // Started long ago, so it would be the first found.
  WriteFile(folder + "/" + stem + ".copy", "velvetden-copy 1 1 7 1 :ThunderRT6Main :VelvetDen\n",
            0600);
}

TEST_F(RunningCopies, ADeadCopysLeftoversAreIgnoredAndRemoved) {
  Copy killed(folder, "VelvetDen");
  ASSERT_EQ(killed.Line(), "prev 0");
  ASSERT_FALSE(killed.LineStarting("ready").empty());
  killed.Kill();
  ASSERT_EQ(Sockets(folder).size(), 1u);
  LeaveDeadCopy(folder, "c1-dead");

  CopyRegistry observer(folder);
  EXPECT_EQ(observer.FindWindow(kClass, "VelvetDen"), 0);
  EXPECT_TRUE(observer.Windows().empty());
  EXPECT_TRUE(Sockets(folder).empty()) << "a dead copy's socket was left";
  EXPECT_FALSE(std::filesystem::exists(folder + "/c1-dead.copy"));

  // A copy started after a dead one is the first.
  LeaveDeadCopy(folder, "c2-dead");
  Copy copy(folder, "VelvetDen", {"--single"});
  EXPECT_EQ(copy.Line(), "prev 0");
  const auto [app, main] = Handles(copy.LineStarting("ready"));
  EXPECT_EQ(observer.FindWindow(kClass, "VelvetDen"), app);
  EXPECT_FALSE(std::filesystem::exists(folder + "/c2-dead.copy"));
}

TEST_F(RunningCopies, HostileInputOnTheSocketLeavesTheCopyUndisturbed) {
  Copy first(folder, "VelvetDen");
  ASSERT_EQ(first.Line(), "prev 0");
  const auto [app, main] = Handles(first.LineStarting("ready"));
  const auto sockets = Sockets(folder);
  ASSERT_EQ(sockets.size(), 1u);
  const std::string socketPath = sockets.front();
  for (const running_copies_tests::GarbageRequest& g :
       running_copies_tests::GarbageRequests(main)) {
    int fd = Connect(socketPath);
    ASSERT_GE(fd, 0) << g.what;
    send(fd, g.data.data(), g.data.size(), MSG_NOSIGNAL);
    if (g.data.size() > linux_platform::kMaxRequestBytes) {
      EXPECT_TRUE(ClosedByPeer(fd, std::chrono::seconds(2))) << g.what << " was kept";
    }
    close(fd);
  }
  // Idle connections that never send anything, more than the copy serves at once.
  std::vector<int> idle;
  for (int i = 0; i < 20; ++i) idle.push_back(Connect(socketPath));

  CopyRegistry second(folder);
  EXPECT_TRUE(second.Restore(main));
  EXPECT_EQ(first.Line(), "restore") << "garbage was taken for a request, or the copy is stuck";
  EXPECT_TRUE(second.Present(main, 7));
  EXPECT_EQ(first.Line(), "present 7");
  // The idle ones are closed by the copy in the end.
  EXPECT_TRUE(ClosedByPeer(idle.back(), std::chrono::seconds(3)));
  for (int fd : idle) close(fd);
  EXPECT_EQ(first.Stop(), 0);
}

// Floods a socket with requests from child processes, each sending its share on a connection of
// its own per request, or all of them on one connection. The children are returned running.
std::vector<pid_t> Flood(const std::string& socketPath, const std::vector<std::string>& requests,
                         int processes, bool oneConnection) {
  std::vector<pid_t> children;
  for (int p = 0; p < processes; ++p) {
    pid_t child = fork();
    if (child == 0) {
      int fd = -1;
      for (std::size_t i = static_cast<std::size_t>(p); i < requests.size();
           i += static_cast<std::size_t>(processes)) {
        if (fd < 0) fd = Connect(socketPath);
        if (fd < 0) continue;
        const bool sent = send(fd, requests[i].data(), requests[i].size(), MSG_NOSIGNAL) ==
                          static_cast<ssize_t>(requests[i].size());
        if (oneConnection && !sent) break;  // the copy hung up
        if (!oneConnection) {
          close(fd);
          fd = -1;
        }
      }
      _exit(0);
    }
    children.push_back(child);
  }
  return children;
}

TEST_F(RunningCopies, AFloodOfRequestsShowsTheWindowOnlyAFewTimes) {
  struct Case {
    std::string name;
    int processes;
    bool oneConnection;
  };
  const std::vector<Case> cases = {
      {"one process, reconnecting for every request", 1, false},
      {"one process, every request on one connection", 1, true},
      {"forty processes, reconnecting for every request", 40, false},
  };
  constexpr int kRequests = 10000;
  for (const Case& c : cases) {
    TempDir caseRoot;
    const std::string caseFolder = caseRoot / "copies";
    Copy first(caseFolder, "VelvetDen");
    ASSERT_EQ(first.Line(), "prev 0") << c.name;
    const auto [app, main] = Handles(first.LineStarting("ready"));
    const std::string m = std::to_string(main);
    std::vector<std::string> requests;
    for (int i = 0; i < kRequests; ++i) {
      requests.push_back(i % 2 == 0 ? "restore " + m + "\n" : "present " + m + " 5\n");
    }

    const auto start = Clock::now();
    std::vector<pid_t> flooders =
        Flood(Sockets(caseFolder).front(), requests, c.processes, c.oneConnection);
    // The copy's lines are read while the flood goes on, until it has ended and the copy has
    // been quiet for half a second (or the test has waited long enough).
    int shown = 0;
    auto quietSince = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(20)) {
      const std::string line = first.Line(std::chrono::milliseconds(50));
      if (line == "restore" || line.rfind("present ", 0) == 0) {
        ++shown;
        quietSince = Clock::now();
      }
      flooders.erase(
          std::remove_if(flooders.begin(), flooders.end(),
                         [](pid_t child) { return waitpid(child, nullptr, WNOHANG) != 0; }),
          flooders.end());
      if (!flooders.empty()) quietSince = Clock::now();
      if (Clock::now() - quietSince > std::chrono::milliseconds(500)) break;
    }
    for (pid_t child : flooders) kill(child, SIGKILL);
    for (pid_t child : flooders) waitpid(child, nullptr, 0);
    // What the allowances let through in the time the flood and its aftermath took, at most.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double ceiling = std::min(
        c.processes *
            (linux_platform::kRequestBurst + linux_platform::kRequestsPerSecond * seconds),
        linux_platform::kAllRequestBurst + linux_platform::kAllRequestsPerSecond * seconds);
    EXPECT_GE(shown, 1) << c.name;
    EXPECT_LE(shown, static_cast<int>(std::ceil(ceiling)))
        << c.name << ": " << shown << " of " << kRequests << " requests in " << seconds << " s";

    // A copy started afterwards still gets through, once the allowance of all has refilled.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    Copy newcomer(caseFolder, "VelvetDen", {"--single"});
    EXPECT_EQ(newcomer.Line(), "prev 1") << c.name;
    EXPECT_EQ(first.Line(), "restore") << c.name;
    EXPECT_EQ(first.Line(), "present 42") << c.name;
    EXPECT_EQ(first.Stop(), 0) << c.name;
  }
}

TEST_F(RunningCopies, ACopyThatTakesNoConnectionsDelaysOthersOnlyBriefly) {
  Copy first(folder, "VelvetDen");
  ASSERT_EQ(first.Line(), "prev 0");
  const auto [app, main] = Handles(first.LineStarting("ready"));
  const std::string socketPath = Sockets(folder).front();
  first.Signal(SIGSTOP);
  // Connections it will not take, until its queue is full.
  std::vector<int> pending;
  for (int i = 0; i < 5000; ++i) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      close(fd);
      break;
    }
    pending.push_back(fd);
  }
  ASSERT_LT(pending.size(), 5000u);

  CopyRegistry second(folder);
  const auto start = Clock::now();
  EXPECT_EQ(second.FindWindow(kClass, "VelvetDen"), 0);
  EXPECT_EQ(second.MainWindowOf(app), 0);
  EXPECT_FALSE(second.Restore(main));
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));
  EXPECT_EQ(Sockets(folder).size(), 1u) << "a live copy's socket was removed";

  for (int fd : pending) close(fd);
  first.Signal(SIGCONT);
  EXPECT_EQ(second.FindWindow(kClass, "VelvetDen"), app);
  EXPECT_TRUE(second.Restore(main));
  EXPECT_EQ(first.Line(), "restore");
}

TEST_F(RunningCopies, CopiesInOneProcessTalkThroughAFolderWithALongPath) {
  // Longer than a socket address can hold.
  const std::string deep = root / (std::string(60, 'd') + "/" + std::string(60, 'e'));
  std::filesystem::create_directories(deep);
  chmod(deep.c_str(), 0700);
  CopyRegistry first(deep + "/copies");
  CopyRegistry second(deep + "/copies");
  ASSERT_TRUE(first.Usable());
  int restores = 0;
  first.onRestore = [&] { ++restores; };
  EXPECT_FALSE(first.Start(kClass, "VelvetDen"));
  EXPECT_TRUE(second.Start(kClass, "unwanted instance"));
  const std::int32_t found = second.FindWindow(kClass, "VelvetDen");
  ASSERT_EQ(found, first.AppWindow());
  ASSERT_TRUE(second.Restore(second.MainWindowOf(found)));
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (restores == 0 && Clock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(restores, 1);
}

TEST_F(RunningCopies, TheRequestLimitsFollowTheRegistrysClock) {
  // The serving copy's clock stands still unless the test moves it: what it serves then depends
  // on its allowances alone, not on how fast this machine is.
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  CopyRegistry first(folder, nullptr, [&now] { return now; });
  CopyRegistry second(folder);
  int restores = 0;
  first.onRestore = [&] { ++restores; };
  ASSERT_FALSE(first.Start(kClass, "VelvetDen"));
  ASSERT_TRUE(second.Start(kClass, "unwanted instance"));
  const std::int32_t main = second.MainWindowOf(second.FindWindow(kClass, "VelvetDen"));
  ASSERT_NE(main, 0);
  auto askAndSettle = [&](int requests) {
    for (int i = 0; i < requests; ++i) second.Restore(main);
    const auto deadline = Clock::now() + std::chrono::milliseconds(500);
    while (Clock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
  };
  askAndSettle(10);
  EXPECT_EQ(restores, static_cast<int>(linux_platform::kRequestBurst)) << "a burst, no more";
  now += std::chrono::seconds(1);
  askAndSettle(10);
  EXPECT_EQ(restores,
            static_cast<int>(linux_platform::kRequestBurst + linux_platform::kRequestsPerSecond))
      << "a second later, a second's allowance";
}

// Runs `body` in a child process as user `nobody`; the child's exit status.
template <class Body>
int AsNobody(Body body) {
  pid_t child = fork();
  if (child == 0) {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(99);
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

TEST_F(RunningCopies, PeersOfAnotherUserAreRefusedBothWays) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  Copy first(folder, "VelvetDen");
  ASSERT_EQ(first.Line(), "prev 0");
  const auto [app, main] = Handles(first.LineStarting("ready"));
  const std::string socketPath = Sockets(folder).front();
  // Let another user reach the socket, as a careless folder mode would.
  chmod(root.path().c_str(), 0711);
  chmod(folder.c_str(), 0777);
  chmod(socketPath.c_str(), 0777);

  // Another user's request is refused by the copy.
  const std::string request = "restore " + std::to_string(main) + "\n";
  EXPECT_EQ(AsNobody([&] {
              int fd = Connect(socketPath);
              if (fd < 0) return 1;
              send(fd, request.data(), request.size(), MSG_NOSIGNAL);
              close(fd);
              return 0;
            }),
            0);
  EXPECT_EQ(first.Line(std::chrono::milliseconds(300)), "") << "another user's request was obeyed";

  // A socket that another user listens on, behind a record of ours, is not taken for a copy.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const std::string forged = folder + "/c9-forged.sock";
  pid_t listener = fork();
  if (listener == 0) {
    close(ready[0]);
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(99);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", forged.c_str());
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 8) != 0) {
      _exit(98);
    }
    (void)!write(ready[1], "x", 1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  WriteFile(folder + "/c9-forged.copy", "velvetden-copy 1 9 9 1 :ThunderRT6Main :Forged\n", 0600);
  chmod(folder.c_str(), 0700);
  chmod(root.path().c_str(), 0700);

  CopyRegistry checker(folder);
  ASSERT_TRUE(checker.Usable());
  EXPECT_EQ(checker.FindWindow(kClass, "Forged"), 0);
  EXPECT_EQ(checker.MainWindowOf(linux_platform::kRemoteHandleBit | (9 << 1)), 0);
  EXPECT_FALSE(checker.Restore(linux_platform::kRemoteHandleBit | (9 << 1) | 1));
  EXPECT_TRUE(std::filesystem::exists(forged)) << "a live socket was removed";
  EXPECT_EQ(checker.FindWindow(kClass, "VelvetDen"), app);
  kill(listener, SIGKILL);
  waitpid(listener, nullptr, 0);

  // Our own request still works.
  EXPECT_TRUE(checker.Restore(main));
  EXPECT_EQ(first.Line(), "restore");
}

TEST_F(RunningCopies, AnUnsafeFolderIsRefusedWithOneLine) {
  struct Case {
    std::string name;
    std::function<std::string(const std::string& base)> make;  // returns the folder to use
    bool rootOnly = false;
  };
  const std::vector<Case> cases = {
      {"open to others",
       [](const std::string& base) {
         mkdir((base + "/f").c_str(), 0700);
         chmod((base + "/f").c_str(), 0755);
         return base + "/f";
       }},
      {"open to the group",
       [](const std::string& base) {
         mkdir((base + "/f").c_str(), 0700);
         chmod((base + "/f").c_str(), 0770);
         return base + "/f";
       }},
      {"a symbolic link to a good folder",
       [](const std::string& base) {
         mkdir((base + "/real").c_str(), 0700);
         symlink((base + "/real").c_str(), (base + "/f").c_str());
         return base + "/f";
       }},
      {"a file",
       [](const std::string& base) {
         WriteFile(base + "/f", "x", 0600);
         return base + "/f";
       }},
      {"inside a folder anyone may change",
       [](const std::string& base) {
         mkdir((base + "/shared").c_str(), 0777);
         chmod((base + "/shared").c_str(), 0777);
         return base + "/shared/f";
       }},
      {"a relative path", [](const std::string&) { return std::string("copies"); }},
      {"another user's",
       [](const std::string& base) {
         mkdir((base + "/f").c_str(), 0700);
         (void)!chown((base + "/f").c_str(), kNobody, kNobody);
         return base + "/f";
       },
       true},
  };
  for (const Case& c : cases) {
    if (c.rootOnly && geteuid() != 0) continue;
    TempDir base;
    const std::string path = c.make(base.path());
    const report::Capture reports;
    CopyRegistry registry(path);
    const bool prev = registry.Start(kClass, "VelvetDen");
    const std::int32_t found = registry.FindWindow(kClass, "VelvetDen");
    EXPECT_FALSE(registry.Usable()) << c.name;
    EXPECT_FALSE(prev) << c.name;
    EXPECT_EQ(found, 0) << c.name;
    EXPECT_EQ(reports.Texts().size(), 1u)
        << c.name << ": " << testing::PrintToString(reports.Texts());
  }
  // The same checks pass a folder the registry made itself.
  TempDir base;
  CopyRegistry good(base / "new/copies");
  EXPECT_TRUE(good.Usable());
  EXPECT_EQ(linux_platform::FolderProblem(base / "new/copies"), std::nullopt);
}

TEST(RunningCopyNames, DisplaysBecomeFileNames) {
  struct Case {
    std::string wayland, x11, key;
  };
  const std::vector<Case> cases = {
      {"wayland-0", ":0", "wayland-wayland-0"},
      {"", ":0", "x11-_0"},
      {"", ":0.0", "x11-_0"},
      {"", "localhost:10.1", "x11-localhost_10"},
      {"", "host.example:0", "x11-host.example_0"},
      {"/run/user/1000/wayland-1", "", "wayland-_run_user_1000_wayland-1"},
      {"", "../../etc", "x11-.._.._etc"},
      {"", "", "none"},
  };
  for (const Case& c : cases) {
    const std::string key = linux_platform::DisplayKey(c.wayland, c.x11);
    EXPECT_EQ(key, c.key) << c.wayland << "|" << c.x11;
    EXPECT_EQ(key.find('/'), std::string::npos);
  }
  const std::string longKey = linux_platform::DisplayKey(std::string(300, 'w'), "");
  EXPECT_LE(longKey.size(), 64u);
  EXPECT_NE(longKey, linux_platform::DisplayKey(std::string(299, 'w'), ""));
}

TEST(RunningCopyNames, StartupTimestampsComeFromTheStartupId) {
  struct Case {
    std::string id;
    std::uint32_t timestamp;
  };
  const std::vector<Case> cases = {
      {"velvetden-4242-host-velvetden-0_TIME123456", 123456},
      {"x_TIME1_TIME99", 99},
      {"x_TIME4294967295", 4294967295u},
      {"x_TIME4294967296", 0},
      {"x_TIME12ab", 0},
      {"x_TIME", 0},
      {"no time here", 0},
      {"", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(linux_platform::StartupTimestamp(c.id), c.timestamp) << c.id;
}

}  // namespace
