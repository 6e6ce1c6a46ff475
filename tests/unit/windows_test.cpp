// The room picker, the about box and further chat windows ("Clone").
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "forms/config.h"
#include "program.h"

using testing::ElementsAre;
using testing_support::Program;
namespace site = velvetden::site;

namespace {

// The picker counts as shown only when window index 0 of class "rooms" is shown.
bool PickerShown(Program& p) {
  return p.user.Shown("rooms");
}

// A program whose main window has loaded and uncovered its chat, so the side panel is reachable.
void StartAndEnter(Program& program) {
  // An ASSERT failing here returns only from this helper, so the calling test goes on running
  // after a fatal failure. The 5100 ms advance lets the main window's loading bring up the picker,
  // so the first entry can be selected.
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(program.Advance(5100));
  program.user.Select(program.Picker(), "ComboBox1", "Velvet Den");
  // "box" covers the chat; choosing the first entry is expected to uncover it.
  ASSERT_FALSE(program.user.Seen(program.Main(), "box"));
}

// Clicks "Clone" in a chat window; returns the window it opens.
runtime::Form& Clone(Program& program, runtime::Form& from) {
  program.user.Click(from, "Command1");
  // The window just opened is taken to be the last of its class, at index Loaded - 1.
  return program.user.Window("browser", program.user.Loaded("browser") - 1);
}

// --- Room picker

TEST(Rooms, EachEntryActsOnTheMainWindow) {
  // An empty address marks the entry that navigates nowhere. pickerHidden says whether the picker
  // is expected to hide after the choice.
  struct Case {
    std::string entry;
    std::string address;  // "" = no navigation
    bool pickerHidden;
  };
  for (const Case& c : std::vector<Case>{{"Velvet Den", site::Home(), true},
                                         {"Dual Login", "", false},
                                         {"Gameroom", site::GameroomLink(), true},
                                         {"Westside Chat", site::Westside(), true}}) {
    // A fresh Program for each case keeps one entry's requests and message boxes out of the next
    // entry's checks.
    Program program;
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Advance(5100));
    runtime::Form& rooms = program.Picker();
    ASSERT_TRUE(PickerShown(program));
    program.user.Select(rooms, "ComboBox1", c.entry);
    auto& requests = program.View(program.Main(), "chat").Requests();
    // For the entry with no address, the only request stays the initial blank page, exactly one
    // message box appears, and the cover stays seen. Every other entry is expected to end on its
    // address with the chat uncovered and no message box.
    if (c.address.empty()) {
      EXPECT_THAT(requests, ElementsAre("about:blank"));
      ASSERT_EQ(program.face.MessageBoxes().size(), 1u);
      EXPECT_EQ(program.face.MessageBoxes()[0].text,
                "Dual Login Has Been Disabled Until Further Notice.");
      EXPECT_TRUE(program.user.Seen(program.Main(), "box"));
    } else {
      EXPECT_EQ(requests.back(), c.address);
      EXPECT_FALSE(program.user.Seen(program.Main(), "box"));
      EXPECT_TRUE(program.face.MessageBoxes().empty());
    }
    EXPECT_EQ(PickerShown(program), !c.pickerHidden) << c.entry;
    // Whichever entry is chosen, the picker stays topmost and has no close button.
    EXPECT_TRUE(program.face.Window(rooms).topmost);
    EXPECT_FALSE(program.face.Window(rooms).closeButton);
  }
}

TEST(Rooms, TypingIntoTheFieldTriggersNothingAndTheChoiceSurvivesHideAndShow) {
  Program program;
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(program.Advance(5100));
  runtime::Form& rooms = program.Picker();
  // Type only sets the edit text without selecting, so no navigation follows and the picker stays
  // up.
  program.user.Type(rooms, "ComboBox1", "Gameroom");
  EXPECT_THAT(program.View(program.Main(), "chat").Requests(), ElementsAre("about:blank"));
  EXPECT_TRUE(PickerShown(program));

  program.user.Select(rooms, "ComboBox1", "Westside Chat");
  EXPECT_FALSE(PickerShown(program));
  // A second chat window's loading brings the picker up again.
  Clone(program, program.Main());
  ASSERT_TRUE(program.Advance(5100));
  EXPECT_TRUE(PickerShown(program));
  EXPECT_EQ(program.user.SelectedIndex(rooms, "ComboBox1"), 3);
  EXPECT_EQ(program.user.SelectedText(rooms, "ComboBox1"), "Westside Chat");
  EXPECT_EQ(program.user.Text(rooms, "ComboBox1"), "Westside Chat");
  EXPECT_EQ(program.Journal({"load rooms"}).size(), 1u) << "the picker is loaded only once";
}

