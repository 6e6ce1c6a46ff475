// The chat window's timelines on the virtual clock: loading sequence, title marquee, resolution
// check, navigation guard, and the popup menu of site sections.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "forms/config.h"
#include "rooms/rooms.h"
#include "program.h"

using testing::ElementsAre;
using testing_support::Program;
using velvetden::Browser;
namespace site = velvetden::site;

namespace {

std::vector<bool> DotTimers(Browser& w) {
  return {w.Timer5->Enabled(), w.Timer6->Enabled(), w.Timer7->Enabled(), w.Timer8->Enabled()};
}

std::vector<bool> Dots(Browser& w) {
  return {w.Label13->Visible(), w.Label14->Visible(), w.Label15->Visible()};
}

bool RoomsShown(Program& program) {
  return velvetden::Rooms::Default(program.runtime).Shown();
}

// --- Loading sequence

TEST(Loading, BarFillsInFiftyTicksAndTheFiftyFirstEndsLoading) {
  Program program;
  ASSERT_TRUE(program.Start());
  Browser& w = program.Main();
  ASSERT_TRUE(program.Advance(100));
  EXPECT_EQ(w.ProgressBar1->Value(), 2.0f);
  ASSERT_TRUE(program.Advance(2400));
  EXPECT_EQ(w.ProgressBar1->Value(), 50.0f);
  ASSERT_TRUE(program.Advance(2500));  // 5.0 s: the 50th tick
  EXPECT_EQ(w.ProgressBar1->Value(), 100.0f);
  EXPECT_EQ(w.Label12->Caption(), "Loading");
  EXPECT_TRUE(w.Timer10->Enabled());
  EXPECT_EQ(program.runtime.Loaded("rooms").size(), 0u);

  ASSERT_TRUE(program.Advance(100));  // 5.1 s: the 51st
  EXPECT_EQ(w.Label12->Caption(), "Loaded");
  EXPECT_THAT(DotTimers(w), ElementsAre(false, false, false, false));
  EXPECT_THAT(Dots(w), ElementsAre(false, false, false));
  EXPECT_FALSE(w.Timer10->Enabled());
  EXPECT_TRUE(RoomsShown(program));

  // Loaded is final: the picker, once hidden, is not shown again by this window.
  program.runtime.Dispatch([&] { velvetden::Rooms::Default(program.runtime).Hide(); });
  ASSERT_TRUE(program.Advance(10000));
  EXPECT_EQ(w.ProgressBar1->Value(), 100.0f);
  EXPECT_FALSE(RoomsShown(program));
  EXPECT_EQ(w.Label12->Caption(), "Loaded");
}

TEST(Loading, DotsCycleWithExactlyOneRingTimerEnabledUntilTheEnd) {
  Program program;
  ASSERT_TRUE(program.Start());
  Browser& w = program.Main();
  const std::vector<std::vector<bool>> states = {
      {false, false, false}, {true, false, false}, {true, true, false}, {true, true, true}};
  for (int t = 0; t < 5100; t += 50) {
    auto timers = DotTimers(w);
    EXPECT_EQ(std::count(timers.begin(), timers.end(), true), 1) << "at " << t << " ms";
    if (t % 500 == 250) {
      EXPECT_EQ(Dots(w), states[static_cast<std::size_t>(t / 500 % 4)]) << t;
    }
    ASSERT_TRUE(program.Advance(50));
  }
  EXPECT_THAT(DotTimers(w), ElementsAre(false, false, false, false));
}

TEST(Loading, EndsTheSameWhateverDotStateTheRingIsIn) {
  // The bar is pushed to full at different moments of the ring; the next progress tick ends it.
  for (int offset : {0, 520, 1020, 1520, 2020}) {
    Program program;
    ASSERT_TRUE(program.Start());
    Browser& w = program.Main();
    ASSERT_TRUE(program.Advance(offset + 30));
    program.runtime.Dispatch([&] { w.ProgressBar1->Value(100); });
    ASSERT_TRUE(program.Advance(100));
    EXPECT_EQ(w.Label12->Caption(), "Loaded") << offset;
    EXPECT_THAT(DotTimers(w), ElementsAre(false, false, false, false)) << offset;
    EXPECT_THAT(Dots(w), ElementsAre(false, false, false)) << offset;
    EXPECT_FALSE(w.Timer10->Enabled()) << offset;
  }
}

TEST(Loading, AFailingPickerShowStillEndsLoading) {
  Program program;
  ASSERT_TRUE(program.Start());
  program.face.FailNext("Show:rooms");
  ASSERT_TRUE(program.Advance(5100));
  Browser& w = program.Main();
  EXPECT_EQ(w.Label12->Caption(), "Loaded");
  EXPECT_FALSE(w.Timer10->Enabled());
  EXPECT_TRUE(program.face.MessageBoxes().empty());
}

// --- Title marquee

std::string Spaces(std::size_t n) { return std::string(n, ' '); }

TEST(Marquee, TurnsOneCharacterToTheRightEveryHalfSecond) {
  const std::string title = velvetden::kTitleText;
  const std::size_t L = title.size();
  struct Case {
    std::size_t ticks;
    std::string caption;
  };
  const std::vector<Case> cases = {
      {1, " " + title + Spaces(149)},
      {150, Spaces(150) + title},
      {151, title.substr(L - 1) + Spaces(150) + title.substr(0, L - 1)},
      {L + 150, title + Spaces(150)},
  };
  Program program;
  ASSERT_TRUE(program.Start());
  EXPECT_EQ(program.Main().Caption(), title);
  std::size_t done = 0;
  for (const Case& c : cases) {
    ASSERT_TRUE(program.Advance(static_cast<int>(500 * (c.ticks - done))));
    done = c.ticks;
    EXPECT_EQ(program.Main().Caption(), c.caption) << "after " << c.ticks << " ticks";
    EXPECT_EQ(program.Main().marquee, c.caption);
  }
}

TEST(Marquee, ASecondWindowWritesTheMainCaptionAndKeepsItsOwn) {
  Program program;
  program.face.SetScreen(1024, 768);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(program.Advance(250));
  Browser* second = nullptr;
  program.runtime.Dispatch([&] {
    second = &program.runtime.New<Browser>();
    second->Show();
  });
  ASSERT_TRUE(program.Advance(550));  // main ticked at 500, the second window at 750
  EXPECT_EQ(program.Main().Caption(), second->marquee);
  EXPECT_EQ(second->Caption(), velvetden::kTitleText);
  ASSERT_TRUE(program.Advance(250));  // main's second tick at 1000
  EXPECT_EQ(program.Main().Caption(), program.Main().marquee);
  EXPECT_NE(program.Main().marquee, second->marquee);

  program.user.ChooseFromPopup(*second, "box", "Unload Single Chat");
  ASSERT_TRUE(program.Advance(5000));
  EXPECT_EQ(program.Main().Caption(), program.Main().marquee);
}

// --- Screen resolution check

TEST(Resolution, OnlyExactly800x600EndsTheProgramAfterTheMessage) {
  struct Case {
    int width, height;
    bool ends;
  };
  for (const Case& c : std::vector<Case>{
           {800, 600, true}, {640, 480, false}, {1024, 768, false}, {800, 601, false}}) {
    Program program;
    program.face.SetScreen(c.width, c.height);
    int boxesWhileOpen = 0;
    program.face.onMessageBox = [&](const headless::MessageBoxRecord&) {
      program.face.Advance(runtime::Millis(300));  // ticks under the box stack nothing
      boxesWhileOpen = static_cast<int>(program.face.MessageBoxes().size());
    };
    ASSERT_TRUE(program.Start());
    bool running = program.Advance(10000);
    EXPECT_EQ(running, !c.ends) << c.width << "x" << c.height;
    if (c.ends) {
      ASSERT_EQ(program.face.MessageBoxes().size(), 1u);
      EXPECT_EQ(boxesWhileOpen, 1);
      EXPECT_EQ(program.face.MessageBoxes()[0].text,
                "Your Resolution Is Too Low To View The Program Properly. Please Change To A "
                "Higher Resolution.");
      EXPECT_EQ(program.face.MessageBoxes()[0].caption, "VelvetDen");
      EXPECT_TRUE(program.face.Window(program.Main()).shown);
    } else {
      EXPECT_TRUE(program.face.MessageBoxes().empty());
    }
  }
}

// --- Navigation guard

TEST(Guard, JudgesWholeAddressesExactly) {
  const std::string base = velvetden::SiteBase();
  struct Case {
    std::string address;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {base + "/", true},
      {base + "/rooms.html", true},
      {base + "/gameroom/", true},
      {base + "/westside/", true},
      {"about:blank", true},
      {base, false},
      {base + "/gameroom", false},
      {base + "/?x=1", false},
      {base + "/#top", false},
      {base + "/westside/index.html", false},
      {base + "/WESTSIDE/", false},
      {base + "/westside/ ", false},
      {"ABOUT:BLANK", false},
      {"", false},
      {"http://elsewhere.example/", false},
  };
  for (const Case& c : cases) {
    Program program;
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Advance(20));
    EXPECT_EQ(program.Main().okay->Text(), "OK");
    program.View(program.Main(), "chat").SetLocation(c.address);
    ASSERT_TRUE(program.Advance(3));
    EXPECT_EQ(program.Main().Text1->Text(), c.address);
    EXPECT_EQ(program.Main().okay->Text(), c.allowed ? "OK" : "NOT OK") << '"' << c.address << '"';
    EXPECT_EQ(program.face.MessageBoxes().size(), c.allowed ? 0u : 1u) << c.address;
  }
}

