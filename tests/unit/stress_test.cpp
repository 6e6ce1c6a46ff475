// Seeded random sequences of everything a user and the desktop can do to the windows (clicks of
// every button on every reachable control, hovering, menu and picker choices, typing, the
// addresses a chat view reports, message boxes answered after a while, time running in steps of
// every size), with the program's invariants checked after every step.
//
// The test command runs a fixed set of seeds. A long run by hand, e.g. 200 seeds of 2000 steps:
//   VELVETDEN_STRESS_SEEDS=200 VELVETDEN_STRESS_STEPS=2000 build/ci/tests/unit/velvetden_unit_tests
//   --gtest_filter='Stress.*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "forms/config.h"
#include "program.h"

using testing_support::Program;

namespace {

namespace site = velvetden::site;

// An unset or empty variable gives the fallback. Otherwise atoi is used, so text that is not a
// number gives 0, and 0 seeds would run no sequence.
int EnvNumber(const char* name, int fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  return std::atoi(text);
}

class Stress {
 public:
  explicit Stress(std::uint64_t seed) : seed_(seed), rng_(seed) {
    // The handlers are installed before Start, so boxes and popup menus raised during start-up are
    // also answered. Answer runs while the box is open, so time passes inside it.
    program_.face.onMessageBox = [this](const headless::MessageBoxRecord& box) { Answer(box); };
    program_.face.onPopupMenu = [this](runtime::Form&, runtime::MenuItem& menu) {
      return ChooseItem(menu);
    };
  }

  // Runs the steps; returns "" or what went wrong, with the steps that led there.
  std::string Run(int steps) {
    if (!program_.Start()) return Fail("the program ended while starting");
    // main_ is taken after a successful start. Check requires it to stay the first loaded chat
    // window for the whole run.
    main_ = &program_.Main();
    if (std::string broken = Check(); !broken.empty()) return Fail(broken);
    for (int step = 0; step < steps; ++step) {
      // Run returns false once the program has ended. AfterEnd then decides whether that end was
      // legitimate and checks that nothing runs afterwards.
      bool running = program_.Run([&] { Act(); });
      if (!running) return AfterEnd();
      if (std::string broken = Check(); !broken.empty()) return Fail(broken);
    }
    return "";
  }

  int ExitsChosen() const { return exits_; }
  const std::vector<std::string>& Boxes() const { return boxes_; }
  std::size_t MostChatWindows() const { return mostChats_; }

 private:
  // --- Acting