TEST(Rooms, APickerBroughtUpByASecondWindowStillActsOnTheMainWindow) {
  Program program;
  StartAndEnter(program);
  runtime::Form& second = Clone(program, program.Main());
  // 5500 ms safely passes the 5100 ms at which the second window's loading shows the picker.
  ASSERT_TRUE(program.Advance(5500));  // the second window's loading has shown the picker
  ASSERT_TRUE(PickerShown(program));
  program.user.Select(program.Picker(), "ComboBox1", "Gameroom");
  // The choice navigates the main window even though the second window brought the picker up. The
  // second window stays on its blank page, still covered.
  EXPECT_EQ(program.View(program.Main(), "chat").Requests().back(), site::GameroomLink());
  EXPECT_THAT(program.View(second, "chat").Requests(), ElementsAre("about:blank"));
  EXPECT_TRUE(program.user.Seen(second, "box"));
}

// --- About box

TEST(About, ClosesThreeSecondsAfterItsLoadWhateverTheUserDoes) {
  // The first "About" click loads the box. The second click, 1500 ms later, shows it again without
  // restarting the count. 1500 + 1499 = 2999 ms after the load it is still loaded; one more
  // millisecond reaches 3000 and unloads it.
  Program program;
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(program.Advance(1000));
  program.user.Click(program.Main(), "Command4");
  runtime::Form& about = program.user.Window("about");
  EXPECT_TRUE(program.face.Window(about).shown);
  EXPECT_TRUE(program.face.Window(about).topmost);
  EXPECT_FALSE(program.face.Window(about).activatedOnShow);
  ASSERT_TRUE(program.Advance(1500));
  program.user.Click(program.Main(), "Command4");  // shown again: the count goes on
  ASSERT_TRUE(program.Advance(1499));
  EXPECT_EQ(program.user.Loaded("about"), 1u);
  ASSERT_TRUE(program.Advance(1));
  EXPECT_EQ(program.user.Loaded("about"), 0u);
  EXPECT_FALSE(program.user.Shown("about"));

  // The next "About" loads it afresh, for another three seconds.
  program.user.Click(program.Main(), "Command4");
  EXPECT_EQ(program.user.Loaded("about"), 1u);
  EXPECT_TRUE(program.user.Shown("about"));
  EXPECT_EQ(program.Journal({"load about"}).size(), 2u);
  ASSERT_TRUE(program.Advance(3000));
  EXPECT_EQ(program.user.Loaded("about"), 0u);
  EXPECT_EQ(program.user.Loaded("browser"), 1u);
}

TEST(About, APictureClickShowsTheDedicationAndTheLabelsDoNothing) {
  Program program;
  ASSERT_TRUE(program.Start());
  program.user.Click(program.Main(), "Command4");
  runtime::Form& about = program.user.Window("about");
  // Clicking the three labels raises no message box. Clicking the picture raises exactly one, and
  // the test checks its text and caption.
  for (const char* label : {"Label1", "Label2", "Label3"}) program.user.Click(about, label);
  EXPECT_TRUE(program.face.MessageBoxes().empty());
  program.user.Click(about, "Image1");
  ASSERT_EQ(program.face.MessageBoxes().size(), 1u);
  EXPECT_EQ(program.face.MessageBoxes()[0].text,
            "Dedicated To All The Regulars At VelvetDen Online.");
  EXPECT_EQ(program.face.MessageBoxes()[0].caption, "VelvetDen");
}

