// The chat window's start-up: load steps and their order, marquee fields, the donation page,
// the resolution text, the single-instance rule and the window services it applies.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "forms/config.h"
#include "modules/DisableX.h"
#include "program.h"
#include "runtime/address.h"
#include "runtime/convert.h"

using testing::ElementsAre;
using testing_support::Program;
using velvetden::kTitleText;

namespace {

TEST(Startup, LoadStepsRunInOrderAndTheWindowIsShownLast) {
  Program program;
  program.face.SetAppPath("/opt/velvetden");
  ASSERT_TRUE(program.Start());
  // The journal is filtered to these prefixes. "find" and "msgbox" are in the filter yet absent
  // from the expected list, so without SetPrevInstance no search or box happens. The title is set
  // before load, the chat is blanked before the system menu changes, the donation page loads
  // after, and "show" comes last.
  EXPECT_THAT(
      program.Journal({"load", "navigate", "sysmenu", "title", "find", "msgbox", "show"}),
      ElementsAre("title VelvetDen", "load browser#1", "navigate browser#1.chat about:blank",
                  "sysmenu browser#1", "navigate browser#1.paypal /opt/velvetden/paypal.html",
                  "show browser#1"));
  EXPECT_TRUE(program.face.Window(program.Main()).shown);
  EXPECT_TRUE(program.face.MessageBoxes().empty());
  EXPECT_EQ(program.runtime.App().Title(), "VelvetDen");
}

TEST(Startup, SingleInstanceRuleRunsAfterBothPagesAndBeforeTheWindowShows) {
  Program program;
  // Once the instance rule starts, the application title is changed to "unwanted instance". Yet
  // the three searches still look for windows titled "VelvetDen", one class name after another.
  // The box follows the searches and precedes "show".
  program.face.SetPrevInstance(true);  // no application window carries our title: it returns
  ASSERT_TRUE(program.Start());
  EXPECT_THAT(
      program.Journal({"navigate", "title", "find", "msgbox", "show"}),
      ElementsAre("title VelvetDen", "navigate browser#1.chat about:blank",
                  "navigate browser#1.paypal /opt/velvetden/paypal.html", "title unwanted instance",
                  "find ThunderRTMain|VelvetDen", "find ThunderRT5Main|VelvetDen",
                  "find ThunderRT6Main|VelvetDen",
                  "msgbox unwanted instance|Multiple Instances Disabled.", "show browser#1"));
}

TEST(Startup, MarqueeIsTheTitleAndOneHundredFiftySpaces) {
  Program program;
  ASSERT_TRUE(program.Start());
  // Before any timer tick the caption is the bare title. The 150 spaces only appear from the first
  // turn on.
  const std::string title = kTitleText;
  EXPECT_EQ(program.user.Caption("browser"), title);
  // The first turn shows the marquee's text turned by one; no turn makes it longer or shorter.
  ASSERT_TRUE(program.Advance(500));
  // The marquee text is the title plus 150 spaces. One turn moves its last character, a space, to
  // the front, which leaves 149 trailing spaces.
  EXPECT_EQ(program.user.Caption("browser"), " " + title + std::string(149, ' '));
  for (int turn = 2; turn <= 4; ++turn) {
    ASSERT_TRUE(program.Advance(500));
    EXPECT_EQ(program.user.Caption("browser").size(), title.size() + 150) << "turn " << turn;
  }
}

TEST(Startup, DonationPageIsTheProgramFolderFollowedByThePageName) {
  struct Case {
    std::string appPath, requested, engineAddress;
  };
  // The request is the program folder, "/" and "paypal.html" joined as text. A folder of "/"
  // therefore yields "//paypal.html". ToEngineAddress then builds a file address, percent-encoding
  // the space (%20) and reducing the doubled slash.
  for (const Case& c : std::vector<Case>{
           {"/opt/velvetden", "/opt/velvetden/paypal.html", "file:///opt/velvetden/paypal.html"},
           {"/home/ann/My Chat", "/home/ann/My Chat/paypal.html",
            "file:///home/ann/My%20Chat/paypal.html"},
           {"/", "//paypal.html", "file:///paypal.html"},
       }) {
    Program program;
    program.face.SetAppPath(c.appPath);
    ASSERT_TRUE(program.Start());
    EXPECT_THAT(program.View(program.Main(), "paypal").Requests(), ElementsAre(c.requested));
    EXPECT_EQ(runtime::ToEngineAddress(c.requested), c.engineAddress);
  }
}

TEST(Startup, EngineAddressesKeepEverythingWithAScheme) {
  // Addresses that already carry a scheme, with a port, query, fragment or "mailto:" included,
  // pass through ToEngineAddress unchanged.
  for (const char* address : {"about:blank", "http://127.0.0.1:8765/", "https://x.example/a?b#c",
                              "mailto:ann@x.example"}) {
    EXPECT_EQ(runtime::ToEngineAddress(address), address);
  }
}

TEST(Startup, ResolutionTextIsPixelsAcrossByPixelsDown) {
  struct Case {
    runtime::ScreenMetrics screen;
    std::string text;
  };
  // The metrics are screen width and height in twips, then twips per pixel across and down. For
  // example, 15360/15 = 1024 and 11520/15 = 768. A fractional result such as 12010/15 = 800.6667
  // or 9007.5/15 = 600.5 is written as single-precision text.
  for (const Case& c : std::vector<Case>{
           {{15360, 11520, 15, 15}, "1024x768"},
           {{12000, 9000, 15, 15}, "800x600"},
           {{19200, 15360, 15, 15}, "1280x1024"},
           {{13824, 10368, 12, 12}, "1152x864"},  // 120 dots per inch
           {{12010, 9000, 15, 15}, "800.6667x600"},
           {{12000, 9007.5f, 15, 15}, "800x600.5"},
       }) {
    Program program;
    program.face.SetScreenMetrics(c.screen);
    program.Start();
    EXPECT_EQ(program.user.Text(program.Main(), "Text2"), c.text);
  }
}

TEST(Startup, SingleTextConversionKeepsSevenSignificantDigits) {
  EXPECT_EQ(runtime::CStr(800.0f), "800");
  EXPECT_EQ(runtime::CStr(0.0f), "0");
  EXPECT_EQ(runtime::CStr(-3.0f), "-3");
  EXPECT_EQ(runtime::CStr(1024.5f), "1024.5");
  // 2560/3 is 853.333…. Seven significant digits give "853.3333". The same rule writes 0.1f as
  // "0.1" rather than its longer binary expansion.
  EXPECT_EQ(runtime::CStr(2560.0f / 3.0f), "853.3333");
  EXPECT_EQ(runtime::CStr(0.1f), "0.1");
}

TEST(Startup, AScreenWithoutTwipsPerPixelIsARunTimeError) {
  Program program;
  // Zero twips per pixel across makes the width division fail during start-up.
  program.face.SetScreenMetrics({15360, 11520, 0, 15});
  // Start returns false. The run-time error box carries the application title, and the chat window
  // is never shown.
  EXPECT_FALSE(program.Start());
  ASSERT_EQ(program.face.MessageBoxes().size(), 1u);
  EXPECT_EQ(program.face.MessageBoxes()[0].text, "Run-time error '11':\n\nDivision by zero");
  EXPECT_EQ(program.face.MessageBoxes()[0].caption, "VelvetDen");
  EXPECT_FALSE(program.face.Window(program.Main()).shown);
}

// One turn of a marquee: its last character to the front.
std::string Turned(const std::string& text) {
  // For example, "abc" becomes "cab". The text must not be empty, because back() on an empty
  // string is undefined.
  return text.back() + text.substr(0, text.size() - 1);
}

TEST(Startup, ASecondChatWindowLoadsOnItsOwnControls) {
  Program program;
  program.face.SetScreen(1024, 768);
  ASSERT_TRUE(program.Start());
  runtime::Form& main = program.Main();
  program.user.ChooseFromPopup(main, "box", "VelvetDen");  // the splash goes: "Clone" is reachable
  // After 1200 ms the main marquee has turned at 500 and 1000 ms, so its next turn falls at 1500
  // ms.
  ASSERT_TRUE(program.Advance(1200));  // the main window's marquee and dots have moved on
  const std::string mainCaption = program.user.Caption("browser");
  const std::vector<std::string> mainRequests = program.View(main, "chat").Requests();
  // The screen size is changed before the click, so the second window's load reads 1280x1024 while
  // the main window keeps the 1024x768 it read earlier.
  program.face.SetScreen(1280, 1024);
  // Run returns true only if the program is still running after the click.
  ASSERT_TRUE(program.Run([&] { program.user.Click(main, "Command1"); }));
  ASSERT_EQ(program.user.Loaded("browser"), 2u);
  runtime::Form& second = program.user.Window("browser", 1);
  EXPECT_EQ(program.user.Text(second, "Text2"), "1280x1024");
  // The new window starts its own loading state: its first dot timer and both menu items are
  // enabled, and its chat is blanked. Meanwhile the main window's menu items stay disabled and its
  // chat requests are untouched.
  EXPECT_TRUE(program.user.Enabled(second, "Timer5"));
  EXPECT_TRUE(program.user.Enabled(second, "mnuDL"));
  EXPECT_TRUE(program.user.Enabled(second, "mnuUnload"));
  EXPECT_THAT(program.View(second, "chat").Requests(), ElementsAre("about:blank"));
  EXPECT_TRUE(program.face.Window(second).shown);

  // Loading the second window must not reset the main window's marquee or its shared caption.
  EXPECT_EQ(program.user.Caption("browser"), mainCaption);
  EXPECT_EQ(program.user.Text(main, "Text2"), "1024x768");
  EXPECT_FALSE(program.user.Enabled(main, "mnuDL"));
  EXPECT_FALSE(program.user.Enabled(main, "mnuUnload"));
  EXPECT_EQ(program.View(main, "chat").Requests(), mainRequests);

  // Each marquee turns on from its own text, and both show in the main window's caption: the
  // main window's at 1500 ms, the second window's, fresh, at 1700 ms.
  ASSERT_TRUE(program.Advance(300));
  EXPECT_EQ(program.user.Caption("browser"), Turned(mainCaption));
  ASSERT_TRUE(program.Advance(200));
  EXPECT_EQ(program.user.Caption("browser"), " " + std::string(kTitleText) + std::string(149, ' '));
}

TEST(WindowServices, ChatWindowLosesItsCloseItemAndButton) {
  Program program;
  ASSERT_TRUE(program.Start());
  // The close item is gone, which leaves the separator that stood before it as the last entry,
  // shown as an empty string.
  EXPECT_THAT(program.Main().SysMenu().items,
              ElementsAre("Restore", "Move", "Size", "Minimize", "Maximize", ""));
  EXPECT_FALSE(program.face.Window(program.Main()).closeButton);

  // A second removal takes whatever is last now: the separator.
  program.runtime.Dispatch([&] { modules::DisableX(program.Main()); });
  EXPECT_THAT(program.Main().SysMenu().items,
              ElementsAre("Restore", "Move", "Size", "Minimize", "Maximize"));
}

TEST(WindowServices, AWindowWithoutSystemMenuIsLeftAsItIs) {
  Program program;
  ASSERT_TRUE(program.Start());
  program.user.Click(program.Main(), "Command4");
  runtime::Form& about = program.user.Window("about");
  // The "about" window, opened by Command4, has no system menu. DisableX leaves its menu absent
  // and empty and raises no error box.
  program.runtime.Dispatch([&] { modules::DisableX(about); });
  EXPECT_FALSE(about.SysMenu().exists);
  EXPECT_TRUE(about.SysMenu().items.empty());
  EXPECT_TRUE(program.face.MessageBoxes().empty());
}

TEST(WindowServices, OnTopShowsTheWindowKeptAboveWithoutTakingTheFocus) {
  Program program;
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(program.Advance(5100));  // the end of the loading brings up the room picker
  const headless::WindowState& state = program.face.Window(program.user.Window("rooms"));
  EXPECT_TRUE(state.shown);
  // The room picker is shown above other windows, does not take the activation, and also lacks a
  // close button.
  EXPECT_TRUE(state.topmost);
  EXPECT_FALSE(state.activatedOnShow);
  EXPECT_TRUE(program.user.Shown("rooms"));
  EXPECT_FALSE(state.closeButton);
}

// Each case gives the class name under which a copy titled "VelvetDen" runs, whether that copy has
// a main window, and whether a box and the end of the program are expected.
struct SearchCase {
  const char* name;
  const char* foundClass;  // "" = no copy found
  // When the program is expected to end, Start returns false and the main window is never shown.
  bool hasMainWindow;
  bool messageShown;
  bool programEnds;
};

class SingleInstance : public testing::TestWithParam<SearchCase> {};

TEST_P(SingleInstance, SearchesThreeClassesInOrder) {
  const SearchCase& c = GetParam();
  Program program;
  program.face.SetPrevInstance(true);
  headless::PeerCopy* running = nullptr;
  // An empty foundClass adds no copy at all, which models a previous instance that cannot be
  // found.
  if (*c.foundClass != '\0')
    running = &program.face.AddPeer(c.foundClass, "VelvetDen", c.hasMainWindow);
  bool stillRunning = program.Start();
  EXPECT_EQ(stillRunning, !c.programEnds);
  EXPECT_EQ(program.runtime.App().Title(), "unwanted instance");
  if (c.messageShown) {
    ASSERT_EQ(program.face.MessageBoxes().size(), 1u);
    EXPECT_EQ(program.face.MessageBoxes()[0].caption, "unwanted instance");
    EXPECT_EQ(program.face.MessageBoxes()[0].text, "Multiple Instances Disabled.");
  } else {
    EXPECT_TRUE(program.face.MessageBoxes().empty());
  }
  if (running != nullptr) {
    // A found copy is restored and brought to the foreground once, and only when the program ends
    // and that copy has a main window; otherwise both counts stay zero. Per the table,
    // ThunderRTMain and ThunderRT5Main end without a box; ThunderRT6Main shows the box and still
    // ends; other class names or none show the box and carry on.
    int broughtForward = c.programEnds && c.hasMainWindow ? 1 : 0;
    EXPECT_EQ(running->restores, broughtForward);
    EXPECT_EQ(running->foregrounds, broughtForward);
  }
  EXPECT_EQ(program.face.Window(program.Main()).shown, !c.programEnds);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SingleInstance,
    testing::Values(SearchCase{"FirstGeneration", "ThunderRTMain", true, false, true},
                    SearchCase{"SecondGeneration", "ThunderRT5Main", true, false, true},
                    SearchCase{"CurrentGeneration", "ThunderRT6Main", true, true, true},
                    SearchCase{"NoMainWindow", "ThunderRT6Main", false, true, true},
                    SearchCase{"OtherClass", "SomeOtherClass", true, true, false},
                    SearchCase{"NoneRunning", "", true, true, false}),
    [](const testing::TestParamInfo<SearchCase>& param) { return param.param.name; });

TEST(SingleInstanceLater, BoxesOfACopyThatWentOnCarryTheNewTitle) {
  Program program;
  program.face.SetPrevInstance(true);
  // Start succeeds after the first "Multiple Instances Disabled." box, because no copy is
  // registered.
  ASSERT_TRUE(program.Start());
  program.user.ChooseFromPopup(program.Main(), "box", "VelvetDen");  // "Clone" is reachable
  program.face.SetScreen(800, 600);
  // Every chat window's load applies the rule again, since PrevInstance keeps its value.
  EXPECT_FALSE(program.Run([&] {
    program.user.Click(program.Main(), "Command1");
    program.face.Advance(runtime::Millis(10));
  }));
  // The three boxes are: the first load's instance box, the clone's instance box, and a resolution
  // warning for the 800x600 screen. All boxes after the title change carry "unwanted instance" as
  // their caption.
  ASSERT_EQ(program.face.MessageBoxes().size(), 3u);
  EXPECT_EQ(program.face.MessageBoxes()[1].caption, "unwanted instance");
  EXPECT_EQ(program.face.MessageBoxes()[2].caption, "unwanted instance");
  EXPECT_EQ(program.face.MessageBoxes()[2].text.substr(0, 20), "Your Resolution Is T");
}

}  // namespace
