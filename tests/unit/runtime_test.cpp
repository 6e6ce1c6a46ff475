// The form runtime's contract: timer scheduling, handler dispatch and run-time errors, message
// boxes with ticks under them, instances, unloading and the end of the program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "headless/headless_face.h"
#include "runtime/binding.h"
#include "runtime/convert.h"

using testing::ElementsAre;

namespace {

using runtime::Millis;

// A window with two timers whose ticks are recorded with their virtual time.
runtime::FormLayout TickerLayout(int fastInterval, bool fastEnabled) {
  runtime::FormLayout layout;
  layout.className = "ticker";
  layout.clientWidth = 1500;
  layout.clientHeight = 1500;
  // Slow ticks every 500 ms and Fast at the given interval, if enabled. Idle is on at 1 ms but
  // gets no handler. Caption is the label that every tick rewrites.
  layout.controls = {
      {.kind = runtime::ControlKind::Timer, .name = "Slow", .enabled = true, .interval = 500},
      {.kind = runtime::ControlKind::Timer,
       .name = "Fast",
       .enabled = fastEnabled,
       .interval = fastInterval},
      {.kind = runtime::ControlKind::Timer, .name = "Idle", .enabled = true, .interval = 1},
      {.kind = runtime::ControlKind::Label, .name = "Caption"},
  };
  return layout;
}

// Ticker records each tick as the timer's name and the face's virtual elapsed milliseconds. The
// first Fast tick at 200 ms becomes "fast@200". The optional onTick and onLoad hooks let each test
// act from inside a handler.
class Ticker : public runtime::Form {
 public:
  Ticker(runtime::Runtime& runtime, const runtime::FormLayout& layout, headless::HeadlessFace& face)
      : runtime::Form(runtime, layout), face_(face) {}

  std::vector<std::string> ticks;
  std::function<void(const std::string&)> onTick;
  std::function<void()> onLoad;
  runtime::Timer* slow = nullptr;
  runtime::Timer* fast = nullptr;

 protected:
  // slow and fast point at the form's own Timer controls once bound. The tests use them to enable
  // and disable those timers.
  void Bind() override {
    slow = &Get<runtime::Timer>("Slow");
    fast = &Get<runtime::Timer>("Fast");
    slow->OnTimer = [this] { Tick("slow"); };
    fast->OnTimer = [this] { Tick("fast"); };
    // "Idle" has no handler.
  }
  void Form_Load() override {
    if (onLoad) onLoad();
  }

 private:
  void Tick(const std::string& name) {
    ticks.push_back(name + "@" + std::to_string(face_.Elapsed().count()));
    // Every tick shows itself: a tick that changed nothing would make its timer quiet.
    Get<runtime::Label>("Caption").Caption(std::to_string(ticks.size()) + " ticks");
    // onTick runs after the tick is recorded, so a hook that checks ticks.size() already counts
    // the current tick.
    if (onTick) onTick(name);
  }
  headless::HeadlessFace& face_;
};

// layout is declared before form because the form is built from it. The form is held by pointer so
// the fixture owns it beside the runtime and face it uses.
struct Fixture {
  headless::HeadlessFace face;
  runtime::Runtime runtime{face.Faces(), "Ticker"};
  runtime::FormLayout layout;
  std::unique_ptr<Ticker> form;

