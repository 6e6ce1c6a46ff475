// Copies of the real program started side by side: the newcomer's box and hand-over, many copies
// at once, and a running copy's socket as another user or a careless client sees it.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app_support.h"
#include "desktop_support.h"
#include "linux/running_copies/registry.h"
#include "support/request_garbage.h"

namespace {

using namespace desktop_test;
using std::chrono::milliseconds;
using std::chrono::seconds;

const std::string kOutput = OutputDir();

// The copies of this session, as the copies themselves find each other.
std::vector<linux_platform::PublishedWindow> Published() {
  linux_platform::CopyRegistry registry;
  return registry.Windows();
}

// The program's 1073x601 main windows on the screen, by the process that shows them.
std::map<long, unsigned long> MainWindows() {
  std::map<long, unsigned long> found;
  for (unsigned long window : Windows("velvetden")) {
    if (Sized(window, 1073, 601)) found[PidOf(window)] = window;
  }
  return found;
}

// Presses OK on every box on the screen, on each one again only when it outlasts a second.
class BoxAnswerer {
 public:
  void AnswerAll() {
    const gint64 now = g_get_monotonic_time();
    for (unsigned long box : Boxes()) {
      auto [it, fresh] = pressed_.try_emplace(box, now);
      if (fresh || now - it->second > G_TIME_SPAN_SECOND) {
        it->second = now;
        PressOk(box);
      }
    }
  }

