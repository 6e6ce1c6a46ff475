// The room picker, the about box and further chat windows ("Clone").
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "about/about.h"
#include "forms/config.h"
#include "rooms/rooms.h"
#include "program.h"

using testing::ElementsAre;
using testing_support::Program;
using velvetden::About;
using velvetden::Browser;
using velvetden::Rooms;
namespace site = velvetden::site;

namespace {

Rooms& Picker(Program& p) { return Rooms::Default(p.runtime); }

// A program whose main window has loaded and uncovered its chat, so the side panel is reachable.
void StartAndEnter(Program& program) {
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(program.Advance(5100));
  program.user.Select(Picker(program), "ComboBox1", "Velvet Den");
  ASSERT_FALSE(program.Main().box->Visible());
}

Browser& Clone(Program& program, Browser& from) {
  program.user.Click(from, "Command1");
  auto windows = program.runtime.Loaded("browser");
  return static_cast<Browser&>(*windows.back());
}

// --- Room picker

TEST(Rooms, EachEntryActsOnTheMainWindow) {
  struct Case {
    std::string entry;
    std::string address;  // "" = no navigation
    bool pickerHidden;
  };
  for (const Case& c : std::vector<Case>{{"Velvet Den", site::Home(), true},
                                         {"Dual Login", "", false},
                                         {"Gameroom", site::GameroomLink(), true},
                                         {"Westside Chat", site::Westside(), true}}) {
    Program program;
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Advance(5100));
    Rooms& rooms = Picker(program);
    ASSERT_TRUE(rooms.Shown());
    program.user.Select(rooms, "ComboBox1", c.entry);
    auto& requests = program.View(program.Main(), "chat").Requests();
    if (c.address.empty()) {
      EXPECT_THAT(requests, ElementsAre("about:blank"));
      ASSERT_EQ(program.face.MessageBoxes().size(), 1u);
      EXPECT_EQ(program.face.MessageBoxes()[0].text,
                "Dual Login Has Been Disabled Until Further Notice.");
      EXPECT_TRUE(program.Main().box->Visible());
    } else {
      EXPECT_EQ(requests.back(), c.address);
      EXPECT_FALSE(program.Main().box->Visible());
      EXPECT_TRUE(program.face.MessageBoxes().empty());
    }
    EXPECT_EQ(rooms.Shown(), !c.pickerHidden) << c.entry;
    EXPECT_TRUE(program.face.Window(rooms).topmost);
    EXPECT_FALSE(program.face.Window(rooms).closeButton);
  }
}

TEST(Rooms, TypingIntoTheFieldTriggersNothingAndTheChoiceSurvivesHideAndShow) {
  Program program;
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(program.Advance(5100));
  Rooms& rooms = Picker(program);
  rooms.ComboBox1->UserEdit("Gameroom");
  EXPECT_THAT(program.View(program.Main(), "chat").Requests(), ElementsAre("about:blank"));
  EXPECT_TRUE(rooms.Shown());

  program.user.Select(rooms, "ComboBox1", "Westside Chat");
  EXPECT_FALSE(rooms.Shown());
  program.runtime.Dispatch([&] { velvetden::ShowRoomPicker(program.runtime); });
  EXPECT_TRUE(rooms.Shown());
  EXPECT_EQ(rooms.ComboBox1->ListIndex(), 3);
  EXPECT_EQ(rooms.ComboBox1->Text(), "Westside Chat");
  EXPECT_EQ(program.Journal({"load rooms"}).size(), 1u) << "the picker is loaded only once";
}

TEST(Rooms, APickerBroughtUpByASecondWindowStillActsOnTheMainWindow) {
  Program program;
  StartAndEnter(program);
  Browser& second = Clone(program, program.Main());
  ASSERT_TRUE(program.Advance(5500));  // the second window's loading has shown the picker
  ASSERT_TRUE(Picker(program).Shown());
  program.user.Select(Picker(program), "ComboBox1", "Gameroom");
  EXPECT_EQ(program.View(program.Main(), "chat").Requests().back(), site::GameroomLink());
  EXPECT_THAT(program.View(second, "chat").Requests(), ElementsAre("about:blank"));
  EXPECT_TRUE(second.box->Visible());
}

// --- About box

TEST(About, ClosesThreeSecondsAfterItsLoadWhateverTheUserDoes) {
  Program program;
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(program.Advance(1000));
  program.user.Click(program.Main(), "Command4");
  About& about = About::Default(program.runtime);
  EXPECT_TRUE(program.face.Window(about).shown);
  EXPECT_TRUE(program.face.Window(about).topmost);
  EXPECT_FALSE(program.face.Window(about).activatedOnShow);
  ASSERT_TRUE(program.Advance(1500));
  program.user.Click(program.Main(), "Command4");  // shown again: the count goes on
  ASSERT_TRUE(program.Advance(1499));
  EXPECT_TRUE(about.IsLoaded());
  ASSERT_TRUE(program.Advance(1));
  EXPECT_FALSE(about.IsLoaded());

  // The next "About" loads it afresh, for another three seconds.
  program.user.Click(program.Main(), "Command4");
  EXPECT_TRUE(about.IsLoaded());
  EXPECT_EQ(program.Journal({"load about"}).size(), 2u);
  ASSERT_TRUE(program.Advance(3000));
  EXPECT_FALSE(about.IsLoaded());
  EXPECT_TRUE(program.Main().IsLoaded());
}