  explicit Fixture(int fastInterval = 200, bool fastEnabled = true)
      : layout(TickerLayout(fastInterval, fastEnabled)),
        form(std::make_unique<Ticker>(runtime, layout, face)) {}
  ~Fixture() { form.reset(); }
  void Load() {
    runtime.Dispatch([&] { form->Show(); });
  }
  // Advance reports false when EndProgram escapes from a handler the clock ran, that is, when the
  // program ended meanwhile.
  bool Advance(int ms) {
    try {
      face.Advance(Millis(ms));
      return true;
    } catch (const runtime::EndProgram&) {
      return false;
    }
  }
};

// In 1000 ms Fast at 200 ms gives 200, 400, 600, 800 and 1000, and Slow at 500 ms gives 500 and
// 1000. At 1000 both are due, and the expected order puts slow first.
TEST(Timers, TickInDueOrderAtTheirIntervals) {
  Fixture f;
  f.Load();
  f.Advance(1000);
  EXPECT_THAT(f.form->ticks, ElementsAre("fast@200", "fast@400", "slow@500", "fast@600", "fast@800",
                                         "slow@1000", "fast@1000"));
}

// With Fast disabled and Idle unhandled, only Slow counts as armed. Disabling Slow leaves no armed
// timer and no next wake time.
TEST(Timers, ATimerWithoutHandlerOrDisabledIsNeverQueued) {
  Fixture f(200, false);
  f.Load();
  EXPECT_EQ(f.runtime.ArmedTimers(), 1u);  // only "Slow": "Fast" is off, "Idle" unhandled
  f.runtime.Dispatch([&] { f.form->slow->Enabled(false); });
  EXPECT_EQ(f.runtime.ArmedTimers(), 0u);
  EXPECT_FALSE(f.runtime.NextWake().has_value());
}

// Fast is enabled at 50, so its first tick is at 250 and the next at 450. If the second
// Enabled(true) at 150 restarted the count, the tick would land at 350 instead.
TEST(Timers, EnablingCountsTheIntervalFromThatMomentAndReEnablingChangesNothing) {
  Fixture f(200, false);
  f.Load();
  f.Advance(50);
  f.runtime.Dispatch([&] { f.form->fast->Enabled(true); });
  f.Advance(100);
  f.runtime.Dispatch([&] { f.form->fast->Enabled(true); });  // already on: no restart
  f.Advance(300);
  EXPECT_THAT(f.form->ticks, ElementsAre("fast@250", "fast@450"));
}

// The first fast tick at 200 stalls until 900. Slow, due at 500, ticks once at 900 and next at
// 1400. Fast's missed 400, 600 and 800 collapse into none, and its next tick is 900 + 200 = 1100.
TEST(Timers, ALateTickDoesNotPileUpAndTheNextComesAFullIntervalAfterIt) {
  Fixture f;
  f.form->onTick = [&](const std::string& name) {
    // The stall runs inside the first fast handler, so the clock moves 700 ms while that handler
    // is still running.
    if (name == "fast" && f.form->ticks.size() == 1) f.face.Stall(Millis(700));
  };
  f.Load();
  f.Advance(1500);
  EXPECT_THAT(f.form->ticks, ElementsAre("fast@200", "slow@900", "fast@1100", "fast@1300",
                                         "slow@1400", "fast@1500"));
}

// The load handler opens a box, and the face's box callback moves the clock to 1000 while the box
// is open. No tick happens then. Counting from 1000, Fast's first tick is at 1200, and Slow's at
// 1500 falls outside the 200 ms advance.
TEST(Timers, NoTickBeforeLoadEndsEvenWhileTheLoadHandlerWaitsForAMessageBox) {
  Fixture f;
  f.face.onMessageBox = [&](const headless::MessageBoxRecord&) { f.face.Advance(Millis(1000)); };
  f.form->onLoad = [&] { f.runtime.MsgBox("Hello"); };
  f.Load();
  EXPECT_TRUE(f.form->ticks.empty());
  f.Advance(200);
  EXPECT_THAT(f.form->ticks, ElementsAre("fast@1200"));
}

// Only the first slow tick opens a box; boxes++ keeps later slow ticks from opening another. The
// box callback moves the clock from 500 to 1500, and Fast keeps ticking under the box at 600
// through 1400.
TEST(Timers, OtherTimersTickUnderAMessageBoxButTheOneThatOpenedItWaits) {
  Fixture f;
  int boxes = 0;
  f.form->onTick = [&](const std::string& name) {
    if (name == "slow" && boxes++ == 0) f.runtime.MsgBox("Slow says hello");
  };
  f.face.onMessageBox = [&](const headless::MessageBoxRecord&) { f.face.Advance(Millis(1000)); };
  f.Load();
  f.Advance(500);
  EXPECT_EQ(f.face.MessageBoxes().size(), 1u);
  EXPECT_THAT(f.form->ticks, ElementsAre("fast@200", "fast@400", "slow@500", "fast@600", "fast@800",
                                         "fast@1000", "fast@1200", "fast@1400"));
  f.Advance(600);  // the box closed at 1500: the slow timer's next tick is 500 ms after that
  std::vector<std::string> slow;
  for (const auto& tick : f.form->ticks) {
    if (tick.rfind("slow", 0) == 0) slow.push_back(tick);
  }
  EXPECT_THAT(slow, ElementsAre("slow@500", "slow@2000"));
}

// The second window unloads itself in its first tick, at 200. The first runs all 1000 ms: five
// fast ticks and two slow, seven in all. Afterwards only one ticker is loaded, and its two handled
// timers are the only armed ones.
TEST(Timers, UnloadingStopsAWindowsTimersEvenFromItsOwnHandler) {
  headless::HeadlessFace face;
  runtime::Runtime runtime{face.Faces(), "Ticker"};
  runtime::FormLayout layout = TickerLayout(200, true);
  auto& first = runtime.New<Ticker>(layout, face);
  auto& second = runtime.New<Ticker>(layout, face);
  second.onTick = [&](const std::string&) { second.Unload(); };
  runtime.Dispatch([&] {
    first.Show();
    second.Show();
  });
  face.Advance(Millis(1000));
  EXPECT_EQ(first.ticks.size(), 7u);
  EXPECT_EQ(runtime.Loaded("ticker").size(), 1u);
  EXPECT_EQ(runtime.ArmedTimers(), 2u);
}

// --- Quiet timers: a tick that would change nothing wakes nobody.

// A window whose timers' ticks the test writes: "Poll" every 100 ms, "Beat" every 500 ms (off at
// first), a label, a web view.
class Poller : public runtime::Form {
 public:
  static runtime::FormLayout Layout() {
    runtime::FormLayout layout;
    layout.className = "poller";
    layout.controls = {
        {.kind = runtime::ControlKind::Timer, .name = "Poll", .enabled = true, .interval = 100},
        {.kind = runtime::ControlKind::Timer, .name = "Beat", .enabled = false, .interval = 500},
        {.kind = runtime::ControlKind::Label, .name = "Shown"},
        {.kind = runtime::ControlKind::Label, .name = "Beats"},
        {.kind = runtime::ControlKind::WebBrowser, .name = "View"},
    };
    return layout;
  }
  Poller(runtime::Runtime& runtime, headless::HeadlessFace& face)
      : runtime::Form(runtime, layout_), face_(face) {}

