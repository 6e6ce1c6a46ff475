// The real program as assistive technology and a keyboard-only user meet it: the accessibility
// tree read over AT-SPI, and the way from the room picker to a contact and the popup menu with
// the keyboard alone, against the loopback site and a browser that a fixture desktop names.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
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

// Calls `visit` with every object inside the web view of a name (its page's paragraphs, list
// items, inputs, ...), with its role and its text (empty without one).
void InView(
    AtspiAccessible* app, const std::string& view,
    const std::function<void(AtspiAccessible*, const std::string&, const std::string&)>& visit) {
  std::function<void(AtspiAccessible*, bool, int)> walk = [&](AtspiAccessible* object, bool inside,
                                                              int depth) {
    int count = atspi_accessible_get_child_count(object, nullptr);
    for (int i = 0; i < count && depth < 40; ++i) {
      Object child(atspi_accessible_get_child_at_index(object, i, nullptr));
      if (!child) continue;
      const bool in = inside || Text(atspi_accessible_get_name(child.get(), nullptr)) == view;
      if (in) {
        std::string shown;
        if (AtspiText* text = atspi_accessible_get_text_iface(child.get())) {
          shown = Text(atspi_text_get_text(text, 0, -1, nullptr));
          g_object_unref(text);
        }
        visit(child.get(), Text(atspi_accessible_get_role_name(child.get(), nullptr)), shown);
      }
      walk(child.get(), in, depth + 1);
    }
  };
  walk(app, false, 0);
}

std::vector<std::string> ViewTexts(AtspiAccessible* app, const std::string& view) {
  std::vector<std::string> texts;
  InView(app, view, [&](AtspiAccessible*, const std::string&, const std::string& text) {
    if (!text.empty()) texts.push_back(text);
  });
  return texts;
}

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

// A line said in the room reaches the page the chat view shows, over the room's live stream.
TEST_F(Access, ALineSaidInTheRoomShowsInTheChatView) {
  Object app = Application(program_->Pid(), seconds(20));
  ASSERT_TRUE(app);
  // The room last chosen by the tests before; alone, this test chooses Westside itself.
  std::string room;
  for (const std::string& line : site_->Requests()) {
    if (line == "GET /westside/" || line == "GET /gameroom/")
      room = line.substr(5, line.size() - 6);
  }
  if (room.empty()) {
    ASSERT_NE(picker_, 0UL) << "no room picker";
    ASSERT_TRUE(PumpUntil([] { return ActiveWindow() == picker_; }, seconds(5)));
    PressKeys("Tab End Return");
    ASSERT_TRUE(site_->WaitFor("GET /westside/", seconds(10))) << "no room was chosen";
    room = "westside";
  }
  // Said before the page listens, the line still comes with the room's last lines.
  ASSERT_TRUE(site_->WaitFor("GET /chat/" + room + "/events?after=0", seconds(10)))
      << "the room's page does not listen";

  const std::string said = "Anyone for cocoa? " + std::to_string(getpid());
  httplib::Client site("127.0.0.1", SitePort());
  httplib::Params form{{"name", "Marigold"}, {"text", said}};
  auto answer = site.Post("/chat/" + room + "/lines", form);
  ASSERT_TRUE(answer) << httplib::to_string(answer.error());
  ASSERT_EQ(answer->status, 204) << answer->body;

  std::vector<std::string> texts;
  auto shows = [&](const std::string& line) {
    return PumpUntil(
        [&] {
          texts = ViewTexts(app.get(), "Chat");
          return std::find(texts.begin(), texts.end(), line) != texts.end();
        },
        seconds(10));
  };
  EXPECT_TRUE(shows(said)) << "the chat view does not show the line; it shows "
                           << ::testing::PrintToString(texts);

  // A line typed into the page's input (a real click and real keys) goes to the room, and comes
  // back to the page.
  Object input;
  InView(app.get(), "Chat",
         [&](AtspiAccessible* object, const std::string& role, const std::string&) {
           if (!input && role == "entry" &&
               Text(atspi_accessible_get_name(object, nullptr)) == "Message")
             input.reset(static_cast<AtspiAccessible*>(g_object_ref(object)));
         });
  ASSERT_TRUE(input) << "no message input in the page";
  AtspiComponent* component = atspi_accessible_get_component_iface(input.get());
  ASSERT_NE(component, nullptr);
  AtspiRect* where = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr);
  g_object_unref(component);
  ASSERT_NE(where, nullptr);
  const int x = where->x + where->width / 2, y = where->y + where->height / 2;
  g_free(where);
  const std::string post = "POST /chat/" + room + "/lines";
  const int posts = site_->Count(post);
  const std::string typed = "Deal me in " + std::to_string(getpid());
  ClickAt(x, y);
  ASSERT_TRUE(PumpUntil([] { return ActiveWindow() == main_; }, seconds(5)));
  Command({"xdotool", "type", "--delay", "40", typed});
  PressKeys("Return");
  EXPECT_TRUE(PumpUntil([&] { return site_->Count(post) > posts; }, seconds(10)))
      << "nothing was sent";
  EXPECT_TRUE(shows(typed)) << "the sent line does not show; the view shows "
                            << ::testing::PrintToString(texts);
  EXPECT_TRUE(program_->Running());
}

}  // namespace
