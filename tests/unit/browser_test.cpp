// The chat window's timelines on the virtual clock: loading sequence, title marquee, resolution
// check, navigation guard, and the popup menu of site sections.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "forms/config.h"
#include "program.h"

using testing::ElementsAre;
using testing_support::Program;
namespace site = velvetden::site;

namespace {

// The four timers that turn the ring of dots: exactly one of them is on until loading ends.
std::vector<bool> DotTimers(Program& program, runtime::Form& w) {
  std::vector<bool> enabled;
  for (const char* timer : {"Timer5", "Timer6", "Timer7", "Timer8"}) {
    enabled.push_back(program.user.Enabled(w, timer));
  }
  return enabled;
}

// The three dots after "Loading", as the user sees them.
std::vector<bool> Dots(Program& program, runtime::Form& w) {
  return {program.user.Seen(w, "Label13"), program.user.Seen(w, "Label14"),
          program.user.Seen(w, "Label15")};
}

bool RoomsShown(Program& program) {
  return program.user.Shown("rooms");
}

float Progress(Program& program, runtime::Form& w) {
  return program.user.Value(w, "ProgressBar1");
}

std::string LoadingText(Program& program, runtime::Form& w) {
  return program.user.Text(w, "Label12");
}

// --- Loading sequence

TEST(Loading, BarFillsInFiftyTicksAndTheFiftyFirstEndsLoading) {
  Program program;
  ASSERT_TRUE(program.Start());
  runtime::Form& w = program.Main();
  ASSERT_TRUE(program.Advance(100));
  EXPECT_EQ(Progress(program, w), 2.0f);
  ASSERT_TRUE(program.Advance(2400));
  EXPECT_EQ(Progress(program, w), 50.0f);
  ASSERT_TRUE(program.Advance(2500));  // 5.0 s: the 50th tick
  EXPECT_EQ(Progress(program, w), 100.0f);
  EXPECT_EQ(LoadingText(program, w), "Loading");
  EXPECT_EQ(program.user.Loaded("rooms"), 0u);

  ASSERT_TRUE(program.Advance(100));  // 5.1 s: the 51st
  EXPECT_EQ(LoadingText(program, w), "Loaded");
  EXPECT_THAT(DotTimers(program, w), ElementsAre(false, false, false, false));
  EXPECT_THAT(Dots(program, w), ElementsAre(false, false, false));
  EXPECT_TRUE(RoomsShown(program));

  // Loaded is final: the picker, once hidden, is not shown again by this window.
  program.user.Select(program.user.Window("rooms"), "ComboBox1", "Velvet Den");
  ASSERT_FALSE(RoomsShown(program));
  ASSERT_TRUE(program.Advance(10000));
  EXPECT_EQ(Progress(program, w), 100.0f);
  EXPECT_FALSE(RoomsShown(program));
  EXPECT_EQ(LoadingText(program, w), "Loaded");
}

TEST(Loading, DotsCycleWithExactlyOneRingTimerEnabledUntilTheEnd) {
  Program program;
  ASSERT_TRUE(program.Start());
  runtime::Form& w = program.Main();
  const std::vector<std::vector<bool>> states = {
      {false, false, false}, {true, false, false}, {true, true, false}, {true, true, true}};
  for (int t = 0; t < 5100; t += 50) {
    auto timers = DotTimers(program, w);
    EXPECT_EQ(std::count(timers.begin(), timers.end(), true), 1) << "at " << t << " ms";
    if (t % 500 == 250) {
      EXPECT_EQ(Dots(program, w), states[static_cast<std::size_t>(t / 500 % 4)]) << t;
    }
    ASSERT_TRUE(program.Advance(50));
  }
  EXPECT_THAT(DotTimers(program, w), ElementsAre(false, false, false, false));
}

TEST(Loading, EndsTheSameWhateverDotStateTheRingIsIn) {
  // The bar is pushed to full at different moments of the ring; the next progress tick ends it.
  for (int offset : {0, 520, 1020, 1520, 2020}) {
    Program program;
    ASSERT_TRUE(program.Start());
    runtime::Form& w = program.Main();
    ASSERT_TRUE(program.Advance(offset + 30));
    program.InjectLoadingProgress(w, 100);
    ASSERT_TRUE(program.Advance(100));
    EXPECT_EQ(LoadingText(program, w), "Loaded") << offset;
    EXPECT_THAT(DotTimers(program, w), ElementsAre(false, false, false, false)) << offset;
    EXPECT_THAT(Dots(program, w), ElementsAre(false, false, false)) << offset;
    EXPECT_TRUE(RoomsShown(program)) << offset;
    // The ring and the bar stand still from now on.
    ASSERT_TRUE(program.Advance(2000));
    EXPECT_THAT(Dots(program, w), ElementsAre(false, false, false)) << offset;
    EXPECT_EQ(Progress(program, w), 100.0f) << offset;
  }
}

TEST(Loading, AFailingPickerShowStillEndsLoading) {
  Program program;
  ASSERT_TRUE(program.Start());
  program.face.FailNext("Show:rooms");
  ASSERT_TRUE(program.Advance(5100));
  runtime::Form& w = program.Main();
  EXPECT_EQ(LoadingText(program, w), "Loaded");
  EXPECT_TRUE(program.face.MessageBoxes().empty());
  // The loading's last step ran past the failure: no later tick brings the picker back.
  program.user.Select(program.user.Window("rooms"), "ComboBox1", "Velvet Den");
  ASSERT_FALSE(RoomsShown(program));
  ASSERT_TRUE(program.Advance(1000));
  EXPECT_FALSE(RoomsShown(program));
  EXPECT_EQ(program.Journal({"show rooms"}).size(), 0u);
}

// --- Title marquee

std::string Spaces(std::size_t n) {
  return std::string(n, ' ');
}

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
  EXPECT_EQ(program.user.Caption("browser"), title);
  std::size_t done = 0;
  for (const Case& c : cases) {
    ASSERT_TRUE(program.Advance(static_cast<int>(500 * (c.ticks - done))));
    done = c.ticks;
    EXPECT_EQ(program.user.Caption("browser"), c.caption) << "after " << c.ticks << " ticks";
  }
}

