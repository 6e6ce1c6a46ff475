// The chat window's behaviour as a user meets it, against the loopback site: the popup menu of
// the splash panel, the navigation guard's warning for pages that lead off the site, the title
// marquee in the window manager's title bar, and "Exit", which ends the program.
#include <gtest/gtest.h>
#include <signal.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app_support.h"
#include "box_watch.h"
#include "desktop/desktop_face.h"
#include "desktop_support.h"
#include "forms/config.h"
#include "forms/project.h"
#include "web_support.h"

namespace {

using namespace desktop_test;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Opens the main window's popup menu with a right click at a point of its client area, and
// chooses the item that many Down keys away with Return.
void ChooseFromPopup(unsigned long main, Started& program, int atX, int atY, int downs) {
  std::istringstream info(WindowInfo(main));
  int x = -1;
  int y = -1;
  for (std::string line; std::getline(info, line);) {
    std::sscanf(line.c_str(), " Absolute upper-left X: %d", &x);
    std::sscanf(line.c_str(), " Absolute upper-left Y: %d", &y);
  }
  ASSERT_GE(x, 0);
  ASSERT_TRUE(program.Running());
  // The keys go to the popup menu only once it is up: a right click that comes while the window
  // is still settling opens none, so it is given again until the menu's window is on the screen.
  auto shown = [&] {
    return Command({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(program.Pid())});
  };
  const std::string before = shown();
  bool menu = false;
  for (int attempt = 0; attempt < 5 && !menu; ++attempt) {
    ClickAt(x + atX, y + atY, 3);
    menu = PumpUntil([&] { return shown() != before; }, milliseconds(1000));
  }
  ASSERT_TRUE(program.Running());
  EXPECT_TRUE(menu) << "the popup menu did not come up";
  std::vector<std::string> keys = {"xdotool", "key", "--delay", "80"};
  for (int i = 0; i < downs; ++i) keys.push_back("Down");
  keys.push_back("Return");
  Command(keys);
}

// Where the popup menu opens: the splash panel, and the side panel once the splash has gone.
constexpr int kSplashX = 300, kSplashY = 420;
constexpr int kSidePanelX = 906, kSidePanelY = 10;
// VelvetDen, Gameroom, Westside Chat, Exit: the greyed items and separators are passed over.
constexpr int kHomeItem = 1, kExitItem = 4;

void ChooseExit(unsigned long main, Started& program) {
  ChooseFromPopup(main, program, kSplashX, kSplashY, kExitItem);
}

// The real program against the loopback site, and its chat window once it is up (0: none came).
struct ProgramOnSite {
  explicit ProgramOnSite(const std::string& name, const std::vector<std::string>& siteOptions = {})
      : site(siteOptions),
        errors(OutputDir() + "/behaviour-" + name + ".stderr"),
        program(ProgramPath(), {}, errors),
        main(WaitForChatWindow(seconds(20))) {}
  Site site;
  std::string errors;
  Started program;
  unsigned long main;
};

// The real program, out-of-process; first, while no copy of the program runs in this process.
TEST(BehaviourProgram, ExitFromThePopupMenuEndsTheProgramWithStatusZero) {
  ProgramOnSite run("exit");
  ASSERT_NE(run.main, 0u) << "no 1073x601 window of the program appeared";
  Pump(milliseconds(1000));
  ChooseExit(run.main, run.program);
  EXPECT_EQ(run.program.Wait(seconds(10)), 0);
  std::string log = ReadFile(run.errors);
  EXPECT_EQ(log.find("-CRITICAL"), std::string::npos) << log;
}

// A home page that leaves the site at once would hold the user in the guard's warnings, each sent
// home to leave again: after a few the guard shows the client's own page instead, and the popup
// menu's "Exit" is within reach.
TEST(BehaviourProgram, AHomePageThatLeavesAtOnceCannotHoldTheUserInWarnings) {
  ProgramOnSite run("home-leaves", {"--home-leaves"});
  ASSERT_NE(run.main, 0u) << "no 1073x601 window of the program appeared";
  Site& site = run.site;
  Started& program = run.program;
  const unsigned long main = run.main;
  Pump(milliseconds(1000));
  ChooseFromPopup(main, program, kSplashX, kSplashY, kHomeItem);
  ASSERT_TRUE(site.WaitFor("GET /")) << "the home page was not asked for";
  // Every warning is answered as it comes, until none has come for a while.
  int warnings = 0;
  gint64 lastWarning = g_get_monotonic_time();
  const gint64 end = lastWarning + 60 * G_TIME_SPAN_SECOND;
  while (g_get_monotonic_time() - lastWarning < 4 * G_TIME_SPAN_SECOND &&
         g_get_monotonic_time() < end && warnings < 10) {
    std::vector<unsigned long> boxes = Boxes(velvetden::kAppTitle);
    if (boxes.empty()) {
      Pump(milliseconds(50));
      continue;
    }
    ++warnings;
    // OK is pressed again while the box stands: the window manager may give it the focus late.
    ASSERT_TRUE(PumpUntil([&] {
      std::vector<unsigned long> now = Boxes(velvetden::kAppTitle);
      if (std::find(now.begin(), now.end(), boxes.front()) == now.end()) return true;
      PressOk(boxes.front());
      return false;
    })) << "a warning did not go";
    lastWarning = g_get_monotonic_time();
  }
  EXPECT_EQ(warnings, 3) << "the warnings did not stop after three";
  // The menu's choice and two returns home; the third warning sent the view nowhere.
  EXPECT_EQ(site.Count("GET /"), 3);
  ChooseFromPopup(main, program, kSidePanelX, kSidePanelY, kExitItem);
  EXPECT_EQ(program.Wait(seconds(10)), 0) << "Exit did not end the program";
}

// A web process that does not answer (stopped) when the user chooses "Exit": the program still
// ends, and whatever of its processes did not go by themselves are ended for good.
TEST(BehaviourProgram, ExitLeavesNoProcessBehindAlsoWithItsWebProcessStopped) {
  ProgramOnSite run("exit-stopped");
  ASSERT_NE(run.main, 0u) << "no 1073x601 window of the program appeared";
  Started& program = run.program;
  const unsigned long main = run.main;
  std::vector<pid_t> web;
  ASSERT_TRUE(PumpUntil(
      [&] {
        web = EngineProcesses(program.Pid(), kWebProcess);
        return !web.empty();
      },
      seconds(10)))
      << "no web process";
  std::vector<pid_t> tree = Descendants(program.Pid());
  for (pid_t pid : web) kill(pid, SIGSTOP);
  ChooseExit(main, program);
  EXPECT_EQ(program.Wait(seconds(10)), 0);
  auto left = [&] {
    std::vector<pid_t> alive;
    for (pid_t pid : tree) {
      if (Alive(pid)) alive.push_back(pid);
    }
    return alive;
  };
  EXPECT_TRUE(PumpUntil([&] { return left().empty(); }, seconds(5)))
      << left().size() << " of the program's " << tree.size() << " processes outlived it";
  for (pid_t pid : left()) kill(pid, SIGKILL);
}

// The program in this process: the real main window on the desktop face, against the site.
class Behaviour : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    site_ = new Site;
    runtime_ = new runtime::Runtime(TheFace().Faces(), "VelvetDen");
    runtime_->Start(velvetden::MakeProject().startup);
  }
  static void TearDownTestSuite() {
    delete runtime_;
    delete site_;
  }

  desktop::DesktopFace& face = TheFace();
  // The main window, found by its class, and its controls by name.
  runtime::Form& browser = *runtime_->Loaded("browser").front();
  runtime::WebBrowser& chat = browser.Get<runtime::WebBrowser>("chat");
  runtime::Frame& box = browser.Get<runtime::Frame>("box");
  runtime::TextBox& okay = browser.Get<runtime::TextBox>("okay");
  const Site& site = *site_;

  GtkWidget* Top() { return face.WindowWidget(browser); }
  GtkWidget* Client() { return gtk_bin_get_child(GTK_BIN(Top())); }
  WebKitWebView* ChatView() { return WEBKIT_WEB_VIEW(face.InnerWidget(chat)); }
  bool Loaded() { return browser.Get<runtime::Label>("Label12").Caption() == "Loaded"; }
  bool ShowsHome() {
    return chat.LocationURL() == velvetden::site::Home() && !webkit_web_view_is_loading(ChatView());
  }

  static Site* site_;
  static runtime::Runtime* runtime_;
};

