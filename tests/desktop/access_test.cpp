// The real program as assistive technology and a keyboard-only user meet it: the accessibility
// tree read over AT-SPI, and the way from the room picker to a contact and the popup menu with
// the keyboard alone, against the loopback site and a browser that a fixture desktop names.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "access_support.h"
#include "app_support.h"
#include "desktop_support.h"
#include "fixture_desktop.h"
#include "forms/config.h"

namespace {

using namespace desktop_test;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The real program with the accessibility bridge on, its room picker up; one for the suite.
class Access : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    JoinAccessibilityBus();
    site_ = new Site;
    // A desktop whose default web browser records how it was started.
    desktop_ = new FixtureDesktop;
    browser_ = desktop_->AddRecorder(desktop_->Root() + "/bin/browser");
    desktop_->AddDesktopFile(desktop_->DataDir(), "fixture.desktop", browser_ + " %u");
    desktop_->SetDefault("fixture.desktop");
    program_ =
        new Started(ProgramPath(), {}, OutputDir() + "/access.stderr",
                    {"XDG_CONFIG_HOME=" + desktop_->ConfigHome(),
                     "XDG_DATA_DIRS=" + desktop_->DataDir() + ":/usr/local/share:/usr/share"});
    main_ = WaitForChatWindow(seconds(20));
    PumpUntil([] { return (picker_ = Picker()) != 0; }, seconds(15));
  }
  static void TearDownTestSuite() {
    delete program_;
    delete desktop_;
    delete site_;
  }

  static Site* site_;
  static FixtureDesktop* desktop_;
  static std::string browser_;
  static Started* program_;
  static unsigned long main_;
  static unsigned long picker_;
};

Site* Access::site_ = nullptr;
FixtureDesktop* Access::desktop_ = nullptr;
std::string Access::browser_;
Started* Access::program_ = nullptr;
unsigned long Access::main_ = 0;
unsigned long Access::picker_ = 0;

TEST_F(Access, EveryControlHasANameAndTheSidePanelContactsAndRoomsAreFoundByIt) {
  ASSERT_NE(main_, 0UL) << "no chat window";
  ASSERT_NE(picker_, 0UL) << "no room picker";
  Object app = Application(program_->Pid(), seconds(20));
  ASSERT_TRUE(app) << "the program is not in the accessibility tree";
  Tree tree(app.get());

  struct Case {
    const char* role;
    const char* name;
    bool focusable;  // now, while the splash covers the side panel and the picker is up
  };
  const std::vector<Case> cases = {
      {"push button", "About", true},
      {"push button", "Clone", false},
      {"push button", "Internet Properties", false},
      {"push button", "Radio Den Live!", false},
      {"link", "Marlow", false},
      {"link", "BramblePop", false},
      {"link", "Wick", false},
      {"link", "Ona", false},
      {"link", "Quill/Tarn-Vo", false},
      {"link", "XJ", false},
      {"link", "Go Now!", false},
      {"combo box", "KX7 fan site", false},
      {"text", "Chat address", false},
      {"text", "Screen resolution", false},
      {"text", "Chat address check", false},
      {"progress bar", "Loading progress", false},
      {"panel", "Side panel", false},
      {"text", "Room", true},
      {"table", "Room list", true},
      {"table cell", "Velvet Den", true},
      {"table cell", "Dual Login", true},
      {"table cell", "Gameroom", true},
      {"table cell", "Westside Chat", true},
  };
  for (const Case& c : cases) {
    AtspiAccessible* object = tree.Find(c.role, c.name);
    ASSERT_NE(object, nullptr) << "no " << c.role << " \"" << c.name << "\"";
    EXPECT_EQ(HasState(object, ATSPI_STATE_FOCUSABLE), c.focusable) << c.name;
  }
  // The web views, by the names of what they show.
  for (const char* view : {"Chat", "Donation page"}) {
    EXPECT_TRUE(std::any_of(tree.Nodes().begin(), tree.Nodes().end(), [&](const Node& node) {
      return node.name == view;
    })) << view;
  }

  // Whatever a user meets has a name; only the boxes that place the widgets, the views' inner
  // parts (a page is named by its title), the list's hidden header, the scroll bars and the
  // chooser's menu go without.
  const std::vector<std::string> unnamed = {"filler",     "scroll pane", "table column header",
                                            "scroll bar", "menu",        "document web"};
  for (const Node& node : tree.Nodes()) {
    if (std::find(unnamed.begin(), unnamed.end(), node.role) != unnamed.end()) continue;
    EXPECT_FALSE(node.name.empty()) << "a " << node.role << " without a name in " << node.window;
  }
}

TEST_F(Access, TheKeyboardAloneChoosesARoomReachesAContactAndOpensThePopup) {
  ASSERT_NE(picker_, 0UL) << "no room picker";
  Object app = Application(program_->Pid(), seconds(20));
  ASSERT_TRUE(app);
  // The picker comes up with the focus, in its edit field: Tab to the list, the cursor to the
  // last entry (the arrow keys would choose each entry they pass), Enter.
  ASSERT_TRUE(PumpUntil([] { return ActiveWindow() == picker_; }, seconds(5)))
      << "the picker has not the focus";
  PressKeys("Tab End Return");
  EXPECT_TRUE(site_->WaitFor("GET /westside/", seconds(10))) << "no room was chosen";
  ASSERT_TRUE(PumpUntil([] { return Picker() == 0 && ActiveWindow() == main_; }, seconds(5)))
      << "the main window has not the focus";

  // Tab on, through the chat view and the donation page, to the first contact.
  Tree tree(app.get());
  AtspiAccessible* marlow = tree.Find("link", "Marlow");
  ASSERT_NE(marlow, nullptr);
  int tabs = 0;
  while (!HasState(marlow, ATSPI_STATE_FOCUSED) && tabs < 40) {
    PressKeys("Tab");
    ++tabs;
  }
  ASSERT_TRUE(HasState(marlow, ATSPI_STATE_FOCUSED)) << "Tab never reached the contact";
  PressKeys("Return");
  EXPECT_TRUE(PumpUntil([] { return desktop_->Recorded().size() >= 2; }, seconds(5)));
  EXPECT_EQ(desktop_->Recorded(),
            (std::vector<std::string>{browser_, velvetden::contacts::kSenior1}));

  // Shift+F10 on the contact: the popup menu of its frame, whose items the arrow keys reach.
  PressKeys("shift+F10");
  ASSERT_TRUE(PumpUntil(
      [&] {
        Tree now(app.get());
        return std::any_of(now.Nodes().begin(), now.Nodes().end(), [](const Node& node) {
          return node.role == "menu item" && node.name == "Gameroom" &&
                 HasState(node.object, ATSPI_STATE_SHOWING);
        });
      },
      seconds(5)))
      << "no popup menu";
  // VelvetDen, then Gameroom: the greyed Dual Login is passed over.
  PressKeys("Down Down Return");
  EXPECT_TRUE(site_->WaitFor("GET /gameroom/", seconds(10))) << "the menu's choice did not act";
  EXPECT_TRUE(program_->Running());
}

}  // namespace