  // poll defaults to a no-op, so a Poll tick with nothing set still records its time.
  std::function<void(Poller&)> poll = [](Poller&) {};
  std::vector<int> polls;  // virtual time of every Poll tick
  runtime::Label& Shown() const { return Get<runtime::Label>("Shown"); }
  runtime::WebBrowser& View() const { return Get<runtime::WebBrowser>("View"); }
  runtime::Timer& Beat() const { return Get<runtime::Timer>("Beat"); }

 protected:
  void Bind() override {
    // The time is recorded before poll runs, so every Poll tick is counted whatever poll does.
    Get<runtime::Timer>("Poll").OnTimer = [this] {
      polls.push_back(static_cast<int>(face_.Elapsed().count()));
      poll(*this);
    };
    // Each Beat tick appends a bar to Beats, so every Beat tick changes a caption and is never one
    // that changes nothing.
    Get<runtime::Timer>("Beat").OnTimer = [this] {
      auto& beats = Get<runtime::Label>("Beats");
      beats.Caption(beats.Caption() + "|");
    };
  }

 private:
  runtime::FormLayout layout_ = Layout();
  headless::HeadlessFace& face_;
};

struct PollerFixture {
  headless::HeadlessFace face;
  runtime::Runtime runtime{face.Faces(), "Poller"};
  Poller form{runtime, face};
  PollerFixture() {
    runtime.Dispatch([&] { form.Show(); });
  }
};

TEST(QuietTimers, ATickThatChangesNothingWakesNobodyAndRunsAtTheLatestHalfASecondLate) {
  PollerFixture f;
  // The first poll changes Shown from empty to "same". Every later poll writes that same value
  // again.
  f.form.poll = [](Poller& w) { w.Shown().Caption("same"); };
  f.face.Advance(Millis(1500));
  // 100: the caption changes; 200: nothing changes, so the timer goes quiet; from then on a
  // tick is due every 100 ms but comes 500 ms late, and never piles up.
  EXPECT_THAT(f.form.polls, ElementsAre(100, 200, 800, 1400));
}

// With Beat on, the quiet Poll ticks ride Beat's wake-ups at 500, 1000 and 1500 instead of its own
// late times of 800 and 1400.
TEST(QuietTimers, AQuietTimerTicksWithTheWakeUpsOfOthers) {
  PollerFixture f;
  f.form.poll = [](Poller& w) { w.Shown().Caption("same"); };
  f.runtime.Dispatch([&] { f.form.Beat().Enabled(true); });
  f.face.Advance(Millis(1600));
  EXPECT_THAT(f.form.polls, ElementsAre(100, 200, 500, 1000, 1500));
}

// After 250 ms Poll is quiet, because its tick at 200 wrote what the tick at 100 already had.
// Changing either thing it read brings its next tick back to 300.
TEST(QuietTimers, WhatATickReadChangingPutsItBackOnTime) {
  struct Case {
    const char* what;
    std::function<void(PollerFixture&)> change;
  };
  const std::vector<Case> cases = {
      {"the address its view reports",
       [](PollerFixture& f) { f.face.View(f.form, "View").SetLocation("http://example.org/"); }},
      {"a property another handler writes",
       [](PollerFixture& f) { f.runtime.Dispatch([&] { f.form.Shown().Caption("new"); }); }},
  };
  for (const Case& c : cases) {
    PollerFixture f;
    f.form.poll = [](Poller& w) {
      // A mirror: copies what it reads, so it changes nothing while the view stays put.
      w.Get<runtime::Label>("Beats").Caption(w.View().LocationURL() + " " + w.Shown().Caption());
    };
    f.face.Advance(Millis(250));
    // Checking that Poll is quiet before the change shows the case is waking a quiet timer, not
    // one that was still on time.
    ASSERT_TRUE(f.runtime.Quiet(f.form.Get<runtime::Timer>("Poll"))) << c.what;
    c.change(f);
    f.face.Advance(Millis(60));  // quiet, it would have come at 800
    EXPECT_THAT(f.form.polls, ElementsAre(100, 200, 300)) << c.what;
  }
}

// The first poll turns Beat on, a change. The second writes the same state and so goes quiet.
// Turning Beat off from outside changes what the tick wrote, so Poll comes at 300 and turns Beat
// back on.
TEST(QuietTimers, WhatATickWroteChangingWakesItToo) {
  // A re-arm: it enables a timer that is already on, until someone turns that timer off.
  PollerFixture f;
  f.form.poll = [](Poller& w) { w.Beat().Enabled(true); };
  f.face.Advance(Millis(250));
  ASSERT_TRUE(f.runtime.Quiet(f.form.Get<runtime::Timer>("Poll")));
  f.runtime.Dispatch([&] { f.form.Beat().Enabled(false); });
  f.face.Advance(Millis(60));
  EXPECT_THAT(f.form.polls, ElementsAre(100, 200, 300));
  EXPECT_TRUE(f.form.Beat().Enabled());
}

// Navigating and reading the screen leave Poll on its 100 ms schedule, giving ten ticks in 1000
// ms.
TEST(QuietTimers, ATickThatActsOrReadsWhatTheRuntimeCannotSeeIsNeverQuiet) {
  struct Case {
    const char* what;
    std::function<void(Poller&)> poll;
  };
  const std::vector<Case> cases = {
      {"navigates", [](Poller& w) { w.View().Navigate("about:blank"); }},
      {"reads the screen", [](Poller& w) { (void)w.runtime().Screen().Width(); }},
  };
  for (const Case& c : cases) {
    PollerFixture f;
    f.form.poll = c.poll;
    f.face.Advance(Millis(1000));
    EXPECT_EQ(f.form.polls.size(), 10u) << c.what;
  }
}

// Both windows' Poll timers fire at 100 in one wake-up, and each writes the first window's
// caption: "tick 1", then "tick 2". The journal holds one caption line, carrying the last value.
TEST(PeerUpdates, WritesWithinOneWakeUpReachTheWindowOnceWithTheLastValue) {
  // Two windows' timers write the same window's caption in the same wake-up.
  headless::HeadlessFace face;
  runtime::Runtime runtime{face.Faces(), "Poller"};
  Poller first(runtime, face);
  Poller second(runtime, face);
  int ticks = 0;
  auto writeCaption = [&](Poller&) { first.Caption("tick " + std::to_string(++ticks)); };
  first.poll = writeCaption;
  second.poll = writeCaption;
  runtime.Dispatch([&] {
    first.Show();
    second.Show();
  });
  // Clearing the journal after Show leaves only the lines made during the advance.
  face.ClearJournal();
  face.Advance(Millis(100));
  std::vector<std::string> captions;
  for (const std::string& line : face.Journal()) {
    if (line.rfind("caption", 0) == 0) captions.push_back(line);
  }
  EXPECT_THAT(captions, ElementsAre("caption poller#1 tick 2"));
}

// Fast's first tick at 200 throws error 5. The box is captioned with the name the runtime was
// built with, and its text joins the number and the message. The program ends, Advance returns
// false, and a later advance adds no ticks.
TEST(Dispatch, ARunTimeErrorShowsTheMessageAndEndsTheProgram) {
  Fixture f;
  f.form->onTick = [&](const std::string& name) {
    if (name == "fast") throw runtime::RuntimeError(5, "Invalid procedure call or argument");
  };
  f.Load();
  EXPECT_FALSE(f.Advance(1000));
  ASSERT_EQ(f.face.MessageBoxes().size(), 1u);
  EXPECT_EQ(f.face.MessageBoxes()[0].caption, "Ticker");
  EXPECT_EQ(f.face.MessageBoxes()[0].text,
            "Run-time error '5':\n\nInvalid procedure call or argument");
  EXPECT_TRUE(f.face.EndCalled());
  EXPECT_THAT(f.form->ticks, ElementsAre("fast@200"));
  // Nothing runs after the end.
  f.Advance(1000);
  EXPECT_THAT(f.form->ticks, ElementsAre("fast@200"));
}

// ResumeNext is static and needs no runtime. The error abandons the rest of its own lambda, so 2
// is never pushed, and it does not escape. The calls before and after run normally.
TEST(Dispatch, ResumeNextAbandonsOnlyTheFailingStatement) {
  std::vector<int> done;
  runtime::Runtime::ResumeNext([&] { done.push_back(1); });
  runtime::Runtime::ResumeNext([&] {
    throw runtime::RuntimeError(380, "Invalid property value");
    done.push_back(2);
  });
  runtime::Runtime::ResumeNext([&] { done.push_back(3); });
  EXPECT_THAT(done, ElementsAre(1, 3));
}

// End from the slow tick at 500 stops the fast tick due at 600. It also disarms every timer and
// makes Advance return false.
TEST(Dispatch, EndStopsEveryHandlerAtOnce) {
  Fixture f;
  f.form->onTick = [&](const std::string& name) {
    if (name == "slow") f.runtime.End();
  };
  f.Load();
  EXPECT_FALSE(f.Advance(600));
  EXPECT_THAT(f.form->ticks, ElementsAre("fast@200", "fast@400", "slow@500"));
  EXPECT_EQ(f.runtime.ArmedTimers(), 0u);
}

// The default instance is loaded by the dispatched Hide, and a later Default call finds it loaded.
// A Ticker built directly starts unloaded. Reading a property loads it, and Unload drops the
// changed caption, so the next read loads it again with the layout's empty values.
TEST(Instances, ADefaultInstanceLoadsOnUseAndAnUnloadedOneLoadsAfresh) {
  headless::HeadlessFace face;
  runtime::Runtime runtime{face.Faces(), "Ticker"};
  runtime::FormLayout layout = TickerLayout(200, true);
  struct Keeper : runtime::Form {
    using runtime::Form::Form;
    void Bind() override {}
  };
  runtime.Dispatch([&] { runtime.Default<Keeper>(layout).Hide(); });  // keeps the program alive
  EXPECT_TRUE(runtime.Default<Keeper>(layout).IsLoaded());

  Ticker standalone(runtime, layout, face);
  EXPECT_FALSE(standalone.IsLoaded());
  runtime.Dispatch([&] {
    EXPECT_FALSE(standalone.Visible());  // reading a property loads it
    EXPECT_TRUE(standalone.IsLoaded());
    standalone.Get<runtime::Label>("Caption").Caption("changed");
    standalone.Unload();
    EXPECT_EQ(standalone.Caption(), "");  // loads again, in the layout's state
    EXPECT_EQ(standalone.Get<runtime::Label>("Caption").Caption(), "");
    standalone.Unload();
  });
}

// --- Wiring from a table

runtime::FormLayout PanelLayout() {
  using K = runtime::ControlKind;
  runtime::FormLayout layout;
  layout.className = "panel";
  layout.clientWidth = 1500;
  layout.clientHeight = 1500;
  layout.controls = {
      {.kind = K::Frame, .name = "Panel", .rect = {0, 0, 1500, 1500}},
      {.kind = K::Label, .name = "Caption", .container = "Panel", .rect = {0, 0, 600, 300}},
      {.kind = K::Timer, .name = "Tick", .enabled = true, .interval = 100},
  };
  return layout;
}

// Bind hands the wiring table to runtime::Wire at load. Wire points the listed members at their
// controls and routes each listed event to its member handler. The handlers have different
// signatures so that the tests can check argument matching.
class Wired : public runtime::Form {
 public:
  Wired(runtime::Runtime& runtime, const runtime::FormLayout& layout, runtime::Wiring<Wired> wiring)
      : runtime::Form(runtime, layout), wiring_(std::move(wiring)) {}