Site* Behaviour::site_ = nullptr;
runtime::Runtime* Behaviour::runtime_ = nullptr;

// The site's page background, a dark violet, where the splash panel lay.
bool PageBackground(runtime::Color c) {
  return runtime::Blue(c) > runtime::Green(c) + 8 && runtime::Red(c) > runtime::Green(c) &&
         std::max({runtime::Red(c), runtime::Green(c), runtime::Blue(c)}) < 0x70;
}

TEST_F(Behaviour, RightClickOnTheSplashOpensTheMenuAndWestsideUncoversTheChatView) {
  ASSERT_TRUE(WaitShown(Top()));
  ASSERT_TRUE(PumpUntil([&] { return Loaded(); }, seconds(20))) << "the loading sequence ended";
  Pump(milliseconds(300));
  // A point of the client area where the splash panel is black, left of its picture and away
  // from the room picker.
  const int px = 20;
  const int py = 300;
  Command({"import", "-window", "root", OutputDir() + "/behaviour-splash.png"});
  runtime::Color splash = Snapshot(Client()).At(px, py);
  ASSERT_TRUE(Near(splash, runtime::colors::kBlack, 8)) << std::hex << splash;

  // The menu runs in a loop of its own: look at it, and choose from it, from within that loop.
  struct Chooser {
    std::vector<std::string> labels;
    bool clicked = false;
  } chooser;
  guint choose = g_timeout_add(
      50,
      [](gpointer data) -> gboolean {
        auto* c = static_cast<Chooser*>(data);
        std::vector<GtkWidget*> items = OpenMenuItems();
        if (items.empty() || c->clicked) return G_SOURCE_CONTINUE;
        for (GtkWidget* item : items) c->labels.push_back(ItemText(item));
        for (GtkWidget* item : items) {
          if (ItemText(item) != "Westside Chat") continue;
          ClickMiddleOf(item);
          c->clicked = true;
        }
        return G_SOURCE_CONTINUE;
      },
      &chooser);
  GdkRectangle client = ScreenRect(Client());
  ClickAt(client.x + px, client.y + py, 3);
  ASSERT_TRUE(PumpUntil([&] { return chooser.clicked; }, seconds(5))) << "no menu came up";
  g_source_remove(choose);
  EXPECT_EQ(chooser.labels,
            (std::vector<std::string>{"VelvetDen", "(Dual Login)", "Gameroom", "Westside Chat", "-",
                                      "(Unload Single Chat)", "-", "Exit"}));

  EXPECT_TRUE(site.WaitFor("GET /westside/"));
  const std::string westside = velvetden::site::Westside();
  EXPECT_TRUE(PumpUntil(
      [&] { return chat.LocationURL() == westside && !webkit_web_view_is_loading(ChatView()); }));
  EXPECT_FALSE(box.Visible());
  EXPECT_FALSE(gtk_widget_get_visible(face.ControlWidget(box)));
  Pump(milliseconds(500));
  Snapshot shot(Client());
  EXPECT_TRUE(PageBackground(shot.At(px, py))) << std::hex << shot.At(px, py);
  EXPECT_EQ(okay.Text(), "OK") << "the guard lets the site's own rooms be";
  Command({"import", "-window", "root", OutputDir() + "/behaviour-westside.png"});
}