TEST(About, ClosingWhileItsMessageIsOpenTakesTheMessageAlong) {
  Program program;
  ASSERT_TRUE(program.Start());
  program.user.Click(program.Main(), "Command4");
  runtime::Form& about = program.user.Window("about");
  // The hook runs while the message box is open. Advancing 5000 ms inside it lets the 3-second
  // close fire with the box still up. The test expects the about window to unload, the journal to
  // record one "msgbox closed" and no box to be left open.
  program.face.onMessageBox = [&](const headless::MessageBoxRecord&) {
    program.face.Advance(runtime::Millis(5000));  // the box is still open when the timer fires
  };
  program.user.Click(about, "Image1");
  EXPECT_EQ(program.user.Loaded("about"), 0u);
  EXPECT_EQ(program.Journal({"msgbox closed"}).size(), 1u);
  EXPECT_EQ(program.face.OpenMessageBoxes(), 0);
  ASSERT_TRUE(program.Advance(1000));
  EXPECT_EQ(program.user.Loaded("browser"), 1u);
}

// --- Further chat windows

TEST(Clone, OpensAWindowWhoseMenuWorksWhileTheMainOneStaysGreyed) {
  Program program;
  StartAndEnter(program);
  runtime::Form& second = Clone(program, program.Main());
  EXPECT_EQ(program.user.Loaded("browser"), 2u);
  EXPECT_TRUE(program.face.Window(second).shown);
  EXPECT_FALSE(program.face.Window(second).closeButton);

  // A right-button MouseUp on the second window's cover opens its popup with every entry plain.
  // The main window's popup, opened from Frame2, shows Dual Login and Unload Single Chat in
  // parentheses.
  program.user.MouseUp(second, "box", runtime::kRightButton);
  EXPECT_THAT(program.face.LastPopup(),
              ElementsAre("VelvetDen", "Dual Login", "Gameroom", "Westside Chat", "-",
                          "Unload Single Chat", "-", "Exit"));
  program.user.MouseUp(program.Main(), "Frame2", runtime::kRightButton);
  EXPECT_THAT(program.face.LastPopup(),
              ElementsAre("VelvetDen", "(Dual Login)", "Gameroom", "Westside Chat", "-",
                          "(Unload Single Chat)", "-", "Exit"));
  // Dual Login chosen from the second window's own popup navigates that window to the rooms page
  // and uncovers it.
  program.user.ChooseFromPopup(second, "box", "Dual Login");
  EXPECT_EQ(program.View(second, "chat").Requests().back(), site::RoomsPage());
  EXPECT_FALSE(program.user.Seen(second, "box"));
}

// Taking the clone click as time 0, the second window's loading shows the picker at 5100 ms. It is
// still shown at 5999 and hidden at 6000. InjectPickerShow then shows it once more, and after
// 12000 further ms it is still up, so the 6-second count does not repeat.
TEST(Clone, TheClickingWindowsTimerHidesThePickerOnceSixSecondsLater) {
  Program program;
  StartAndEnter(program);
  Clone(program, program.Main());
  ASSERT_TRUE(program.Advance(5100));
  EXPECT_TRUE(PickerShown(program));
  ASSERT_TRUE(program.Advance(899));
  EXPECT_TRUE(PickerShown(program));
  ASSERT_TRUE(program.Advance(1));
  EXPECT_FALSE(PickerShown(program));
  // Shown again later, it stays: the count ran once.
  program.InjectPickerShow();
  ASSERT_TRUE(program.Advance(12000));
  EXPECT_TRUE(PickerShown(program));
}

// With the first click at 0 and the third window opened at 2000, the picker is shown at 5999 and
// hidden at 6000 by the first click's count. The third window's loading shows it at 2000 + 5100 =
// 7100. A count restarted by the second click would have hidden it at 8000, yet it is still shown
// at 12100.
TEST(Clone, ASecondClickWithinSixSecondsKeepsTheFirstCount) {
  Program program;
  StartAndEnter(program);
  runtime::Form& second = Clone(program, program.Main());
  program.user.ChooseFromPopup(second, "box", "VelvetDen");
  ASSERT_TRUE(program.Advance(2000));
  program.user.Click(program.Main(), "Command1");  // a third window, two seconds on
  ASSERT_TRUE(program.Advance(3999));  // the second window's loading showed the picker at 5.1 s
  EXPECT_TRUE(PickerShown(program));
  ASSERT_TRUE(program.Advance(1));  // 6 s after the first click
  EXPECT_FALSE(PickerShown(program));
  // The third window's loading shows it at 7.1 s; no count restarted by the second click hides
  // it at 8 s.
  ASSERT_TRUE(program.Advance(1100));
  EXPECT_TRUE(PickerShown(program));
  ASSERT_TRUE(program.Advance(5000));
  EXPECT_TRUE(PickerShown(program));
}