TEST(Guard, NoWarningAtStartUp) {
  Program program;
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(program.Advance(1));
  EXPECT_EQ(program.Main().Text1->Text(), "about:blank");
  EXPECT_EQ(program.Main().okay->Text(), "OK");
  ASSERT_TRUE(program.Advance(3000));
  EXPECT_TRUE(program.face.MessageBoxes().empty());
}

TEST(Guard, WarnsOnceSendsTheViewHomeThenPausesUntilTheReArm) {
  Program program;
  ASSERT_TRUE(program.Start());
  Browser& w = program.Main();
  auto& chat = program.View(w, "chat");
  ASSERT_TRUE(program.Advance(1000));  // the re-arm ticks at 500, 1000, ...
  int boxesUnderTheWarning = 0;
  program.face.onMessageBox = [&](const headless::MessageBoxRecord&) {
    program.face.Advance(runtime::Millis(1200));  // the user reads for a while; timers tick on
    boxesUnderTheWarning = static_cast<int>(program.face.MessageBoxes().size());
    EXPECT_EQ(w.okay->Text(), "NOT OK");
    EXPECT_TRUE(w.Timer3->Enabled());
  };
  chat.SetLocation("http://elsewhere.example/");
  ASSERT_TRUE(program.Advance(2));  // at 1002: judged, warned, box closed at 2202
  EXPECT_EQ(boxesUnderTheWarning, 1);
  EXPECT_EQ(program.face.MessageBoxes()[0].text,
            "Another Software Program Attempted To Log Outside of Chat. Please Login Again.");
  EXPECT_EQ(chat.Requests().back(), site::Home());
  EXPECT_FALSE(w.Timer3->Enabled());  // paused

  // The home page arrives before the re-arm wakes the judge: no second warning.
  program.face.onMessageBox = nullptr;
  chat.Complete();
  ASSERT_TRUE(program.Advance(500));
  EXPECT_TRUE(w.Timer3->Enabled());
  EXPECT_EQ(w.okay->Text(), "OK");
  EXPECT_EQ(program.face.MessageBoxes().size(), 1u);
}