  std::vector<std::string> calls;
  runtime::Frame* panel = nullptr;
  runtime::Label* caption = nullptr;
  runtime::Timer* tick = nullptr;

  void Caption_Click() { calls.push_back("click"); }
  // CStr renders the coordinates, so 30 appears as "30" and 45.5 as "45.5".
  void Panel_MouseUp(int Button, int Shift, float X, float Y) {
    calls.push_back("up " + std::to_string(Button) + " " + std::to_string(Shift) + " " +
                    runtime::CStr(X) + " " + runtime::CStr(Y));
  }
  void Panel_MouseMove() { calls.push_back("move"); }
  void Tick_Timer() { calls.push_back("tick"); }

 protected:
  void Bind() override { runtime::Wire(*this, wiring_); }

 private:
  runtime::Wiring<Wired> wiring_;
};

TEST(Wiring, PointsMembersAtTheirControlsAndHandsEachEventToItsHandler) {
  headless::HeadlessFace face;
  runtime::Runtime runtime{face.Faces(), "Panel"};
  runtime::FormLayout layout = PanelLayout();
  using E = runtime::Event;
  // Caption's MouseUp is routed to Panel_MouseMove, which takes no arguments. The row shows that a
  // mouse event may go to a handler that ignores the mouse data.
  Wired form(
      runtime, layout,
      {.controls = {{"Panel", &Wired::panel}, {"Caption", &Wired::caption}, {"Tick", &Wired::tick}},
       .events = {{"Caption", E::Click, &Wired::Caption_Click},
                  {"Panel", E::MouseUp, &Wired::Panel_MouseUp},
                  {"Caption", E::MouseUp, &Wired::Panel_MouseMove},
                  {"Panel", E::MouseMove, &Wired::Panel_MouseMove},
                  {"Tick", E::Timer, &Wired::Tick_Timer}}});
  runtime.Dispatch([&] { form.Show(); });
  EXPECT_EQ(form.panel, form.Find("Panel"));
  EXPECT_EQ(form.caption, form.Find("Caption"));
  EXPECT_EQ(form.tick, form.Find("Tick"));

  // The right button with shift comes out as "up 2 1 30 45.5". The argument-less MouseUp and the
  // MouseMove each add "move". Panel's click has no row and adds nothing, and the 100 ms advance
  // adds "tick".
  form.caption->RaiseClick();
  form.panel->RaiseMouseUp({runtime::kRightButton, runtime::kShiftMask, 30, 45.5f});
  form.caption->RaiseMouseUp({runtime::kLeftButton, 0, 1, 2});  // a handler without arguments
  form.panel->RaiseMouseMove({0, 0, 7, 8});
  form.panel->RaiseClick();  // no handler: nothing
  face.Advance(Millis(100));
  EXPECT_THAT(form.calls, ElementsAre("click", "up 2 1 30 45.5", "move", "move", "tick"));
}

// Each mismatch between the table and the layout makes Show throw std::logic_error. The form is
// then left unloaded, with no controls, and the runtime lists no loaded forms.
TEST(Wiring, ATableThatDoesNotFitTheLayoutIsRefusedAtLoad) {
  using E = runtime::Event;
  struct Case {
    const char* what;
    runtime::Wiring<Wired> wiring;
  };
  const std::vector<Case> cases = {
      {"a member naming a missing control", {.controls = {{"Missing", &Wired::caption}}}},
      {"a member of another kind", {.controls = {{"Caption", &Wired::tick}}}},
      {"an event of a missing control", {.events = {{"Missing", E::Click, &Wired::Caption_Click}}}},
      {"a timer event on a label", {.events = {{"Caption", E::Timer, &Wired::Tick_Timer}}}},
      {"a click handler that wants the mouse",
       {.events = {{"Caption", E::Click, &Wired::Panel_MouseUp}}}},
      {"a timer handler that wants the mouse",
       {.events = {{"Tick", E::Timer, &Wired::Panel_MouseUp}}}},
  };
  for (const Case& c : cases) {
    headless::HeadlessFace face;
    runtime::Runtime runtime{face.Faces(), "Panel"};
    runtime::FormLayout layout = PanelLayout();
    Wired form(runtime, layout, c.wiring);
    EXPECT_THROW(runtime.Dispatch([&] { form.Show(); }), std::logic_error) << c.what;
    EXPECT_FALSE(form.IsLoaded()) << c.what;
    EXPECT_TRUE(runtime.LoadedForms().empty()) << c.what;
    EXPECT_TRUE(form.Controls().empty()) << c.what;
  }
}

// CInt rounds halves to even, so 2.5 gives 2 and 3.5 gives 4. It accepts 32767 and throws a
// RuntimeError for 32768. Right and Left cap the count at the string's length, so Right("abc", 5)
// returns "abc".
TEST(Conversions, IntegersAndStringFunctions) {
  EXPECT_EQ(runtime::CInt(32767), 32767);
  EXPECT_EQ(runtime::CInt(2.5), 2);
  EXPECT_EQ(runtime::CInt(3.5), 4);
  EXPECT_THROW(runtime::CInt(32768), runtime::RuntimeError);
  EXPECT_EQ(runtime::Right("abc", 1), "c");
  EXPECT_EQ(runtime::Right("abc", 5), "abc");
  EXPECT_EQ(runtime::Left("abc", 2), "ab");
  EXPECT_EQ(runtime::Left("", 0), "");
}

}  // namespace