TEST(About, APictureClickShowsTheDedicationAndTheLabelsDoNothing) {
  Program program;
  ASSERT_TRUE(program.Start());
  program.user.Click(program.Main(), "Command4");
  About& about = About::Default(program.runtime);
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
  About& about = About::Default(program.runtime);
  program.face.onMessageBox = [&](const headless::MessageBoxRecord&) {
    program.face.Advance(runtime::Millis(5000));  // the box is still open when the timer fires
  };
  program.user.Click(about, "Image1");
  EXPECT_FALSE(about.IsLoaded());
  EXPECT_EQ(program.Journal({"msgbox closed"}).size(), 1u);
  EXPECT_EQ(program.face.OpenMessageBoxes(), 0);
  ASSERT_TRUE(program.Advance(1000));
  EXPECT_TRUE(program.Main().IsLoaded());
}

// --- Further chat windows

TEST(Clone, OpensAWindowWhoseMenuWorksWhileTheMainOneStaysGreyed) {
  Program program;
  StartAndEnter(program);
  Browser& second = Clone(program, program.Main());
  EXPECT_EQ(program.runtime.Loaded("browser").size(), 2u);
  EXPECT_TRUE(program.face.Window(second).shown);
  EXPECT_FALSE(program.face.Window(second).closeButton);
  EXPECT_TRUE(program.Main().Timer12->Enabled());

  program.user.MouseUp(second, "box", runtime::kRightButton);
  EXPECT_THAT(program.face.LastPopup(), ElementsAre("VelvetDen", "Dual Login", "Gameroom",
                                                    "Westside Chat", "-", "Unload Single Chat",
                                                    "-", "Exit"));
  program.user.MouseUp(program.Main(), "Frame2", runtime::kRightButton);
  EXPECT_THAT(program.face.LastPopup(), ElementsAre("VelvetDen", "(Dual Login)", "Gameroom",
                                                    "Westside Chat", "-", "(Unload Single Chat)",
                                                    "-", "Exit"));
  program.user.ChooseFromPopup(second, "box", "Dual Login");
  EXPECT_EQ(program.View(second, "chat").Requests().back(), site::RoomsPage());
  EXPECT_FALSE(second.box->Visible());
}

TEST(Clone, TheClickingWindowsTimerHidesThePickerOnceSixSecondsLater) {
  Program program;
  StartAndEnter(program);
  Clone(program, program.Main());
  ASSERT_TRUE(program.Advance(5100));
  EXPECT_TRUE(Picker(program).Shown());
  ASSERT_TRUE(program.Advance(899));
  EXPECT_TRUE(Picker(program).Shown());
  ASSERT_TRUE(program.Advance(1));
  EXPECT_FALSE(Picker(program).Shown());
  EXPECT_FALSE(program.Main().Timer12->Enabled());
  // Shown again later, it stays.
  program.runtime.Dispatch([&] { velvetden::ShowRoomPicker(program.runtime); });
  ASSERT_TRUE(program.Advance(12000));
  EXPECT_TRUE(Picker(program).Shown());
}

TEST(Clone, ASecondClickWithinSixSecondsKeepsTheFirstCount) {
  Program program;
  StartAndEnter(program);
  Browser& second = Clone(program, program.Main());
  program.user.ChooseFromPopup(second, "box", "VelvetDen");
  ASSERT_TRUE(program.Advance(2000));
  program.user.Click(program.Main(), "Command1");
  ASSERT_TRUE(program.Advance(4000));  // 6 s after the first click
  EXPECT_FALSE(program.Main().Timer12->Enabled());
}

TEST(Clone, FromASecondWindowOpensAThirdThatUnloadsOnItsOwn) {
  Program program;
  StartAndEnter(program);
  Browser& second = Clone(program, program.Main());
  program.user.ChooseFromPopup(second, "box", "Westside Chat");
  Browser& third = Clone(program, second);
  EXPECT_EQ(program.runtime.Loaded("browser").size(), 3u);
  EXPECT_TRUE(second.Timer12->Enabled());
  EXPECT_TRUE(program.Main().Timer12->Enabled());  // from its own click, still counting

  std::size_t armed = program.runtime.ArmedTimers();
  program.user.ChooseFromPopup(third, "box", "Unload Single Chat");
  EXPECT_EQ(program.runtime.Loaded("browser").size(), 2u);
  EXPECT_LT(program.runtime.ArmedTimers(), armed);
  ASSERT_TRUE(program.Advance(7000));
  EXPECT_TRUE(program.Main().IsLoaded());
  EXPECT_TRUE(second.IsLoaded());
  EXPECT_FALSE(Picker(program).Shown());  // the second window's timer hid it at 6 s
}

TEST(Clone, ExitInASecondWindowEndsEverything) {
  Program program;
  StartAndEnter(program);
  Browser& second = Clone(program, program.Main());
  EXPECT_FALSE(program.Run([&] { program.user.ChooseFromPopup(second, "box", "Exit"); }));
  EXPECT_TRUE(program.face.EndCalled());
}

TEST(Clone, AGuardViolationWarnsFromThatWindowAndSendsOnlyItHome) {
  Program program;
  StartAndEnter(program);
  Browser& second = Clone(program, program.Main());
  program.View(program.Main(), "chat").Complete();
  ASSERT_TRUE(program.Advance(10));
  const std::size_t mainRequests = program.View(program.Main(), "chat").Requests().size();
  program.View(second, "chat").SetLocation("http://elsewhere.example/");
  ASSERT_TRUE(program.Advance(10));
  ASSERT_EQ(program.face.MessageBoxes().size(), 1u);
  EXPECT_EQ(second.okay->Text(), "NOT OK");
  EXPECT_EQ(program.Main().okay->Text(), "OK");
  EXPECT_EQ(program.View(second, "chat").Requests().back(), site::Home());
  EXPECT_EQ(program.View(program.Main(), "chat").Requests().size(), mainRequests);
}

TEST(Clone, AWindowCreatedAfterTheScreenWentTo800x600EndsTheProgram) {
  Program program;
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