 private:
  std::map<unsigned long, gint64> pressed_;
};

// The exit status once a program has ended (-1: killed by a signal), nullopt while it runs.
std::optional<int> EndStatus(Started& program) {
  siginfo_t info{};
  // A look that leaves the ended program to Wait, which then has its status at once.
  if (waitid(P_PID, static_cast<id_t>(program.Pid()), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    return program.Running() ? std::nullopt : std::optional<int>(-1);
  }
  if (info.si_pid != program.Pid()) return std::nullopt;
  return program.Wait(seconds(5));
}

void Minimise(unsigned long window) {
  Command({"xdotool", "windowminimize", "--sync", std::to_string(window)});
}

// Starts the first copy and waits for its main window and its published record.
unsigned long StartFirst(Started& program) {
  unsigned long main = 0;
  EXPECT_TRUE(PumpUntil(
      [&] {
        auto windows = MainWindows();
        auto it = windows.find(program.Pid());
        if (it != windows.end()) main = it->second;
        return main != 0;
      },
      seconds(25)))
      << "no 1073x601 window of the first copy appeared";
  EXPECT_TRUE(PumpUntil([] { return Published().size() == 1; }, seconds(5)));
  return main;
}

TEST(RunningCopiesTest, ASecondCopyShowsTheBoxHandsOverToTheFirstAndEnds) {
  Started first(ProgramPath(), {}, kOutput + "/running-copies-first.stderr");
  const unsigned long main = StartFirst(first);
  ASSERT_NE(main, 0UL);
  ASSERT_EQ(Published()[0].title, "VelvetDen");
  Minimise(main);
  ASSERT_TRUE(PumpUntil([&] { return Hidden(main); }, seconds(5))) << Xprop(main, "_NET_WM_STATE");

  Started second(ProgramPath(), {}, kOutput + "/running-copies-second.stderr");
  unsigned long box = 0;
  bool secondMainShown = false;
  std::optional<int> status;
  ASSERT_TRUE(PumpUntil(
      [&] {
        secondMainShown |= MainWindows().count(second.Pid()) != 0;
        auto boxes = Boxes();
        if (!boxes.empty()) box = boxes.front();
        return box != 0 || (status = EndStatus(second));
      },
      seconds(25)))
      << "the second copy showed no box";
  ASSERT_NE(box, 0UL) << "the second copy ended without a box:\n"
                      << ReadFile(kOutput + "/running-copies-second.stderr");
  EXPECT_EQ(PidOf(box), second.Pid());
  const std::string boxText = Command({"xprop", "-id", std::to_string(box), "WM_NAME"});
  EXPECT_NE(boxText.find(kBoxTitle), std::string::npos) << boxText;
  // While the box waits, the newcomer is published under its new title, the first under the old.
  std::set<std::string> titles;
  for (const auto& window : Published()) titles.insert(window.title);
  EXPECT_EQ(titles, (std::set<std::string>{"VelvetDen", kBoxTitle}));
  EXPECT_TRUE(Hidden(main)) << "nothing is restored before the box is answered";

  BoxAnswerer answerer;
  ASSERT_TRUE(PumpUntil(
      [&] {
        secondMainShown |= MainWindows().count(second.Pid()) != 0;
        if ((status = EndStatus(second))) return true;
        answerer.AnswerAll();
        return false;
      },
      seconds(20)))
      << "the second copy did not end after OK";
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(secondMainShown) << "the newcomer showed its main window";

  // The first copy is back on the screen and active.
  EXPECT_TRUE(PumpUntil([&] { return !Hidden(main) && ActiveWindow() == main; }, seconds(5)))
      << Xprop(main, "_NET_WM_STATE") << " active: " << ActiveWindow() << " main: " << main;
  EXPECT_TRUE(first.Running());
  EXPECT_EQ(Published().size(), 1U) << "the newcomer's record went with it";
}

// The windows of the session from the bottom of the stacking order to the top.
std::vector<unsigned long> Stacking() {
  std::vector<unsigned long> windows;
  std::string out = Command({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"});
  auto hash = out.find('#');
  if (hash == std::string::npos) return windows;
  std::istringstream ids(out.substr(hash + 1));
  for (std::string id; std::getline(ids, id, ',');) {
    windows.push_back(std::strtoul(id.c_str(), nullptr, 16));
  }
  return windows;
}

unsigned long Topmost() {
  std::vector<unsigned long> windows = Stacking();
  return windows.empty() ? 0 : windows.back();
}

// Waits for the box of a second copy, and for the main window of the copy that went first.
struct Pair {
  unsigned long box = 0;
  unsigned long main = 0;
};
Pair AwaitBoxAndMain(Started& first, Started& second) {
  Pair pair;
  PumpUntil(
      [&] {
        for (unsigned long box : Boxes()) pair.box = box;
        auto windows = MainWindows();
        for (Started* copy : {&first, &second}) {
          if (auto it = windows.find(copy->Pid()); it != windows.end()) pair.main = it->second;
        }
        return pair.box != 0 && pair.main != 0;
      },
      seconds(25));
  return pair;
}

TEST(RunningCopiesTest, ASecondCopysBoxComesAboveTheRunningCopyTakesTheFocusAndStaysOnTop) {
  Started first(ProgramPath(), {}, kOutput + "/running-copies-above-first.stderr");
  const unsigned long main = StartFirst(first);
  ASSERT_NE(main, 0UL);
  // The user works in the running copy's window just before the second copy starts.
  Command({"xdotool", "windowactivate", "--sync", std::to_string(main)});
  Command({"xdotool", "mousemove", "--window", std::to_string(main), "20", "300", "click", "1"});
  Pump(milliseconds(200));
  ASSERT_EQ(ActiveWindow(), main);

  Started second(ProgramPath(), {}, kOutput + "/running-copies-above-second.stderr");
  Pair pair = AwaitBoxAndMain(first, second);
  ASSERT_NE(pair.box, 0UL) << "the second copy showed no box";
  EXPECT_TRUE(PumpUntil([&] { return ActiveWindow() == pair.box; }, seconds(3)))
      << "the box has not the focus";
  EXPECT_EQ(Topmost(), pair.box);

  // The running copy's room picker comes up when its loading ends: under the box, which keeps
  // the focus.
  unsigned long picker = 0;
  ASSERT_TRUE(PumpUntil([&] { return (picker = Picker()) != 0; }, seconds(12)))
      << "the running copy showed no room picker";
  Pump(milliseconds(500));
  EXPECT_EQ(Topmost(), pair.box) << "the picker covers the box";
  EXPECT_EQ(ActiveWindow(), pair.box) << "the picker took the focus";

  // A window of the running copy that the window manager brings forward, as it would a main
  // window that maps after the box, stays under the box.
  Command({"xdotool", "windowactivate", "--sync", std::to_string(main)});
  Pump(milliseconds(300));
  EXPECT_EQ(Topmost(), pair.box) << "the running copy's window covers the box";
  BoxAnswerer answerer;
  EXPECT_TRUE(PumpUntil(
      [&] {
        answerer.AnswerAll();
        return EndStatus(second).has_value();
      },
      seconds(20)));
}

// Where a window lies in the stacking order, from the bottom; -1 when it is not there.
long StackPosition(unsigned long window) {
  std::vector<unsigned long> windows = Stacking();
  for (std::size_t i = 0; i < windows.size(); ++i) {
    if (windows[i] == window) return static_cast<long>(i);
  }
  return -1;
}

TEST(RunningCopiesTest, ASecondCopyBringsTheRunningCopyFromBehindAnotherProgramsFocusedWindow) {
  Started first(ProgramPath(), {}, kOutput + "/running-copies-covered-first.stderr");
  const unsigned long main = StartFirst(first);
  ASSERT_NE(main, 0UL);
  GtkWidget* cover = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(cover), "another program");
  gtk_window_set_default_size(GTK_WINDOW(cover), 1200, 900);
  gtk_window_move(GTK_WINDOW(cover), 0, 0);
  gtk_widget_show(cover);
  ASSERT_TRUE(WaitShown(cover));
  const unsigned long coverXid = XidOf(cover);
  // The hand-over races the newcomer's box going off the screen: a few rounds show a loss.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Another program's window covers the running copy's and the user works in it: the click
    // lands where only that window is, so that the pointer gives no window the focus merely by
    // resting on it when it comes up. (Each round the pointer has somewhere to move to.)
    ClickAt(20 + 10 * round, 20);
    ASSERT_TRUE(PumpUntil(
        [&] { return ActiveWindow() == coverXid && StackPosition(coverXid) > StackPosition(main); },
        seconds(5)))
        << "the other window did not come over the running copy's";

    Started second(ProgramPath(), {},
                   kOutput + "/running-copies-covered-second-" + std::to_string(round) + ".stderr");
    BoxAnswerer answerer;
    ASSERT_TRUE(PumpUntil(
        [&] {
          answerer.AnswerAll();
          return EndStatus(second).has_value();
        },
        seconds(30)))
        << "the second copy did not end after OK";

    EXPECT_TRUE(PumpUntil(
        [&] { return ActiveWindow() == main && StackPosition(main) > StackPosition(coverXid); },
        seconds(5)))
        << "active: " << ActiveWindow() << " main: " << main << " cover: " << coverXid
        << " stacking: " << StackPosition(main) << " under " << StackPosition(coverXid);
  }
  EXPECT_TRUE(first.Running());
  gtk_widget_destroy(cover);
}

TEST(RunningCopiesTest, TwoCopiesStartedAtOnceShowTheBoxOnTop) {
  Started first(ProgramPath(), {}, kOutput + "/running-copies-twins-first.stderr");
  Started second(ProgramPath(), {}, kOutput + "/running-copies-twins-second.stderr");
  Pair pair = AwaitBoxAndMain(first, second);
  ASSERT_NE(pair.box, 0UL) << "neither copy showed a box";
  ASSERT_NE(pair.main, 0UL) << "neither copy showed its main window";
  // Whichever came up last, the box lies on top once both are there.
  Pump(milliseconds(1500));
  EXPECT_EQ(Topmost(), pair.box);
  EXPECT_EQ(ActiveWindow(), pair.box) << "the running copy's window took the focus from the box";
}

TEST(RunningCopiesTest, TenCopiesStartedAtOnceLeaveOneCopyUnderTheTitle) {
  // All from scratch: the copies race for the folder, so exactly one may find none running.
  constexpr int kCopies = 10;
  std::vector<std::unique_ptr<Started>> copies;
  for (int i = 0; i < kCopies; ++i) {
    copies.push_back(std::make_unique<Started>(
        ProgramPath(), std::vector<std::string>{},
        kOutput + "/running-copies-many-" + std::to_string(i) + ".stderr"));
  }
  std::set<long> mainShown;
  std::map<long, int> ended;  // pid -> exit status
  BoxAnswerer answerer;
  auto allSettled = [&] {
    auto windows = MainWindows();
    for (const auto& [pid, window] : windows) mainShown.insert(pid);
    answerer.AnswerAll();
    for (auto& copy : copies) {
      if (ended.count(copy->Pid()) != 0) continue;
      if (std::optional<int> status = EndStatus(*copy)) ended[copy->Pid()] = *status;
    }
    // Settled: every copy has either ended or shows its main window, and no box is left.
    for (auto& copy : copies) {
      if (ended.count(copy->Pid()) == 0 && windows.count(copy->Pid()) == 0) return false;
    }
    return Boxes().empty();
  };
  ASSERT_TRUE(PumpUntil(allSettled, seconds(50)))
      << ended.size() << " ended, " << mainShown.size() << " shown";
  Pump(milliseconds(500));
  ASSERT_TRUE(allSettled());

  for (const auto& [pid, status] : ended) {
    EXPECT_EQ(status, 0) << "copy " << pid << " failed";
    EXPECT_EQ(mainShown.count(pid), 0U) << "copy " << pid << " showed its window, then ended";
  }
  // The copies that went on are published; one of them, and only one, under the old title.
  std::vector<linux_platform::PublishedWindow> published = Published();
  EXPECT_EQ(published.size(), kCopies - ended.size());
  int original = 0;
  for (const auto& window : published) {
    if (window.title == "VelvetDen") {
      ++original;
    } else {
      EXPECT_EQ(window.title, kBoxTitle) << "copy " << window.pid;
    }
    EXPECT_EQ(mainShown.count(window.pid), 1U) << "copy " << window.pid << " runs unseen";
  }
  EXPECT_EQ(original, 1);
  ASSERT_FALSE(published.empty());
  EXPECT_EQ(published.front().title, "VelvetDen") << "the oldest copy keeps the title";
  for (int i = 0; i < kCopies; ++i) {
    const std::string log =
        ReadFile(kOutput + "/running-copies-many-" + std::to_string(i) + ".stderr");
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_EQ(log.find("AddressSanitizer"), std::string::npos) << log;
  }
}

// --- The socket as others see it

std::string SocketOf(const linux_platform::PublishedWindow& window) {
  const std::string folder = linux_platform::DefaultCopiesFolder();
  std::unique_ptr<GDir, decltype(&g_dir_close)> dir(g_dir_open(folder.c_str(), 0, nullptr),
                                                    &g_dir_close);
  const std::string prefix = "c" + std::to_string(window.pid) + "-";
  for (const char* name; dir && (name = g_dir_read_name(dir.get())) != nullptr;) {
    std::string entry = name;
    if (entry.rfind(prefix, 0) == 0 && entry.size() > 5 &&
        entry.compare(entry.size() - 5, 5, ".sock") == 0) {
      return folder + "/" + entry;
    }
  }
  return "";
}

sockaddr_un Address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  return address;
}

// Connects, sends, and returns what the copy did with the connection: "closed" when it hung up,
// "open" when it still holds it after the wait.
std::string SendRaw(const std::string& path, const std::string& data, bool finish) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address = Address(path);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return std::string("connect: ") + std::strerror(errno);
  }
  timeval limit{3, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  std::string_view rest = data;
  while (!rest.empty()) {
    ssize_t n = send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (n <= 0) break;  // the copy hung up on an oversized request
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  if (finish) shutdown(fd, SHUT_WR);
  char byte = 0;
  ssize_t got = recv(fd, &byte, 1, 0);
  close(fd);
  return got == 0 || (got < 0 && errno == ECONNRESET) ? "closed" : "open";
}

// Sends one line to a socket from a child running as another user; the child's exit status:
// 0 connected (the copy may hang up at once), 1 refused by the file system, 3 no switch of user.
int SendAsOtherUser(const std::string& path, const std::string& line, uid_t uid) {
  sockaddr_un address = Address(path);
  pid_t child = fork();
  if (child == 0) {
    // Only system calls from here: the test process has threads.
    gid_t group = static_cast<gid_t>(uid);
    if (setgroups(1, &group) != 0 || setgid(group) != 0 || setuid(uid) != 0) _exit(3);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(1);
    (void)!send(fd, line.data(), line.size(), MSG_NOSIGNAL);
    char byte;
    (void)!read(fd, &byte, 1);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Opens a path's folders to others for the length of a test, and puts their modes back.
class OpenedTo {
 public:
  OpenedTo(const std::vector<std::string>& folders, const std::string& socket) {
    for (const std::string& folder : folders) Change(folder, S_IXOTH);
    Change(socket, S_IWOTH);
  }
  ~OpenedTo() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) chmod(it->first.c_str(), it->second);
  }

 private:
  void Change(const std::string& path, mode_t add) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return;
    saved_.emplace_back(path, info.st_mode & 07777);
    chmod(path.c_str(), (info.st_mode & 07777) | add);
  }
  std::vector<std::pair<std::string, mode_t>> saved_;
};

