// The real program started with a runtime folder that cannot serve: a file, another user's
// folder, a folder open to everyone. It says so in one line, shows its window with the web
// engine's sandbox running, and a second copy started the same way still hands over to it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app_support.h"
#include "desktop_support.h"
#include "web_support.h"

namespace {

using namespace desktop_test;
using std::chrono::milliseconds;
using std::chrono::seconds;

const std::string kOutput = OutputDir();
constexpr uid_t kNobody = 65534;

// A folder of the test's own under /tmp, removed at the end. Not under the build folder: the
// program's folder is shown read-only inside the web engine's sandbox, where the engine makes its
// sockets' mount points under the runtime folder.
class Scratch {
 public:
  Scratch() {
    std::string pattern = "/tmp/velvetden-runtime-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
    chmod(path_.c_str(), 0711);  // another user may pass through to a folder of their own
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The 1073x601 main window of a process; 0 while it shows none.
unsigned long ChatWindowOf(pid_t pid) {
  for (unsigned long window : Windows("velvetden")) {
    if (Sized(window, 1073, 601) && PidOf(window) == pid) return window;
  }
  return 0;
}

std::vector<unsigned long> BoxesOf(pid_t pid) {
  std::vector<unsigned long> boxes = Boxes();
  std::erase_if(boxes, [&](unsigned long box) { return PidOf(box) != pid; });
  return boxes;
}

// The web engine's content processes below a process.
int WebProcesses(pid_t root) {
  return static_cast<int>(EngineProcesses(root, kWebProcess).size());
}

std::vector<std::string> LinesWith(const std::string& text, const std::string& piece) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.find(piece) != std::string::npos) lines.push_back(line);
  }
  return lines;
}

TEST(RuntimeFolderTest, AFolderThatCannotServeIsReplacedAndTheProgramRunsOn) {
  ASSERT_EQ(geteuid(), 0U) << "another user's folder needs root to make";
  Site site;
  struct Case {
    std::string name;
    bool asNobody;
    std::function<std::string(const Scratch& scratch)> make;  // the value of $XDG_RUNTIME_DIR
  };
  const std::vector<Case> cases = {
      {"a file", false,
       [](const Scratch& scratch) {
         std::ofstream(scratch / "runtime") << "x";
         return scratch / "runtime";
       }},
      {"another user's folder", true,
       [](const Scratch& scratch) {
         mkdir((scratch / "runtime").c_str(), 0700);  // root's, as seen by nobody
         return scratch / "runtime";
       }},
      {"a folder open to everyone", false,
       [](const Scratch& scratch) {
         mkdir((scratch / "runtime").c_str(), 0700);
         chmod((scratch / "runtime").c_str(), 0777);
         return scratch / "runtime";
       }},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++number;
    Scratch scratch;
    const std::string runtime = c.make(scratch);
    const std::string home = scratch / "home";
    mkdir(home.c_str(), 0700);
    std::vector<std::string> environment = {"XDG_RUNTIME_DIR=" + runtime,
                                            "XDG_CACHE_HOME=" + home + "/cache"};
    std::string program = ProgramPath();
    std::vector<std::string> args;
    if (c.asNobody) {
      ASSERT_EQ(chown(home.c_str(), kNobody, kNobody), 0);
      environment.insert(environment.end(), {"HOME=" + home, "XDG_DATA_HOME=" + home + "/data",
                                             "XDG_CONFIG_HOME=" + home + "/config",
                                             "DBUS_SESSION_BUS_ADDRESS=disabled:"});
      args = {"--reuid=65534", "--regid=65534", "--clear-groups", program};
      program = "/usr/bin/setpriv";
    }
    const std::string fallback = home + "/cache/velvetden-runtime";
    const std::string tag = kOutput + "/runtime-folder-" + std::to_string(number);

    Started first(program, args, tag + "-first.stderr", environment);
    unsigned long main = 0;
    ASSERT_TRUE(PumpUntil([&] { return (main = ChatWindowOf(first.Pid())) != 0; }, seconds(30)))
        << "no chat window:\n"
        << ReadFile(tag + "-first.stderr");
    // The splash page loads in a sandboxed web process, which needs the runtime folder.
    EXPECT_TRUE(PumpUntil([&] { return WebProcesses(first.Pid()) > 0; }, seconds(15)));
    Pump(milliseconds(2000));
    ASSERT_TRUE(first.Running()) << ReadFile(tag + "-first.stderr");
    EXPECT_GT(WebProcesses(first.Pid()), 0) << "the web process did not last";
    const std::string errors = ReadFile(tag + "-first.stderr");
    const std::vector<std::string> notices = LinesWith(errors, "XDG_RUNTIME_DIR");
    ASSERT_EQ(notices.size(), 1U) << errors;
    EXPECT_NE(notices[0].find("using " + fallback + " instead"), std::string::npos) << notices[0];
    EXPECT_TRUE(LinesWith(errors, "ERROR").empty()) << errors;
    EXPECT_TRUE(LinesWith(errors, "running copies").empty()) << errors;

    // The rule holds in the fallback: a second copy started the same way shows the box, and
    // ends when it is answered.
    Started second(program, args, tag + "-second.stderr", environment);
    std::vector<unsigned long> boxes;
    ASSERT_TRUE(PumpUntil([&] { return !(boxes = BoxesOf(second.Pid())).empty(); }, seconds(30)))
        << "the second copy showed no box:\n"
        << ReadFile(tag + "-second.stderr");
    int status = -1;
    EXPECT_TRUE(PumpUntil(
        [&] {
          if ((status = second.Wait(milliseconds(50))) != -1) return true;
          for (unsigned long box : BoxesOf(second.Pid())) PressOk(box);
          return false;
        },
        seconds(20)))
        << "the second copy did not end after OK";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ChatWindowOf(second.Pid()), 0UL) << "the second copy showed its own window";
    EXPECT_TRUE(first.Running());
  }
}

}  // namespace