TEST(Marquee, ASecondWindowWritesTheMainCaptionAndKeepsItsOwn) {
  const std::string title = velvetden::kTitleText;
  // The title turned k times, k up to 150: the trailing spaces come round to the front.
  auto turned = [&](std::size_t k) { return Spaces(k) + title + Spaces(150 - k); };
  Program program;
  program.face.SetScreen(1024, 768);
  ASSERT_TRUE(program.Start());
  program.user.ChooseFromPopup(program.Main(), "box", "VelvetDen");  // "Clone" is reachable
  ASSERT_TRUE(program.Advance(250));
  program.user.Click(program.Main(), "Command1");
  ASSERT_EQ(program.user.Loaded("browser"), 2u);
  runtime::Form& second = program.user.Window("browser", 1);
  ASSERT_TRUE(program.Advance(550));  // main ticked at 500, the second window at 750
  EXPECT_EQ(program.user.Caption("browser"), turned(1)) << "the second window's marquee";
  EXPECT_EQ(program.user.Caption("browser", 1), title);
  ASSERT_TRUE(program.Advance(250));  // main's second tick at 1000
  EXPECT_EQ(program.user.Caption("browser"), turned(2)) << "the main window's own marquee";

  program.user.ChooseFromPopup(second, "box", "Unload Single Chat");
  ASSERT_EQ(program.user.Loaded("browser"), 1u);
  ASSERT_TRUE(program.Advance(5000));
  EXPECT_EQ(program.user.Caption("browser"), turned(12));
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
    EXPECT_EQ(program.user.Text(program.Main(), "okay"), "OK");
    program.View(program.Main(), "chat").SetLocation(c.address);
    ASSERT_TRUE(program.Advance(3));
    EXPECT_EQ(program.user.Text(program.Main(), "Text1"), c.address);
    EXPECT_EQ(program.user.Text(program.Main(), "okay"), c.allowed ? "OK" : "NOT OK")
        << '"' << c.address << '"';
    EXPECT_EQ(program.face.MessageBoxes().size(), c.allowed ? 0u : 1u) << c.address;
  }
}

TEST(Guard, NoWarningAtStartUp) {
  Program program;
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(program.Advance(1));
  EXPECT_EQ(program.user.Text(program.Main(), "Text1"), "about:blank");
  EXPECT_EQ(program.user.Text(program.Main(), "okay"), "OK");
  ASSERT_TRUE(program.Advance(3000));
  EXPECT_TRUE(program.face.MessageBoxes().empty());
}