TEST(Guard, WarnsAgainWhenTheOffendingPageIsStillThereAtTheReArm) {
  Program program;
  ASSERT_TRUE(program.Start());
  auto& chat = program.View(program.Main(), "chat");
  chat.SetLocation("http://elsewhere.example/");
  ASSERT_TRUE(program.Advance(600));
  EXPECT_EQ(program.face.MessageBoxes().size(), 2u);  // at 1 ms and after the re-arm at 500
  EXPECT_EQ(chat.Requests().size(), 3u);              // about:blank, home, home
}

// --- Popup menu and site navigation

TEST(Popup, OpensOnARightButtonReleaseOverThePanelsOnly) {
  struct Case {
    int button, shift;
    bool opens;
  };
  const std::vector<Case> cases = {{runtime::kLeftButton, 0, false},
                                   {runtime::kMiddleButton, 0, false},
                                   {runtime::kRightButton, 0, true},
                                   {runtime::kRightButton, runtime::kShiftMask, true},
                                   {runtime::kRightButton, runtime::kCtrlMask, true},
                                   {runtime::kRightButton, runtime::kAltMask, true},
                                   {runtime::kLeftButton | runtime::kRightButton, 0, false}};
  Program program;
  ASSERT_TRUE(program.Start());
  Browser& w = program.Main();
  auto check = [&](const std::string& control) {
    for (const Case& c : cases) {
      int before = program.face.Popups();
      program.user.MouseUp(w, control, c.button, c.shift);
      EXPECT_EQ(program.face.Popups() - before, c.opens ? 1 : 0)
          << control << " button " << c.button << " shift " << c.shift;
    }
  };
  check("box");
  check("Image2");
  program.user.ChooseFromPopup(w, "box", "VelvetDen");  // uncovers the side panel
  for (const char* panel : {"Frame2", "Frame3", "Frame4", "Frame5", "Frame6", "Label1"}) {
    check(panel);
  }
  // Elsewhere a right button does nothing of ours.
  for (const char* other : {"Label2", "Label4", "Label3", "Frame1", "Command1", "Combo1"}) {
    int before = program.face.Popups();
    program.user.MouseUp(w, other, runtime::kRightButton);
    EXPECT_EQ(program.face.Popups(), before) << other;
  }
}