// The third window is opened from the second, 1000 ms after the first clone.
TEST(Clone, FromASecondWindowOpensAThirdThatUnloadsOnItsOwn) {
  Program program;
  StartAndEnter(program);
  runtime::Form& second = Clone(program, program.Main());
  program.user.ChooseFromPopup(second, "box", "Westside Chat");
  ASSERT_TRUE(program.Advance(1000));
  runtime::Form& third = Clone(program, second);
  EXPECT_EQ(program.user.Loaded("browser"), 3u);

  // The armed-timer count is captured before the unload, so the drop afterwards can be tied to the
  // third window leaving.
  std::size_t armed = program.runtime.ArmedTimers();
  program.user.ChooseFromPopup(third, "box", "Unload Single Chat");
  EXPECT_EQ(program.user.Loaded("browser"), 2u);
  EXPECT_LT(program.runtime.ArmedTimers(), armed);
  // The second window's loading shows the picker at 5.1 s; the main window's count, from its own
  // click, hides it at 6 s.
  ASSERT_TRUE(program.Advance(4999));
  EXPECT_TRUE(PickerShown(program));
  ASSERT_TRUE(program.Advance(1));
  EXPECT_FALSE(PickerShown(program));
  ASSERT_TRUE(program.Advance(200));
  EXPECT_FALSE(PickerShown(program)) << "the unloaded third window's loading is gone with it";
  // The second window's count, from its click a second later, hides it again at 7 s.
  program.InjectPickerShow();
  ASSERT_TRUE(program.Advance(799));
  EXPECT_TRUE(PickerShown(program));
  ASSERT_TRUE(program.Advance(1));
  EXPECT_FALSE(PickerShown(program));
  EXPECT_EQ(program.user.Loaded("browser"), 2u);
  EXPECT_EQ(&program.user.Window("browser", 1), &second);
}

TEST(Clone, ExitInASecondWindowEndsEverything) {
  Program program;
  StartAndEnter(program);
  runtime::Form& second = Clone(program, program.Main());
  // Run is expected to return false when Exit is chosen from the second window, with End called on
  // the face.
  EXPECT_FALSE(program.Run([&] { program.user.ChooseFromPopup(second, "box", "Exit"); }));
  EXPECT_TRUE(program.face.EndCalled());
}

TEST(Clone, AGuardViolationWarnsFromThatWindowAndSendsOnlyItHome) {
  Program program;
  StartAndEnter(program);
  runtime::Form& second = Clone(program, program.Main());
  // The main window's load is completed and given 10 ms to settle before its request count is
  // recorded.
  program.View(program.Main(), "chat").Complete();
  ASSERT_TRUE(program.Advance(10));
  const std::size_t mainRequests = program.View(program.Main(), "chat").Requests().size();
  // After the second window's location moves to a foreign address, one message box appears and
  // only that window reads "NOT OK" and goes home. The main window's request count stays as
  // recorded.
  program.View(second, "chat").SetLocation("http://elsewhere.example/");
  ASSERT_TRUE(program.Advance(10));
  ASSERT_EQ(program.face.MessageBoxes().size(), 1u);
  EXPECT_EQ(program.user.Text(second, "okay"), "NOT OK");
  EXPECT_EQ(program.user.Text(program.Main(), "okay"), "OK");
  EXPECT_EQ(program.View(second, "chat").Requests().back(), site::Home());
  EXPECT_EQ(program.View(program.Main(), "chat").Requests().size(), mainRequests);
}

TEST(Clone, AWindowCreatedAfterTheScreenWentTo800x600EndsTheProgram) {
  Program program;
  // Start and entry run at 1024x768. The screen then drops to 800x600 before the clone, and the
  // new window is expected to end the program within 100 ms. rfind with position 0 checks that the
  // message text begins with the given prefix.
  program.face.SetScreen(1024, 768);
  StartAndEnter(program);
  program.face.SetScreen(800, 600);
  EXPECT_FALSE(program.Run([&] {
    Clone(program, program.Main());
    program.face.Advance(runtime::Millis(100));
  }));
  ASSERT_EQ(program.face.MessageBoxes().size(), 1u);
  EXPECT_EQ(program.face.MessageBoxes()[0].text.rfind("Your Resolution Is Too Low", 0), 0u);
}

}  // namespace