TEST(Guard, WarnsOnceSendsTheViewHomeThenPausesUntilTheReArm) {
  Program program;
  ASSERT_TRUE(program.Start());
  runtime::Form& w = program.Main();
  auto& chat = program.View(w, "chat");
  ASSERT_TRUE(program.Advance(1000));  // the re-arm ticks at 500, 1000, ...
  int boxesUnderTheWarning = 0;
  program.face.onMessageBox = [&](const headless::MessageBoxRecord&) {
    program.face.Advance(runtime::Millis(1200));  // the user reads for a while; timers tick on
    boxesUnderTheWarning = static_cast<int>(program.face.MessageBoxes().size());
    EXPECT_EQ(program.user.Text(w, "okay"), "NOT OK");
    EXPECT_TRUE(program.user.Enabled(w, "Timer3"));
  };
  chat.SetLocation("http://elsewhere.example/");
  ASSERT_TRUE(program.Advance(2));  // at 1002: judged, warned, box closed at 2202
  EXPECT_EQ(boxesUnderTheWarning, 1);
  EXPECT_EQ(program.face.MessageBoxes()[0].text,
            "Another Software Program Attempted To Log Outside of Chat. Please Login Again.");
  EXPECT_EQ(chat.Requests().back(), site::Home());
  EXPECT_FALSE(program.user.Enabled(w, "Timer3"));  // paused

  // The home page arrives before the re-arm wakes the judge: no second warning.
  program.face.onMessageBox = nullptr;
  chat.Complete();
  ASSERT_TRUE(program.Advance(500));
  EXPECT_TRUE(program.user.Enabled(w, "Timer3"));
  EXPECT_EQ(program.user.Text(w, "okay"), "OK");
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

// A site that keeps leaving its pages cannot hold the user in a loop of warnings.

// Runs the program until the guard has shown this many warnings in all; false if it does not
// within two seconds.
bool AdvanceToWarning(Program& program, std::size_t warnings) {
  for (int ms = 0; ms < 2000 && program.face.MessageBoxes().size() < warnings; ++ms) {
    if (!program.Advance(1)) return false;
  }
  return program.face.MessageBoxes().size() == warnings;
}

TEST(Guard, ThreeWarningsWithinTenSecondsOfTheSitesTimeShowTheClientsOwnPage) {
  struct Case {
    const char* what;
    runtime::Millis reading;  // how long the user reads each warning
    runtime::Millis away;     // how long the home page stays before the site leaves again
    bool ownPage;             // whether the third warning shows the client's own page
  };
  for (const Case& c :
       {Case{"at once, read quickly", runtime::Millis(0), runtime::Millis(0), true},
        Case{"read slowly", runtime::Millis(8000), runtime::Millis(0), true},
        Case{"every four seconds", runtime::Millis(300), runtime::Millis(4000), true},
        Case{"every six seconds", runtime::Millis(300), runtime::Millis(6000), false}}) {
    SCOPED_TRACE(c.what);
    Program program;
    ASSERT_TRUE(program.Start());
    auto& chat = program.View(program.Main(), "chat");
    program.face.onMessageBox = [&](const headless::MessageBoxRecord&) {
      program.face.Advance(c.reading);
    };
    for (int warning = 1; warning <= 3; ++warning) {
      chat.SetLocation("http://elsewhere.example/");
      ASSERT_TRUE(AdvanceToWarning(program, static_cast<std::size_t>(warning)));
      if (warning == 3) break;
      chat.SetLocation(site::Home());  // the home page is back for a while
      ASSERT_TRUE(program.Advance(static_cast<int>(c.away.count())));
    }
    const std::size_t homeRequests =
        std::count(chat.Requests().begin(), chat.Requests().end(), site::Home());
    if (!c.ownPage) {
      EXPECT_TRUE(chat.OwnPages().empty());
      EXPECT_EQ(homeRequests, 3u);
      continue;
    }
    ASSERT_EQ(chat.OwnPages().size(), 1u);
    EXPECT_EQ(chat.OwnPages()[0].tryAgain, site::Home());
    EXPECT_EQ(homeRequests, 2u) << "the third warning sent the view home again";
    // The own page stands at the foreign address: the guard says so, and nothing more.
    ASSERT_TRUE(program.Advance(5000));
    EXPECT_EQ(program.face.MessageBoxes().size(), 3u);
    EXPECT_EQ(program.user.Text(program.Main(), "okay"), "NOT OK");
  }
}

TEST(Guard, TryingAgainOrChoosingARoomStartsTheGuardOver) {
  for (const char* how : {"the own page's link", "a menu choice"}) {
    SCOPED_TRACE(how);
    Program program;
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Advance(5200));  // the picker is up
    auto& chat = program.View(program.Main(), "chat");
    chat.SetLocation("http://elsewhere.example/");
    ASSERT_TRUE(program.Advance(1200));  // warned at once, and after two re-arms
    ASSERT_EQ(program.face.MessageBoxes().size(), 3u);
    ASSERT_EQ(chat.OwnPages().size(), 1u);
    // The popup menu is within reach: no warning stands in the way.
    if (std::string(how) == "a menu choice") {
      program.user.ChooseFromPopup(program.Main(), "Image2", "Westside Chat");
      EXPECT_EQ(chat.Requests().back(), site::Westside());
    } else {
      chat.SetLocation(site::Home());
      ASSERT_TRUE(program.Advance(600));  // the judge runs again after the re-arm
      EXPECT_EQ(program.user.Text(program.Main(), "okay"), "OK");
    }
    // The site leaves again: the guard warns and sends the view home, as it did at first.
    chat.SetLocation("http://elsewhere.example/");
    ASSERT_TRUE(AdvanceToWarning(program, 4));
    EXPECT_EQ(chat.Requests().back(), site::Home());
    EXPECT_EQ(chat.OwnPages().size(), 1u);
  }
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
  runtime::Form& w = program.Main();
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
  EXPECT_EQ(program.user.Loaded("browser"), 1u);
  EXPECT_TRUE(program.user.Seen(program.Main(), "box"));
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
    EXPECT_FALSE(program.user.Seen(program.Main(), "box"));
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
  EXPECT_TRUE(program.user.Seen(program.Main(), "box"));
  EXPECT_THAT(program.View(program.Main(), "chat").Requests(), ElementsAre("about:blank"));
}

}  // namespace