TEST(Popup, MainWindowMenuGreysDualLoginAndUnload) {
  Program program;
  ASSERT_TRUE(program.Start());
  program.user.MouseUp(program.Main(), "box", runtime::kRightButton);
  EXPECT_THAT(program.face.LastPopup(),
              ElementsAre("VelvetDen", "(Dual Login)", "Gameroom", "Westside Chat", "-",
                          "(Unload Single Chat)", "-", "Exit"));
  // Greyed items cannot be chosen.
  program.user.ChooseFromPopup(program.Main(), "box", "Dual Login");
  program.user.ChooseFromPopup(program.Main(), "box", "Unload Single Chat");
  EXPECT_THAT(program.View(program.Main(), "chat").Requests(), ElementsAre("about:blank"));
  EXPECT_TRUE(program.Main().IsLoaded());
  EXPECT_TRUE(program.Main().box->Visible());
}

TEST(Popup, SectionsNavigateAndUncoverTheChat) {
  struct Case {
    std::string caption, address;
  };
  for (const Case& c : std::vector<Case>{{"VelvetDen", site::Home()},
                                         {"Gameroom", site::Gameroom()},
                                         {"Westside Chat", site::Westside()}}) {
    Program program;
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Advance(5200));  // the picker is up
    program.user.ChooseFromPopup(program.Main(), "Image2", c.caption);
    EXPECT_EQ(program.View(program.Main(), "chat").Requests().back(), c.address);
    EXPECT_FALSE(program.Main().box->Visible());
    EXPECT_TRUE(RoomsShown(program)) << "the picker stays open";
    // Once uncovered, a section only navigates.
    program.user.ChooseFromPopup(program.Main(), "Frame2", c.caption);
    EXPECT_EQ(program.View(program.Main(), "chat").Requests().size(), 3u);
  }
}

TEST(Popup, ExitEndsTheProgram) {
  Program program;
  ASSERT_TRUE(program.Start());
  EXPECT_FALSE(program.Run([&] { program.user.ChooseFromPopup(program.Main(), "box", "Exit"); }));
  EXPECT_TRUE(program.face.EndCalled());
}

TEST(Popup, DismissingTheMenuDoesNothing) {
  Program program;
  ASSERT_TRUE(program.Start());
  program.user.MouseUp(program.Main(), "box", runtime::kRightButton);  // no choice made
  EXPECT_EQ(program.face.Popups(), 1);
  EXPECT_TRUE(program.Main().box->Visible());
  EXPECT_THAT(program.View(program.Main(), "chat").Requests(), ElementsAre("about:blank"));
}

}  // namespace