std::vector<std::string> FoldersDownTo(const std::string& folder) {
  std::vector<std::string> chain;
  for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
       slash = folder.find('/', slash + 1)) {
    chain.push_back(folder.substr(0, slash));
  }
  chain.push_back(folder);
  return chain;
}

TEST(RunningCopiesTest, AnotherUserAndGarbageOnTheSocketLeaveTheRunningCopyAlone) {
  ASSERT_EQ(geteuid(), 0U) << "switching to another user needs root";
  constexpr uid_t kNobody = 65534;
  Started first(ProgramPath(), {}, kOutput + "/running-copies-target.stderr");
  const unsigned long main = StartFirst(first);
  ASSERT_NE(main, 0UL);
  const linux_platform::PublishedWindow target = Published().at(0);
  const std::string socket = SocketOf(target);
  ASSERT_FALSE(socket.empty());
  Minimise(main);
  ASSERT_TRUE(PumpUntil([&] { return Hidden(main); }, seconds(5)));
  const std::string restore = "restore " + std::to_string(target.mainWindow) + "\n";

  // Another user's copy, told to meet in this user's folder, refuses it and keeps to itself.
  const std::string runtime = g_getenv("XDG_RUNTIME_DIR");
  const std::string home = kOutput + "/nobody-home";
  g_mkdir_with_parents(home.c_str(), 0700);
  ASSERT_EQ(chown(home.c_str(), kNobody, kNobody), 0);
  {
    OpenedTo open(FoldersDownTo(linux_platform::DefaultCopiesFolder()), socket);
    // Even where the files let another user reach the socket, its requests are not taken.
    EXPECT_EQ(SendAsOtherUser(socket, restore, kNobody), 0) << "the socket was not reachable";
    EXPECT_EQ(
        SendAsOtherUser(socket, "present " + std::to_string(target.mainWindow) + " 0\n", kNobody),
        0);
    const std::string errors = kOutput + "/running-copies-nobody.stderr";
    Started other("/usr/bin/setpriv",
                  {"--reuid=65534", "--regid=65534", "--clear-groups", ProgramPath()}, errors,
                  {"XDG_RUNTIME_DIR=" + runtime, "HOME=" + home, "XDG_DATA_HOME=" + home + "/data",
                   "XDG_CACHE_HOME=" + home + "/cache", "XDG_CONFIG_HOME=" + home + "/config",
                   "DBUS_SESSION_BUS_ADDRESS=disabled:"});
    EXPECT_TRUE(PumpUntil(
        [&] {
          return ReadFile(errors).find("velvetden: XDG_RUNTIME_DIR=") != std::string::npos ||
                 !other.Running();
        },
        seconds(20)))
        << ReadFile(errors);
    EXPECT_NE(ReadFile(errors).find("belongs to another user"), std::string::npos)
        << ReadFile(errors);
    Pump(milliseconds(1500));
    EXPECT_TRUE(Boxes().empty()) << "another user's copy is not a second copy";
  }
  EXPECT_TRUE(Hidden(main)) << "another user's requests restored the window";
  EXPECT_EQ(Published().size(), 1U);

  // Whatever arrives on the socket that is not one whole request changes nothing.
  for (const running_copies_tests::GarbageRequest& g :
       running_copies_tests::GarbageRequests(target.mainWindow)) {
    EXPECT_EQ(SendRaw(socket, g.data, g.finish), "closed") << g.what;
  }
  // Many idle connections at once are dropped as newer ones come.
  std::vector<int> idle;
  for (int i = 0; i < 40; ++i) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = Address(socket);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      idle.push_back(fd);
    } else {
      close(fd);
    }
  }
  EXPECT_EQ(idle.size(), 40U);
  Pump(milliseconds(1500));
  for (int fd : idle) close(fd);
  EXPECT_TRUE(first.Running());
  EXPECT_TRUE(Hidden(main)) << "garbage restored the window";
  EXPECT_TRUE(Sized(main, 1073, 601)) << "the main window is still there";

  // The copy still serves: one whole request from this user restores it.
  EXPECT_EQ(SendRaw(socket, restore, true), "closed");
  EXPECT_TRUE(PumpUntil([&] { return !Hidden(main); }, seconds(5)));
  const std::string log = ReadFile(kOutput + "/running-copies-target.stderr");
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
  EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
}

}  // namespace