TEST_F(Behaviour, APageThatLeadsOffTheSiteRaisesOneWarningAndTheViewGoesHome) {
  struct Case {
    const char* name;
    const char* path;
    const char* request;
  };
  for (const Case& c : {Case{"server redirect", "/redirect-away", "GET /redirect-away"},
                        Case{"script navigation", "/script-away.html", "GET /script-away.html"}}) {
    SCOPED_TRACE(c.name);
    BoxWatch boxes;
    int homes = site.Count("GET /");
    chat.Navigate(velvetden::SiteBase() + c.path);  // as a link in the page would
    EXPECT_TRUE(site.WaitFor(c.request));
    ASSERT_TRUE(PumpUntil([&] { return !boxes.seen.empty(); }, seconds(10))) << "no warning";
    EXPECT_EQ(boxes.seen.front().title, "VelvetDen");
    EXPECT_EQ(boxes.seen.front().text, kGuardWarning);
    EXPECT_TRUE(PumpUntil([&] { return site.Count("GET /") > homes; })) << "the view was sent home";
    EXPECT_TRUE(PumpUntil([&] { return ShowsHome(); }));
    // The guard judges again within half a second; long enough for a second warning to show.
    Pump(milliseconds(1500));
    EXPECT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(okay.Text(), "OK");
    EXPECT_EQ(chat.LocationURL(), velvetden::site::Home());
  }
}

// xprop's value of a text property: what lies between the outer quotes.
std::string Quoted(const std::string& out) {
  auto first = out.find('"');
  auto last = out.rfind('"');
  return first == std::string::npos || last <= first ? "" : out.substr(first + 1, last - first - 1);
}

TEST_F(Behaviour, TheTitleBarTurnsRightByOneCharacterEveryHalfSecond) {
  ASSERT_TRUE(WaitShown(Top()));
  const std::string title = std::string(velvetden::kTitleText) + std::string(150, ' ');
  unsigned long xid = XidOf(Top());
  struct Sample {
    gint64 at;
    std::string text;
  };
  std::vector<Sample> changes;
  gint64 end = g_get_monotonic_time() + 2200 * 1000;
  while (g_get_monotonic_time() < end) {
    std::string text = Quoted(Xprop(xid, "_NET_WM_NAME"));
    if (changes.empty() || text != changes.back().text) {
      changes.push_back({g_get_monotonic_time(), text});
    }
    Pump(milliseconds(25));
  }
  ASSERT_FALSE(changes.empty());
  EXPECT_NE((title + title).find(changes.front().text), std::string::npos)
      << "a turn of the title text: \"" << changes.front().text << "\"";
  EXPECT_EQ(changes.front().text.size(), title.size());
  // Four turns in two seconds, give or take one at the ends of the span.
  EXPECT_GE(changes.size(), 4u);
  EXPECT_LE(changes.size(), 6u);
  for (std::size_t i = 1; i < changes.size(); ++i) {
    const std::string& before = changes[i - 1].text;
    std::string turned = before.empty() ? "" : before.back() + before.substr(0, before.size() - 1);
    EXPECT_EQ(changes[i].text, turned) << "change " << i;
    if (i >= 2) {  // the first change comes whenever the span began
      double gap = static_cast<double>(changes[i].at - changes[i - 1].at) / 1000.0;
      EXPECT_NEAR(gap, 500.0, 120.0) << "change " << i;
    }
  }
  EXPECT_EQ(Quoted(Xprop(xid, "WM_NAME")), Quoted(Xprop(xid, "_NET_WM_NAME")));
}

}  // namespace
