// The real program, out-of-process, as the window manager and the X tools see it: its main
// window's size and frame, a close request refused, its end on a termination signal with no
// process left behind, and a login cookie that survives a restart.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "desktop_support.h"

namespace {

using namespace desktop_test;
using std::chrono::milliseconds;

// A program started by the test, its standard error in a file.
class Started {
 public:
  Started(const std::string& program, std::vector<std::string> args, const std::string& errors) {
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 2);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
  }
  ~Started() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_t Pid() const { return pid_; }
  // Waits for the end; the exit status, or -1 when it did not end in time or died of a signal.
  int Wait(milliseconds limit) {
    gint64 end = g_get_monotonic_time() + limit.count() * 1000;
    int status = 0;
    while (g_get_monotonic_time() < end) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      g_usleep(20000);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
};

std::vector<pid_t> Descendants(pid_t root) {
  std::vector<pid_t> found{root};
  for (std::size_t i = 0; i < found.size(); ++i) {
    std::string tasks = "/proc/" + std::to_string(found[i]) + "/task";
    GDir* dir = g_dir_open(tasks.c_str(), 0, nullptr);
    if (dir == nullptr) continue;
    while (const char* task = g_dir_read_name(dir)) {
      std::ifstream children(tasks + "/" + task + "/children");
      pid_t pid = 0;
      while (children >> pid) found.push_back(pid);
    }
    g_dir_close(dir);
  }
  found.erase(found.begin());
  return found;
}

// Alive: there, and not a zombie waiting for a parent that is gone.
bool Alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

std::vector<unsigned long> Windows(const std::string& className) {
  std::vector<unsigned long> windows;
  std::istringstream out(Command({"xdotool", "search", "--onlyvisible", "--classname", className}));
  unsigned long id = 0;
  while (out >> id) windows.push_back(id);
  return windows;
}

std::string WindowInfo(unsigned long window) {
  return Command({"xwininfo", "-id", std::to_string(window)});
}

bool Sized(unsigned long window, int width, int height) {
  std::string info = WindowInfo(window);
  return info.find("Width: " + std::to_string(width) + "\n") != std::string::npos &&
         info.find("Height: " + std::to_string(height) + "\n") != std::string::npos;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

const std::string kOutput = OUTPUT_DIR;

TEST(ProgramTest, TheMainWindowIsFixedCannotBeClosedAndEndsCleanly) {
  std::string errors = kOutput + "/velvetden.stderr";
  Started program(VELVETDEN_EXE, {}, errors);
  unsigned long main = 0;
  ASSERT_TRUE(PumpUntil(
      [&] {
        for (unsigned long window : Windows("velvetden")) {
          if (Sized(window, 1073, 601)) main = window;
        }
        return main != 0;
      },
      std::chrono::seconds(20)))
      << "no 1073x601 window of the program appeared";
  Pump(milliseconds(1500));  // the splash panel's loading sequence is under way

  std::string hints = Xprop(main, "WM_NORMAL_HINTS");
  EXPECT_NE(hints.find("minimum size: 1073 by 601"), std::string::npos) << hints;
  EXPECT_NE(hints.find("maximum size: 1073 by 601"), std::string::npos) << hints;
  std::string actions = Xprop(main, "_NET_WM_ALLOWED_ACTIONS");
  EXPECT_NE(actions.find("_NET_WM_ACTION_MINIMIZE"), std::string::npos) << actions;
  EXPECT_EQ(actions.find("_NET_WM_ACTION_MAXIMIZE"), std::string::npos) << actions;
  EXPECT_EQ(actions.find("_NET_WM_ACTION_RESIZE"), std::string::npos) << actions;
  // Functions: move (0x4) and minimize (0x8) only; no close (0x20), resize or maximize.
  std::string motif = Xprop(main, "_MOTIF_WM_HINTS");
  EXPECT_NE(motif.find("= 0x3, 0xc,"), std::string::npos) << motif;

  // Close requests from the window manager change nothing.
  Command({"wmctrl", "-i", "-c", std::to_string(main)});
  Command({"xdotool", "windowactivate", "--sync", std::to_string(main)});
  Command({"xdotool", "key", "--clearmodifiers", "alt+F4"});
  Pump(milliseconds(700));
  EXPECT_TRUE(Sized(main, 1073, 601)) << "the main window is still there";
  EXPECT_TRUE(Alive(program.Pid()));

  Command({"import", "-window", "root", kOutput + "/velvetden-screen.png"});

  // A termination signal ends the program through the runtime: every process it started goes.
  std::vector<pid_t> helpers = Descendants(program.Pid());
  EXPECT_FALSE(helpers.empty()) << "the web engine's processes";
  kill(program.Pid(), SIGTERM);
  EXPECT_EQ(program.Wait(std::chrono::seconds(10)), 0);
  for (pid_t helper : helpers) {
    EXPECT_FALSE(Alive(helper)) << "process " << helper << " outlived the program";
  }

  std::string log = ReadFile(errors);
  EXPECT_EQ(log.find("-CRITICAL"), std::string::npos) << log;
  EXPECT_EQ(log.find("-WARNING"), std::string::npos) << log;
}

TEST(ProgramTest, ALoginCookieSurvivesARestart) {
  std::string errors = kOutput + "/cookie_probe.stderr";
  std::string out;
  for (const char* mode : {"set", "get"}) {
    int status = 0;
    out = Command({COOKIE_PROBE, mode}, &status);
    EXPECT_EQ(status, 0) << mode;
    EXPECT_NE(out.find("loaded: yes"), std::string::npos) << mode << ": " << out;
  }
  EXPECT_NE(out.find("cookie: login=kept"), std::string::npos) << out;
  std::string store = std::string(g_get_user_data_dir()) + "/velvetden/cookies.sqlite";
  EXPECT_TRUE(g_file_test(store.c_str(), G_FILE_TEST_IS_REGULAR)) << store;
}

}  // namespace
