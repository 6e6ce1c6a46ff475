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

#include "access_support.h"
#include "app_support.h"
#include "desktop_support.h"

namespace {

using namespace desktop_test;
using std::chrono::milliseconds;

const std::string kOutput = OutputDir();

TEST(ProgramTest, TheMainWindowIsFixedCannotBeClosedAndEndsCleanly) {
  std::string errors = kOutput + "/velvetden.stderr";
  JoinAccessibilityBus();
  Started program(ProgramPath(), {}, errors);
  unsigned long main = WaitForChatWindow(std::chrono::seconds(20));
  ASSERT_NE(main, 0u) << "no 1073x601 window of the program appeared";
  // The splash panel's loading sequence is under way: its bar has moved.
  Object app = Application(program.Pid(), std::chrono::seconds(20), false);
  ASSERT_TRUE(app) << "the program is not in the accessibility tree";
  Object bar = AwaitShowing(app.get(), "progress bar", "Loading progress");
  ASSERT_TRUE(bar) << "no loading progress";
  EXPECT_TRUE(PumpUntil([&] { return CurrentValue(bar.get()) > 0; }, std::chrono::seconds(5)))
      << CurrentValue(bar.get());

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
  // The close requests must change nothing: nothing to wait for.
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