  template <class T>
  const T& Pick(const std::vector<T>& from) {
    // from must not be empty, since size() - 1 would wrap around. Callers guard this, for example
    // Act waits instead when no targets exist.
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng_)];
  }
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }

  // Time in steps of every size: a tick or two, a loading step, a few seconds.
  int SomeTime() {
    // Each of the five bands is equally likely, and the bands overlap. Tiny steps land between
    // timer ticks, while long ones cross whole loading phases.
    switch (Between(0, 4)) {
      case 0:
        return Between(0, 5);
      case 1:
        return Between(1, 120);
      case 2:
        return Between(100, 700);
      case 3:
        return Between(500, 3000);
      default:
        return Between(3000, 8000);
    }
  }

  std::vector<runtime::Form*> Windows() const {
    std::vector<runtime::Form*> all;
    // Forms are listed in the order chat windows, room picker, about window. Any of the three may
    // be absent or loaded more than once.
    for (const char* name : {"browser", "rooms", "about"}) {
      for (runtime::Form* form : program_.runtime.Loaded(name)) all.push_back(form);
    }
    return all;
  }

  struct Target {
    runtime::Form* form;
    std::string control;
  };

  // Controls a user can reach now, of every window.
  std::vector<Target> Reachable() const {
    std::vector<Target> targets;
    for (runtime::Form* form : Windows()) {
      for (const auto& control : form->Controls()) {
        if (headless::User::CanReach(*form, *control)) targets.push_back({form, control->Name()});
      }
    }
    return targets;
  }

  void Act() {
    headless::User& user = program_.user;
    // The roll splits the steps into bands: 0–24 wait, 25–41 click, 42–53 mouse-up, 54–67 hover,
    // 68–79 address report, 80–89 room choice and 90–99 typing. With no reachable control every
    // step waits, so Pick never sees an empty list.
    const int roll = Between(0, 99);
    std::vector<Target> targets = Reachable();
    if (roll < 25 || targets.empty()) {
      int ms = SomeTime();
      Log("wait " + std::to_string(ms));
      program_.face.Advance(runtime::Millis(ms));
    } else if (roll < 42) {
      const Target& t = Pick(targets);
      Log("click " + Name(t));
      user.Click(*t.form, t.control);
    } else if (roll < 54) {
      const Target& t = Pick(targets);
      // The right button is listed twice, so it comes up half the time. The shift state is drawn
      // from 0 to 7.
      const int button = Pick(std::vector<int>{runtime::kLeftButton, runtime::kRightButton,
                                               runtime::kRightButton, runtime::kMiddleButton});
      Log("mouse-up " + std::to_string(button) + " " + Name(t));
      user.MouseUp(*t.form, t.control, button, Between(0, 7));
    } else if (roll < 68) {
      const Target& t = Pick(targets);
      Log("hover " + Name(t));
      user.MouseMove(*t.form, t.control);
    } else if (roll < 80) {
      ReportAddress();
    } else if (roll < 90) {
      ChooseRoom();
    } else {
      // Typing into a field or a chooser.
      std::vector<Target> fields;
      for (const Target& t : targets) {
        auto kind = t.form->Find(t.control)->Kind();
        if (kind == runtime::ControlKind::TextBox || kind == runtime::ControlKind::ComboBox) {
          fields.push_back(t);
        }
      }
      // If no text box or combo box is reachable, this step does nothing and is not logged.
      if (fields.empty()) return;
      const Target& t = Pick(fields);
      std::string text = Pick(std::vector<std::string>{"", "Gameroom", "800x600", "x"});
      Log("type '" + text + "' " + Name(t));
      user.Type(*t.form, t.control, text);
    }
  }

  // A chat view reports an address: where it was sent, an allowed one, or anything else.
  void ReportAddress() {
    // Check has already required at least one chat window, so this list is never empty here.
    auto chats = program_.runtime.Loaded("browser");
    runtime::Form& window = *Pick(chats);
    headless::HeadlessWebView& view = program_.face.View(window, "chat");
    // 40% of reports just complete the current navigation. The rest set one of the site's
    // addresses, a variant of the base address, an empty string or a foreign address.
    if (Chance(0.4)) {
      Log("view completes " + Label(window));
      view.Complete();
      return;
    }
    const std::string& base = velvetden::SiteBase();
    std::string address = Pick(std::vector<std::string>{
        site::Home(), site::RoomsPage(), site::Gameroom(), site::Westside(), site::kBlank,
        site::GameroomLink(), base, base + "/westside/#top", base + "/elsewhere.html", "",
        "http://elsewhere.example/", "about:blank#x"});
    Log("view reports '" + address + "' " + Label(window));
    view.SetLocation(address);
  }

  void ChooseRoom() {
    // Rooms are chosen only while the picker is shown, not just loaded.
    if (!program_.user.Shown("rooms")) return;
    std::string room =
        Pick(std::vector<std::string>{"Velvet Den", "Dual Login", "Gameroom", "Westside Chat"});
    Log("picker " + room);
    program_.user.Select(program_.user.Window("rooms"), "ComboBox1", room);
  }

  std::string ChooseItem(runtime::MenuItem& menu) {
    std::vector<std::string> items;
    std::string exit;
    for (runtime::MenuItem* item : menu.Items()) {
      // Hidden, disabled and separator items cannot be chosen. "Exit" is set apart so that ending
      // the program stays rare.
      if (!item->Visible() || !item->Enabled() || item->IsSeparator()) continue;
      if (item->Caption() == "Exit") {
        exit = item->Name();
      } else {
        items.push_back(item->Name());
      }
    }
    std::string choice;
    // Exit is taken with 4% chance when it is offered. Otherwise, 90% of the time a random other
    // item is picked. An empty choice dismisses the menu.
    if (!exit.empty() && Chance(0.04)) {
      choice = exit;
      // Counting Exit choices lets AfterEnd tell a chosen end from an unexpected one.
      ++exits_;
    } else if (!items.empty() && !Chance(0.1)) {
      choice = Pick(items);
    }
    Log("  popup choice '" + choice + "'");
    return choice;
  }

  // The user reads the box for a while; timers tick and views report addresses meanwhile.
  void Answer(const headless::MessageBoxRecord& box) {
    Log("  box '" + box.text + "'");
    boxes_.push_back(box.text);
    // Boxes of several windows may stand open together, never two of one window.
    for (runtime::Form* w : Windows()) {
      // A doubled box is noted here, while the box is open, because it has closed again by the
      // time Check runs.
      if (program_.face.OpenMessageBoxes(*w) > 1) doubled_ = Label(*w);
    }
    int ms = Chance(0.3) ? 0 : SomeTime();
    // The wait is split so an address report can fall in the middle of it. For example, 701 ms
    // becomes 350 ms, then the report, then 351 ms.
    program_.face.Advance(runtime::Millis(ms / 2));
    if (Chance(0.3)) ReportAddress();
    program_.face.Advance(runtime::Millis(ms - ms / 2));
    Log("  box answered after " + std::to_string(ms));
  }

  // --- Checking

  std::string Check() {
    headless::User& user = program_.user;
    auto chats = program_.runtime.Loaded("browser");
    if (chats.empty() || chats.front() != main_) return "the main window was unloaded";
    mostChats_ = std::max(mostChats_, chats.size());
    std::set<const runtime::Form*> live(chats.begin(), chats.end());
    // Entries of unloaded windows are dropped, so a new window at a reused address is not judged
    // by an old window's splash state.
    for (auto it = splashGone_.begin(); it != splashGone_.end();) {
      it = live.count(it->first) != 0 ? std::next(it) : splashGone_.erase(it);
    }
    for (runtime::Form* w : chats) {
      const std::string who = Label(*w);
      float value = user.Value(*w, "ProgressBar1");
      // Progress must stay between 0 and 100 and move only in steps of 2.
      if (value < 0 || value > 100 || std::fmod(value, 2.0f) != 0) {
        return who + ": progress " + std::to_string(value);
      }
      int dots = 0;
      for (const char* timer : {"Timer5", "Timer6", "Timer7", "Timer8"}) {
        dots += user.Enabled(*w, timer) ? 1 : 0;
      }
      const bool loaded = user.Text(*w, "Label12") == "Loaded";
      // While Label12 does not read "Loaded", exactly one of the four dot timers runs; once
      // loaded, none does.
      if (dots != (loaded ? 0 : 1)) {
        return who + ": " + std::to_string(dots) + " dot timers on, loading " +
               (loaded ? "ended" : "going on");
      }
      const bool splash = user.Visible(*w, "box");
      // Once a window's splash has been hidden it must never become visible again.
      if (splash && splashGone_[w]) return who + ": the hidden splash came back";
      if (!splash) splashGone_[w] = true;
      if (program_.face.OpenMessageBoxes(*w) > 1) return who + ": two boxes open";
    }
    const std::size_t title = std::string(velvetden::kTitleText).size();
    const std::size_t caption = user.Caption("browser").size();
    // The shared caption is either the bare title or the marquee text, which is 150 characters
    // longer.
    if (caption != title && caption != title + 150) {
      return "the title is " + std::to_string(caption) + " characters long";
    }
    for (const std::string& text : boxes_) {
      // Any run-time error box seen so far fails the run, even if it was answered long ago.
      if (text.rfind("Run-time error", 0) == 0) return "a run-time error: " + text;
    }
    if (!doubled_.empty()) return doubled_ + ": a box opened over its own box";
    return "";
  }

  // The program ended: it must have been "Exit", and nothing may run any more.
  std::string AfterEnd() {
    if (exits_ == 0) return Fail("the program ended without Exit");
    // After the end, only a run-time error among Check's findings fails the run; its other
    // findings are ignored here.
    if (std::string broken = Check(); !broken.empty() && broken.rfind("a run-time", 0) == 0) {
      return Fail(broken);
    }
    const std::size_t lines = program_.face.Journal().size();
    // A minute of time, then clicks and right-button releases on every control still reachable.
    // Any new journal line shows that a timer or handler ran after the end.
    program_.Advance(60000);
    for (const Target& t : Reachable()) {
      program_.Run([&] { program_.user.Click(*t.form, t.control); });
      program_.Run([&] { program_.user.MouseUp(*t.form, t.control, runtime::kRightButton); });
    }
    if (program_.face.Journal().size() != lines) {
      return Fail("something ran after the end: " + program_.face.Journal().back());
    }
    return "";
  }

  // --- Reporting

  std::string Label(const runtime::Form& form) const { return program_.face.Label(form); }
  std::string Name(const Target& t) const { return Label(*t.form) + "." + t.control; }
  void Log(std::string line) {
    steps_.push_back(std::move(line));
    // Only the last 60 steps are kept, which is enough to show how a failure was reached without
    // an unbounded log.
    if (steps_.size() > 60) steps_.erase(steps_.begin());
  }
  std::string Fail(const std::string& what) const {
    std::ostringstream out;
    out << "seed " << seed_ << ": " << what << "\nlast steps:\n";
    for (const std::string& line : steps_) out << "  " << line << "\n";
    return out.str();
  }

  std::uint64_t seed_;
  // The generator is seeded with the seed alone, so a failing seed replays the same sequence.
  std::mt19937_64 rng_;
  Program program_;
  runtime::Form* main_ = nullptr;
  std::map<const runtime::Form*, bool> splashGone_;
  std::vector<std::string> boxes_;
  std::vector<std::string> steps_;
  std::string doubled_;
  std::size_t mostChats_ = 0;
  int exits_ = 0;
};

TEST(Stress, RandomUseKeepsEveryInvariant) {
  const int seeds = EnvNumber("VELVETDEN_STRESS_SEEDS", 24);
  const int steps = EnvNumber("VELVETDEN_STRESS_STEPS", 300);
  int exits = 0;
  std::size_t mostChats = 0;
  std::size_t boxes = 0;
  // Seeds run from 1 to the count and stop at the first failing one, so its report is not buried
  // under later ones.
  for (int seed = 1; seed <= seeds; ++seed) {
    Stress stress(static_cast<std::uint64_t>(seed));
    std::string broken = stress.Run(steps);
    EXPECT_EQ(broken, "");
    exits += stress.ExitsChosen();
    mostChats = std::max(mostChats, stress.MostChatWindows());
    boxes += stress.Boxes().size();
    if (!broken.empty()) break;
  }
  // The sequences go where the faults would be: further chat windows, warnings, and the end of
  // the program now and then, not always.
  if (seeds >= 20 && steps >= 250) {
    EXPECT_GE(mostChats, 3u);
    EXPECT_GT(boxes, 0u);
    EXPECT_GT(exits, 0);
    EXPECT_LT(exits, seeds);
  }
}

}  // namespace
