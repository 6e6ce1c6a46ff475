// The web views' rules on virtual time, without a display: a view's recovery as event sequences
// and the actions they lead to, where addresses go, the pace of outside starts, dialogs in a loop.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "clock.h"
#include "web/drop_script.h"
#include "web/recovery_machine.h"
#include "web/save_rules.h"
#include "web/web_rules.h"
#include "web/zoom_steps.h"
#include "write_pace.h"

namespace desktop {
namespace {

using namespace std::chrono_literals;
using namespace recovery;

// One event of a recovery case and the moment it happens, counted from the case's start. RunCases
// moves the virtual clock to that moment before handing the event to the machine, so steps are
// written in time order. Steps that share a moment are handled in list order, all at the same
// instant.
struct Step {
  std::chrono::milliseconds at;  // since the case began
  Event event;
};

// A named script of events with what must come of it: the joined descriptions of each step's
// actions, then the machine's location and whether a navigation is still pending after the last
// step.
struct RecoveryCase {
  const char* name;
  std::vector<Step> steps;
  // Each step's actions (Describe), the steps' joined by " | ".
  std::string actions;
  // Afterwards, with no address from the engine.
  std::string location;
  // What NavigationPending must return once every step has been handled.
  bool pending;
};

// Two addresses on one test site: A is the page a view shows or recovers, and B is the client's
// later load that competes with it.
const std::string A = "https://chat.test/a";
const std::string B = "https://chat.test/b";

// A view whose web process is up and shows A.
std::vector<Step> Showing(std::chrono::milliseconds at = 0ms) {
  // All four events come at one moment: the client's load, the engine's start, its report of A,
  // and the commit. Together they leave the view showing A with nothing pending.
  return {{at, LoadAsked{A}}, {at, LoadStarted{}}, {at, AddressReported{A}}, {at, LoadCommitted{}}};
}
// The four segments these steps produce when the stall waits are filtered out. With the stall
// limit kept, the first segment also holds "wait stall 30000ms" and the commit a "stop stall", so
// the second test writes that form out in full.
const std::string kShowing = "load " + A + "; changed | changed | changed | changed";

// Joins two scripts, a's steps first and then b's, so a case can read Showing() + its own steps.
// The left side is taken by value and returned after the append.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Runs each case on virtual time; withStall: the stall limit's waits are part of the actions.
void RunCases(const std::vector<RecoveryCase>& cases, bool withStall) {
  // Each case gets a fresh virtual clock and machine, so no timer or count carries over from an
  // earlier case.
  for (const RecoveryCase& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualClock clock;
    const Instant start = clock.Now();
    Machine machine;
    std::string actions;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      // Moves the clock by exactly the gap to the step's moment. If the clock is at start+100ms
      // and the step is at 1100ms, it advances 1000ms. For steps at the same moment the gap is
      // zero.
      clock.Advance(start + step.at - clock.Now());
      // The machine answers one event at the current virtual instant with the list of actions it
      // wants carried out.
      Actions done = machine.Handle(step.event, clock.Now());
      // Without the stall limit, every Wait and StopWaiting on Timer::Stall is removed before the
      // actions are described. Waits on other timers (start-limit, reload, retry) stay in the
      // string.
      if (!withStall) {
        std::erase_if(done, [](const Action& action) {
          const auto* wait = std::get_if<Wait>(&action);
          const auto* stop = std::get_if<StopWaiting>(&action);
          return (wait != nullptr && wait->timer == Timer::Stall) ||
                 (stop != nullptr && stop->timer == Timer::Stall);
        });
      }
      // The " | " is added even when a step produced no action. That is why expected strings hold
      // "|  |" where an event was ignored.
      if (i > 0) actions += " | ";
      // Describe joins one step's actions with "; ", in the order the machine returned them.
      actions += Describe(done);
    }
    EXPECT_EQ(actions, c.actions);
    // An empty string stands for "no address from the engine", so the location checked is the one
    // the machine keeps by itself.
    EXPECT_EQ(machine.Location(""), c.location);
    EXPECT_EQ(machine.NavigationPending(), c.pending);
  }
}

// Runs without the stall limit's waits, so these cases show only the start limit, reloads after an
// ended process and the first error page.
TEST(ViewRecoveryMachine, EventSequencesLeadToTheirActions) {
  // In these cases a process that ends shortly after the last reload is reloaded later: 100ms,
  // then 2000ms. A third end gives up for the client's page with a 4000ms retry. Ends spaced
  // further apart are each reloaded after 100ms again.
  const std::vector<RecoveryCase> cases = {
      {"a first load waits for the web process to start, however long",
       {{0ms, LoadAsked{A}}, {5000ms, LoadStarted{}}},
       "load " + A + "; changed | changed",
       A,
       true},
      {"a commit ends the pending load", Showing(), kShowing, A, false},
      {"a load in a process that is up must start within the limit",
       Showing() + std::vector<Step>{{100ms, LoadAsked{B}}, {1100ms, TimerDue{Timer::StartLimit}}},
       kShowing + " | wait start-limit 1000ms; load " + B + "; changed | end process (did not " +
           "start) " + B + "; load " + B,
       B, true},
      {"a started load whose process does not answer at the limit",
       Showing() + std::vector<Step>{{100ms, LoadAsked{B}},
                                     {200ms, LoadStarted{}},
                                     {1100ms, TimerDue{Timer::StartLimit, false}}},
       kShowing + " | wait start-limit 1000ms; load " + B + "; changed | changed | end process " +
           "(does not answer) " + B + "; load " + B,
       B, true},
      {"a started load whose process answers is given its time",
       Showing() + std::vector<Step>{{100ms, LoadAsked{B}},
                                     {200ms, LoadStarted{}},
                                     {1100ms, TimerDue{Timer::StartLimit, true}}},
       kShowing + " | wait start-limit 1000ms; load " + B + "; changed | changed | ", B, true},
      {"a committed load calls the limit off",
       Showing() + std::vector<Step>{{100ms, LoadAsked{B}},
                                     {200ms, LoadCommitted{}},
                                     {1100ms, TimerDue{Timer::StartLimit}}},
       kShowing + " | wait start-limit 1000ms; load " + B + "; changed | stop start-limit; " +
           "changed | ",
       A,  // the engine has not reported B here
       false},
      {"a process that stops answering while a load is pending is ended at once",
       Showing() + std::vector<Step>{{100ms, LoadAsked{B}}, {150ms, AnswerChanged{false}}},
       kShowing + " | wait start-limit 1000ms; load " + B + "; changed | end process (does not " +
           "answer) " + B + "; stop start-limit; load " + B,
       B, true},
      {"a process that stops answering with nothing pending is left alone",
       Showing() + std::vector<Step>{{100ms, AnswerChanged{false}}}, kShowing + " | ", A, false},
      {"an ended process is replaced and its page reloaded soon",
       Showing() + std::vector<Step>{{1000ms, ProcessEnded{}},
                                     {1100ms, TimerDue{Timer::Reload}},
                                     {1300ms, LoadStarted{}},
                                     {1400ms, LoadCommitted{}}},
       kShowing + " | wait reload 100ms; changed | load " + A + "; changed | changed | changed", A,
       false},
      {"the view stands for its page while it is recovered",
       Showing() + std::vector<Step>{{1000ms, AddressReported{""}}, {1000ms, ProcessEnded{}}},
       kShowing + " | changed | wait reload 100ms; changed", A, false},
      {"ends in a row reload later, then give up for the client's page",
       Showing() + std::vector<Step>{{1000ms, ProcessEnded{}},
                                     {1100ms, TimerDue{Timer::Reload}},
                                     {3000ms, ProcessEnded{}},
                                     {5000ms, TimerDue{Timer::Reload}},
                                     {9000ms, ProcessEnded{}}},
       kShowing + " | wait reload 100ms; changed | load " + A + "; changed | wait reload 2000ms; " +
           "changed | load " + A + "; changed | not-shown page " + A + " (next try in 4000ms); " +
           "wait retry 4000ms; changed",
       A, false},
      {"ends further apart than the quick-end span each reload soon",
       Showing() + std::vector<Step>{{1000ms, ProcessEnded{}},
                                     {1100ms, TimerDue{Timer::Reload}},
                                     {1200ms, LoadCommitted{}},
                                     {11000ms, ProcessEnded{}},
                                     {11100ms, TimerDue{Timer::Reload}},
                                     {11200ms, LoadCommitted{}},
                                     {21200ms, ProcessEnded{}}},
       kShowing + " | wait reload 100ms; changed | load " + A + "; changed | changed | wait " +
           "reload 100ms; changed | load " + A + "; changed | changed | wait reload 100ms; changed",
       A, false},
      {"the client's own end of a stuck process is no end to recover from",
       Showing() + std::vector<Step>{{1000ms, ProcessEnded{true}}}, kShowing + " | ", A, false},
      {"an end before the view showed anything is not recovered",
       {{0ms, ProcessEnded{}}},
       "",
       "",
       false},
      {"the client's load replaces a recovery and starts the count afresh",
       Showing() + std::vector<Step>{{1000ms, ProcessEnded{}},
                                     {1050ms, LoadAsked{B}},
                                     {1100ms, TimerDue{Timer::Reload}},
                                     {1200ms, ProcessEnded{}},
                                     {1300ms, TimerDue{Timer::Reload}}},
       kShowing + " | wait reload 100ms; changed | stop reload; load " + B + "; changed |  | " +
           "wait reload 100ms; changed | load " + A + "; changed",
       A, true},
      {"a failed load shows the client's page at its address",
       {{0ms, LoadAsked{A}}, {10ms, LoadFailed{A, LoadFailed::Kind::Error, "refused"}}},
       "load " + A + "; changed | error page " + A + " (next try in 2000ms); wait retry 2000ms; " +
           "changed",
       A,
       true},
      {"a load called off for the next one leaves that one pending",
       {{0ms, LoadAsked{A}}, {10ms, LoadFailed{A, LoadFailed::Kind::Cancelled, "cancelled"}}},
       "load " + A + "; changed | ",
       A,
       true},
      {"a load the policy refused ends the pending load and leaves the page",
       {{0ms, LoadAsked{A}}, {10ms, LoadFailed{A, LoadFailed::Kind::Refused, "refused"}}},
       "load " + A + "; changed | ",
       "",
       false},
  };
  // Every load sets the stall limit and every commit calls it off: the cases about stalls and
  // reconnecting below show that wait, these leave it out.
  RunCases(cases, false);
}

// A load of A fails at a moment, and the engine shows the client's page at A in its place: the
// failed load's end, then the page's own start and commit.
std::vector<Step> FailsAt(std::chrono::milliseconds at) {
  // Five events at one moment, in the engine's order: the failure of the load of A, the commit
  // that ends it, then the client's page starting, reporting A and committing. Failed builds the
  // five action segments that match them.
  return {{at, LoadFailed{A, LoadFailed::Kind::Error, "refused"}},
          {at, LoadCommitted{}},
          {at, LoadStarted{}},
          {at, AddressReported{A}},
          {at, LoadCommitted{}}};
}
// What the view does then; a load the view tried again had its start limit set, which the failed
// load's end calls off.
std::string Failed(int nextTryMs, bool tried = true) {
  // Turns a wait into its text, so 4000 becomes "4000ms". The result is then five segments, one
  // per FailsAt event: the error page and retry wait, the start-limit stop (only when tried) and
  // four "changed".
  const std::string wait = std::to_string(nextTryMs) + "ms";
  return " | stop stall; error page " + A + " (next try in " + wait + "); wait retry " + wait +
         "; changed | " + (tried ? "stop start-limit; " : "") +
         "changed | changed | changed | changed";
}
// The first load of A, in a web process yet to start.
const std::string kFirstLoad = "wait stall 30000ms; load " + A + "; changed | changed";
// A's load again, the view's web process up.
const std::string kAgain = "wait start-limit 1000ms; wait stall 30000ms; load " + A + "; changed";
// The same after a wait was cut short.
const std::string kAgainAtOnce = "stop retry; " + kAgain;

TEST(ViewRecoveryMachine, AViewThatCannotLoadReconnectsByItself) {
  // A's load fails each time it is tried: the waits double up to the longest and stay there.
  std::vector<Step> growing = {{0ms, LoadAsked{A}}, {0ms, LoadStarted{}}};
  // The expected text starts with the first load, whose web process has yet to start: a stall wait
  // and the load, then "changed" for its start.
  std::string grown = kFirstLoad;
  // The moment of the next failure. It runs 0, 2000, 6000, 14000, 30000, 62000 and 122000 ms, and
  // the last retry comes at 182000 ms.
  std::chrono::milliseconds at = 0ms;
  // Each wait doubles the last, so 2000 becomes 4000, 8000, 16000 and then 32000. The next
  // doubling would be 64000, which is held at 60000, and the wait stays there.
  for (int wait : {2000, 4000, 8000, 16000, 32000, 60000, 60000}) {
    // The load of A fails at this moment and the client's page is shown in its place.
    growing = growing + FailsAt(at);
    // The very first failure comes from the first load, which had no start limit to call off.
    // Every later failure follows a retry that set one.
    grown += Failed(wait, at > 0ms);
    // The retry falls due exactly one wait after the failure.
    at += std::chrono::milliseconds(wait);
    // The retry's timer and the engine's start of the new load arrive at the same instant.
    growing = growing + std::vector<Step>{{at, TimerDue{Timer::Retry}}, {at, LoadStarted{}}};
    // The retry reloads A with a start limit and a stall wait, and the engine's start adds one
    // "changed".
    grown += " | " + kAgain + " | changed";
  }

  // These cases keep the stall limit's waits. The growing-wait case ends with a retry due, so a
  // navigation is still pending and the location is A.
  const std::vector<RecoveryCase> cases = {
      {"the waits grow from 2 s, twice the last each time, up to 60 s", growing, grown, A, true},
      {"a page that commits starts the waits afresh",
       std::vector<Step>{{0ms, LoadAsked{A}}, {0ms, LoadStarted{}}} + FailsAt(0ms) +
           std::vector<Step>{{2000ms, TimerDue{Timer::Retry}}, {2000ms, LoadStarted{}}} +
           FailsAt(2000ms) +
           std::vector<Step>{{6000ms, TimerDue{Timer::Retry}},
                             {6000ms, LoadStarted{}},
                             {6100ms, LoadCommitted{}},
                             {7000ms, LoadAsked{A}},
                             {7000ms, LoadStarted{}}} +
           FailsAt(7100ms),
       kFirstLoad + Failed(2000, false) + " | " + kAgain + " | changed" + Failed(4000) + " | " +
           kAgain + " | changed | stop start-limit; stop stall; changed | " + kAgain +
           " | changed" + Failed(2000),
       A, false},
      {"the network back and a wake-up each try a waiting view at once; the waits go on",
       std::vector<Step>{{0ms, LoadAsked{A}}, {0ms, LoadStarted{}}} + FailsAt(0ms) +
           std::vector<Step>{{500ms, NetworkBack{}}, {500ms, LoadStarted{}}} + FailsAt(600ms) +
           std::vector<Step>{{700ms, Woke{}}, {700ms, LoadStarted{}}} + FailsAt(800ms) +
           std::vector<Step>{{8800ms, TimerDue{Timer::Retry}}},
       kFirstLoad + Failed(2000, false) + " | " + kAgainAtOnce + " | changed" + Failed(4000) +
           " | " + kAgainAtOnce + " | changed" + Failed(8000) + " | " + kAgain,
       A, true},
      {"a shown page is never reloaded: not for the network, a wake-up or a late timer",
       Showing() + std::vector<Step>{{1000ms, NetworkBack{}},
                                     {1000ms, Woke{}},
                                     {31000ms, TimerDue{Timer::Stall}},
                                     {31000ms, TimerDue{Timer::Retry}}},
       "wait stall 30000ms; load " + A +
           "; changed | changed | changed | stop stall; changed |  | " + " |  | ",
       A, false},
      {"a load under way is not tried again for the network or a wake-up",
       Showing() +
           std::vector<Step>{{1000ms, LoadAsked{B}}, {1100ms, NetworkBack{}}, {1100ms, Woke{}}},
       "wait stall 30000ms; load " + A + "; changed | changed | changed | stop stall; changed | " +
           "wait start-limit 1000ms; wait stall 30000ms; load " + B + "; changed |  | ",
       B, true},
      {"the client's page's link is the view's try: it stops the wait, and its commit ends it",
       std::vector<Step>{{0ms, LoadAsked{A}}, {0ms, LoadStarted{}}} + FailsAt(0ms) +
           std::vector<Step>{{900ms, LoadStarted{}},
                             {1000ms, LoadCommitted{}},
                             {2000ms, TimerDue{Timer::Retry}},
                             {2000ms, NetworkBack{}}},
       kFirstLoad + Failed(2000, false) +
           " | stop retry; wait stall 30000ms; changed | stop stall; " + "changed |  | ",
       A, false},
      {"the client's own load replaces the wait",
       std::vector<Step>{{0ms, LoadAsked{A}}, {0ms, LoadStarted{}}} + FailsAt(0ms) +
           std::vector<Step>{{900ms, LoadAsked{B}}, {1000ms, Woke{}}},
       kFirstLoad + Failed(2000, false) +
           " | stop retry; wait start-limit 1000ms; wait stall 30000ms; " + "load " + B +
           "; changed | ",
       B, true},
      {"a load that neither commits nor fails within the limit has failed",
       std::vector<Step>{{0ms, LoadAsked{A}},
                         {0ms, LoadStarted{}},
                         {30000ms, TimerDue{Timer::Stall}},
                         // Showing the client's page calls the stalled load off.
                         {30000ms, LoadFailed{A, LoadFailed::Kind::Cancelled, "cancelled"}},
                         {30000ms, LoadCommitted{}},
                         {30000ms, LoadStarted{}},
                         {30000ms, LoadCommitted{}},
                         {32000ms, TimerDue{Timer::Retry}}},
       kFirstLoad + " | error page " + A +
           " (next try in 2000ms); wait retry 2000ms; changed |  | " +
           "changed | changed | changed | " + kAgain,
       A, true},
      {"a navigation of the page itself that stalls has failed too",
       Showing() + std::vector<Step>{{1000ms, LoadStarted{}},
                                     {1000ms, AddressReported{B}},
                                     {31000ms, TimerDue{Timer::Stall}}},
       "wait stall 30000ms; load " + A + "; changed | changed | changed | stop stall; changed | " +
           "wait stall 30000ms; changed | changed | error page " + B +
           " (next try in 2000ms); wait retry 2000ms; changed",
       B, false},
      {"a refused load leaves its page alive, with no limit running",
       Showing() + std::vector<Step>{{1000ms, LoadAsked{B}},
                                     {1100ms, LoadFailed{B, LoadFailed::Kind::Refused, "refused"}},
                                     {31000ms, TimerDue{Timer::Stall}}},
       "wait stall 30000ms; load " + A + "; changed | changed | changed | stop stall; changed | " +
           "wait start-limit 1000ms; wait stall 30000ms; load " + B + "; changed | stop stall | ",
       A, false},
      {"a try before the client's page started calls that page off: its commit is a page's",
       {{0ms, LoadAsked{A}},
        {0ms, LoadStarted{}},
        {100ms, LoadFailed{A, LoadFailed::Kind::Error, "refused"}},
        {100ms, LoadCommitted{}},
        {150ms, NetworkBack{}},
        {200ms, LoadStarted{}},
        {200ms, AddressReported{A}},
        {300ms, LoadCommitted{}},
        {40000ms, TimerDue{Timer::Stall}}},
       kFirstLoad + " | stop stall; error page " + A + " (next try in 2000ms); wait retry " +
           "2000ms; changed | changed | " + kAgainAtOnce + " | changed | changed | stop " +
           "start-limit; stop stall; changed | ",
       A,
       false},
      {"a web process that cannot be brought back waits too, and a wake-up tries at once",
       Showing() + std::vector<Step>{{1000ms, ProcessEnded{}},
                                     {1100ms, TimerDue{Timer::Reload}},
                                     {3000ms, ProcessEnded{}},
                                     {5000ms, TimerDue{Timer::Reload}},
                                     {9000ms, ProcessEnded{}},
                                     {9000ms, LoadStarted{}},
                                     {9000ms, LoadCommitted{}},
                                     {9500ms, Woke{}},
                                     {9600ms, LoadStarted{}},
                                     {9700ms, LoadCommitted{}},
                                     {20000ms, ProcessEnded{}}},
       "wait stall 30000ms; load " + A + "; changed | changed | changed | stop stall; changed | " +
           "wait reload 100ms; changed | wait stall 30000ms; load " + A + "; changed | stop " +
           "stall; wait reload 2000ms; changed | wait stall 30000ms; load " + A + "; changed | " +
           "stop stall; not-shown page " + A + " (next try in 4000ms); wait retry 4000ms; " +
           "changed | changed | changed | " + kAgainAtOnce +
           " | changed | stop start-limit; stop " + "stall; changed | " +
           "wait reload 100ms; changed",
       A, false},
  };
  // The stall waits stay in the descriptions here, because several cases turn on the 30-second
  // limit.
  RunCases(cases, true);
}

// RouteOf takes an address and whether it was asked for in a new window, and returns where that
// address goes.
TEST(AddressRoutes, EachSchemeGoesItsWay) {
  using R = AddressRoute;
  // Each address with its route inside the view and its route when a new window is asked for.
  struct Case {
    const char* uri;
    R inView;
    R newWindow;
  };
  // Per these cases, schemes match whatever their letter case. A scheme must start at the first
  // character and begin with a letter, so a leading space or digit drops the address. Addresses
  // that carry data or a blob show in the view but never open a new window.
  const Case cases[] = {
      {"http://chat.test/", R::Show, R::Browser},
      {"HTTPS://chat.test/room", R::Show, R::Browser},
      {"about:blank", R::Show, R::Drop},
      {"data:text/html,<p>hi</p>", R::Show, R::Drop},
      {"blob:https://chat.test/0f3c", R::Show, R::Drop},
      {"file:///etc/passwd", R::ClientOnly, R::Drop},
      {"FILE:///tmp/x", R::ClientOnly, R::Drop},
      {"javascript:alert(1)", R::Drop, R::Drop},
      {"JavaScript:alert(1)", R::Drop, R::Drop},
      {"vbscript:msgbox(1)", R::Drop, R::Drop},
      {"mailto:someone@chat.test", R::SchemeHandler, R::SchemeHandler},
      {"tel:+15550100", R::SchemeHandler, R::SchemeHandler},
      {"irc+ssl://chat.test/room", R::SchemeHandler, R::SchemeHandler},
      // No scheme at all, or not a valid one: nowhere.
      {"", R::Drop, R::Drop},
      {"chat.test/room", R::Drop, R::Drop},
      {"/room", R::Drop, R::Drop},
      {"1http://chat.test/", R::Drop, R::Drop},
      {" http://chat.test/", R::Drop, R::Drop},
      {":nothing", R::Drop, R::Drop},
  };
  // Every address is checked both ways, so a route that differs only for new windows is caught.
  for (const Case& c : cases) {
    EXPECT_EQ(RouteOf(c.uri, false), c.inView) << c.uri;
    EXPECT_EQ(RouteOf(c.uri, true), c.newWindow) << c.uri << " in a new window";
  }
}

// Pace checks a start with Allows, and only a start that actually happened is recorded with
// Started.
TEST(OutsideStartPace, OneStartASecondAndARefusalDoesNotPushTheNextBack) {
  // The pace reads this clock, and the test moves it by hand.
  VirtualClock clock;
  OutsideStartPace pace(clock);
  const Instant start = clock.Now();
  struct Attempt {
    std::chrono::milliseconds at;
    bool allowed;
  };
  // Starts are allowed at 0ms and refused at 1ms and 999ms. The start at 1000ms is allowed a full
  // second after the last allowed one, then 1500ms and 1999ms are refused, and 2000ms and 9000ms
  // are allowed.
  const Attempt attempts[] = {{0ms, true},     {1ms, false},    {999ms, false}, {1000ms, true},
                              {1500ms, false}, {1999ms, false}, {2000ms, true}, {9000ms, true}};
  for (const Attempt& a : attempts) {
    clock.Advance(start + a.at - clock.Now());
    const bool allowed = pace.Allows();
    EXPECT_EQ(allowed, a.allowed) << "at " << a.at.count() << " ms";
    // A refused attempt never calls Started, so it cannot push the next allowed start back.
    if (allowed) pace.Started();
  }
}

// At most three notifications count within any one-second window. Only the first drop of a page is
// reported, and NewPage makes the next drop reportable again.
TEST(NotificationPace, AFewASecondOverASlidingSecondAndTheFirstDropOfAPageReported) {
  VirtualClock clock;
  NotificationPace pace(clock);
  const Instant start = clock.Now();
  using Verdict = NotificationPace::Verdict;
  struct Notification {
    std::chrono::milliseconds at;
    Verdict verdict;
    bool newPageBefore = false;
  };
  // Trace: 0, 0 and 400ms fill the window, so 500ms is dropped and reported, and 600 and 999ms are
  // dropped quietly. At 1000ms both notifications from 0ms are exactly a second old and no longer
  // count, so two more show; 1001ms makes four and is dropped. At 1400ms the 400ms one has aged
  // out. At 1500ms the new page does not empty the window, but its drop is reported.
  const Notification notifications[] = {
      {0ms, Verdict::Show},
      {0ms, Verdict::Show},
      {400ms, Verdict::Show},
      {500ms, Verdict::DropAndReport},  // the fourth within a second
      {600ms, Verdict::Drop},           // reported once
      {999ms, Verdict::Drop},
      {1000ms, Verdict::Show},  // the first two are a second old: two may come
      {1000ms, Verdict::Show},
      {1001ms, Verdict::Drop},
      {1399ms, Verdict::Drop},
      {1400ms, Verdict::Show},
      {1500ms, Verdict::DropAndReport, true},  // another page: still paced, reported afresh
      {1500ms, Verdict::Drop},
      {5000ms, Verdict::Show},
  };
  for (const Notification& n : notifications) {
    clock.Advance(start + n.at - clock.Now());
    // The page changes just before this notification is judged.
    if (n.newPageBefore) pace.NewPage();
    EXPECT_EQ(pace.Judge(), n.verdict) << "at " << n.at.count() << " ms";
  }
}

// A tagged message is a 0x01 byte, the token, 0x02, the origin, 0x03, then the message. Anything
// else yields no value.
TEST(DialogTags, OnlyAMessageTaggedWithTheTokenNamesItsOrigin) {
  // The token the raw texts below must carry to count as tagged.
  const std::string token = "k3y";
  struct Case {
    const char* what;
    std::string raw;
    std::optional<DialogText> expected;
  };
  // The first 0x03 ends the origin, and further marks belong to the message. A token that only
  // begins the expected one, a different token, a missing end of origin, or a tag that does not
  // open the text all yield nothing.
  const Case cases[] = {
      {"tagged", "\x01k3y\x02http://site:1\x03Hello", DialogText{"http://site:1", "Hello"}},
      {"an empty message", "\x01k3y\x02null\x03", DialogText{"null", ""}},
      {"a message with the tag's marks in it", "\x01k3y\x02http://a\x03x\x03\x01y",
       DialogText{"http://a", "x\x03\x01y"}},
      {"untagged", "Hello", std::nullopt},
      {"another token", "\x01guess\x02http://site:1\x03Hello", std::nullopt},
      {"a token's beginning", "\x01k3\x02http://site:1\x03Hello", std::nullopt},
      {"no end of the origin", "\x01k3y\x02http://site:1 Hello", std::nullopt},
      {"the tag not in front", "Hi \x01k3y\x02http://site:1\x03Hello", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<DialogText> text = UntagDialog(c.raw, token);
    // The two must agree on presence before the fields are read, so a missing value is never
    // dereferenced.
    ASSERT_EQ(text.has_value(), c.expected.has_value());
    if (!text) continue;
    EXPECT_EQ(text->origin, c.expected->origin);
    EXPECT_EQ(text->message, c.expected->message);
  }
  // With an empty token, a text that opens 0x01 0x02 is still not accepted as tagged.
  EXPECT_FALSE(UntagDialog("\x01\x02http://a\x03Hello", "")) << "an empty token tags nothing";
}

// Per these cases, a gap shorter than a second from a close to the next dialog counts as back to
// back. After three such gaps, the fourth dialog (index 3) is refused. A gap of exactly 1000ms
// starts the count afresh.
TEST(DialogLoop, DialogsBackToBackAreSilencedUntilTheNextPage) {
  struct Case {
    const char* name;
    // One gap per dialog after the first; the case stops at the first refusal.
    std::vector<std::chrono::milliseconds> gaps;  // from each close to the next dialog
    // Index of the first refused dialog, where the dialog shown before the loop is 0.
    int firstRefused;                             // 0-based; -1: none
  };
  const Case cases[] = {
      {"three back to back, the fourth is one too many", {500ms, 500ms, 500ms, 500ms}, 3},
      {"at once", {0ms, 0ms, 0ms, 0ms, 0ms}, 3},
      {"just under the gap", {999ms, 999ms, 999ms}, 3},
      {"a full gap starts the count afresh", {500ms, 500ms, 1000ms, 500ms, 500ms}, -1},
      {"a user who takes their time", {5s, 3s, 2s, 1s, 4s, 6s}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualClock clock;
    DialogLoop loop(clock);
    // The page's first dialog is always allowed.
    ASSERT_TRUE(loop.MayShow());  // the first
    int refused = -1;
    // Each turn closes the last dialog, waits the gap, and asks for the next. The loop ends at the
    // first refusal.
    for (std::size_t i = 0; i < c.gaps.size() && refused < 0; ++i) {
      loop.Closed();
      clock.Advance(c.gaps[i]);
      // The dialog asked for in turn i is dialog i+1, because dialog 0 was shown before the loop.
      if (!loop.MayShow()) refused = static_cast<int>(i) + 1;
    }
    EXPECT_EQ(refused, c.firstRefused);
    if (refused < 0) continue;
    // Silenced for the rest of the page, however long it waits.
    clock.Advance(std::chrono::minutes(5));
    // Once refused, time alone never lifts the silence, even after five minutes.
    EXPECT_TRUE(loop.Silenced());
    EXPECT_FALSE(loop.MayShow());
    // A new page starts afresh.
    loop.Reset();
    EXPECT_FALSE(loop.Silenced());
    EXPECT_TRUE(loop.MayShow());
  }
}

// Trace of "aasaaaa": two requests are shown, the sign-in resets the run, then three more are
// shown and the fourth is refused.
TEST(SignInRun, AtMostThreeInARowForAPageUntilASignInOrAnotherPage) {
  // Events: 'a' a request comes, 's' the user's answer signed in, 'n' the view shows another
  // page. Expected: for each 'a' in turn, '+' shown or '-' refused.
  struct Case {
    const char* name;
    const char* events;
    const char* shown;
  };
  // Refusals do not add to anything that outlives a reset. After "aaaaa", a sign-in allows three
  // more again.
  const Case cases[] = {
      {"ten in a row: three", "aaaaaaaaaa", "+++-------"},
      {"a sign-in starts the count afresh", "aasaaaa", "+++++-"},
      {"another page starts afresh", "aaaanaaaa", "+++-+++-"},
      {"signed in each time", "asasasasas", "+++++"},
      {"a sign-in after the refusals starts afresh", "aaaaasaaaa", "+++--+++-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SignInRun run;
    std::string shown;
    for (const char* e = c.events; *e != '\0'; ++e) {
      // Only 'a' adds a mark to the result, so the expected string has one character per request.
      if (*e == 'a') shown += run.MayAsk() ? '+' : '-';
      if (*e == 's') run.SignedIn();
      if (*e == 'n') run.NewPage();
    }
    EXPECT_EQ(shown, c.shown);
  }
}

// Per these cases the steps are 50, 67, 80, 90, 100, 110, 125, 150, 175, 200, 250 and 300.
TEST(ZoomSteps, KeysGoThroughTheStepsAndTheFileKeepsWholePercents) {
  struct Neighbours {
    // A level and the level one key press in or out leads to.
    int from, in, out;
  };
  // A level between two steps goes to the next step each way, so 133 goes in to 150 and out to
  // 125, and 51 goes to 67 and 50. The ends map to themselves.
  for (const Neighbours& s : std::vector<Neighbours>{{100, 110, 90},
                                                     {50, 67, 50},  // the least stays
                                                     {67, 80, 50},
                                                     {250, 300, 200},
                                                     {300, 300, 250},  // the most stays
                                                     {133, 150, 125},  // between two steps
                                                     {51, 67, 50}}) {
    // In and Out are checked on the same level, so each row tests both neighbours.
    EXPECT_EQ(zoom::In(s.from), s.in) << s.from;
    EXPECT_EQ(zoom::Out(s.from), s.out) << s.from;
  }
  // From the default, each way to its end through every step.
  std::vector<int> up{zoom::kDefault};
  while (up.back() != zoom::In(up.back())) up.push_back(zoom::In(up.back()));
  // The walk upward ends only because In(300) returns 300; a top step that kept climbing would
  // never stop the loop.
  EXPECT_EQ(up, (std::vector<int>{100, 110, 125, 150, 175, 200, 250, 300}));
  std::vector<int> down{zoom::kDefault};
  while (down.back() != zoom::Out(down.back())) down.push_back(zoom::Out(down.back()));
  // Walking down from the default visits every lower step once and stops at 50, where Out returns
  // its input.
  EXPECT_EQ(down, (std::vector<int>{100, 90, 80, 67, 50}));

  struct Text {
    const char* text;
    std::optional<int> level;
  };
  // Parse accepts plain decimal digits for any whole percent from 50 to 300, not only the steps,
  // as 133 shows. Signs, a percent sign, fractions, empty text, letters, and a number too large
  // for an int all give nothing.
  for (const Text& t : std::vector<Text>{{"125", 125},
                                         {"50", 50},
                                         {"300", 300},
                                         {"133", 133},
                                         {"49", std::nullopt},
                                         {"301", std::nullopt},
                                         {"-100", std::nullopt},
                                         {"+100", std::nullopt},
                                         {"100%", std::nullopt},
                                         {"1.5", std::nullopt},
                                         {"", std::nullopt},
                                         {"banana", std::nullopt},
                                         {"99999999999999999999", std::nullopt}}) {
    EXPECT_EQ(zoom::Parse(t.text), t.level) << t.text;
  }
  // Whatever Format writes for a level, Parse reads back as that same level.
  EXPECT_EQ(zoom::Parse(zoom::Format(175)), 175);
}

// Trace: a change with no recent write is written now, at 0ms. At 300ms the next write must wait
// the remaining 700ms. At 600ms a write is already waiting, so the change joins it. The write at
// 1000ms clears the wait.
TEST(WritePace, AtMostOneWriteASecondAndChangesMeanwhileWaitForOne) {
  using Kind = WritePace::Decision::Kind;
  VirtualClock clock;
  WritePace pace(clock);
  const Instant start = clock.Now();
  // Sets the clock to an offset from the test's start rather than adding a step, so offsets read
  // as absolute times.
  const auto at = [&](std::chrono::milliseconds when) {
    clock.Advance(start + when - clock.Now());
  };
  // The first change is written at once.
  EXPECT_EQ(pace.Changed(), (WritePace::Decision{Kind::kNow}));
  // The write itself is reported separately; Changed only decides when one should happen.
  pace.Written();
  // Within the second: one write when the second is up, however many changes come.
  at(300ms);
  // The remaining part of the second since the last write.
  EXPECT_EQ(pace.Changed(), (WritePace::Decision{Kind::kLater, 700ms}));
  EXPECT_TRUE(pace.Waiting());
  at(600ms);
  // kWaiting tells the caller a write is already scheduled, so no second timer is set.
  EXPECT_EQ(pace.Changed(), (WritePace::Decision{Kind::kWaiting}));
  at(1000ms);
  pace.Written();
  EXPECT_FALSE(pace.Waiting());
  // A change just after that write waits for the next second; a partial millisecond rounds up.
  clock.Advance(std::chrono::microseconds(200));
  // 200 microseconds after the write, 999.8ms remain, and the wait is rounded up to 1000ms so the
  // write never comes early.
  EXPECT_EQ(pace.Changed(), (WritePace::Decision{Kind::kLater, 1000ms}));
  at(2001ms);
  pace.Written();
  // A change after a quiet second is written at once again.
  at(5000ms);
  // At 5000ms the last write was 2999ms ago, more than a second, so the change is written at once.
  EXPECT_EQ(pace.Changed(), (WritePace::Decision{Kind::kNow}));
}

// Each suggested name maps to one name that stays inside the chosen folder and fits kMaxSaveName
// bytes.
TEST(SafeFileName, ASuggestedNameBecomesOneVisibleNameInTheChosenFolder) {
  // 300 bytes, longer than the limit, used both as a stem and as an over-long extension.
  const std::string longStem(300, 'a');
  const std::string longName = longStem + ".txt";
  // 150 two-byte letters: a cut in the middle of one would leave invalid UTF-8.
  std::string wide;
  // 300 bytes of two-byte characters, so a cut at an odd byte would split one.
  for (int i = 0; i < 150; ++i) wide += "\xc3\xa9";
  struct Case {
    std::string suggested;
    std::string offered;
  };
  // Leading dots and surrounding spaces are stripped, and a name with nothing left becomes
  // "download". When a name is too long, the stem is cut and the extension kept. An extension that
  // is itself too long is not kept, so the whole name is cut like a stem.
  const Case cases[] = {
      {"notes.txt", "notes.txt"},
      {"Room photo 1.jpg", "Room photo 1.jpg"},
      {"caf\xc3\xa9.png", "caf\xc3\xa9.png"},
      // Folder separators never lead out of the chosen folder.
      {"../notes.txt", "_notes.txt"},
      {"/etc/passwd", "_etc_passwd"},
      {"a\\b.txt", "a_b.txt"},
      // Hidden files and names that are only dots or spaces.
      {".bashrc", "bashrc"},
      {"...", "download"},
      {" . notes.txt ", "notes.txt"},
      // Control characters, and bytes that are not UTF-8, are dropped.
      {std::string("no\ntes\t.txt\x7f"), "notes.txt"},
      {"a\xc2\x85"
       "b.txt",
       "ab.txt"},
      {"bad\xff\xfe.txt", "bad.txt"},
      // Nothing given.
      {"", "download"},
      {"\n\r", "download"},
      // Too long: cut on a whole character, the extension kept.
      {longName, std::string(kMaxSaveName - 4, 'a') + ".txt"},
      {wide, wide.substr(0, kMaxSaveName)},
      {wide + ".jpeg", wide.substr(0, kMaxSaveName - 6) + ".jpeg"},
      {longStem + "." + longStem, longStem.substr(0, kMaxSaveName)},
  };
  for (const Case& c : cases) {
    // The check runs on SafeFileName's output alone, so it never depends on a folder on disk.
    const std::string offered = SafeFileName(c.suggested);
    EXPECT_EQ(offered, c.offered) << "suggested: " << c.suggested;
    // Whatever the case, no offered name exceeds the byte limit.
    EXPECT_LE(offered.size(), kMaxSaveName);
  }
}

// A click is remembered per view and address. Its allowance ends after kLifetime, and one download
// uses it up.
TEST(DownloadClicks, AClickAllowsOneDownloadOfWhatItAskedForInItsViewForHalfAMinute) {
  using namespace std::chrono_literals;
  VirtualClock clock;
  DownloadClicks clicks(clock);
  // The two ints serve only as two distinct view addresses for keying clicks.
  int chat = 0, clone = 0;
  const std::string file = "http://site/files/1/notes.txt";
  // With no click recorded, nothing is allowed.
  EXPECT_FALSE(clicks.Allows(&chat, file)) << "no click yet";
  clicks.Clicked(&chat, file);
  EXPECT_TRUE(clicks.Allows(&chat, file));
  // The allowance covers only the address the click asked for, and only in that view.
  EXPECT_FALSE(clicks.Allows(&chat, "http://site/files/2/other.txt")) << "another address";
  EXPECT_FALSE(clicks.Allows(&clone, file)) << "another view";
  clock.Advance(DownloadClicks::kLifetime);
  // The lifetime is inclusive: at exactly kLifetime the click still counts, and 1ms later it no
  // longer does.
  EXPECT_TRUE(clicks.Allows(&chat, file)) << "at the end of its life";
  clock.Advance(1ms);
  EXPECT_FALSE(clicks.Allows(&chat, file)) << "kept for later";
  // A new click starts afresh, and is spent by its download.
  clicks.Clicked(&chat, file);
  EXPECT_TRUE(clicks.Allows(&chat, file));
  // Spend takes only the view, ending whatever click that view held.
  clicks.Spend(&chat);
  EXPECT_FALSE(clicks.Allows(&chat, file)) << "one click, one download";
  // A later click in the view replaces the earlier one.
  clicks.Clicked(&chat, file);
  // A view holds one click at a time, so the newer address replaces the older one.
  clicks.Clicked(&chat, "http://site/rooms/");
  EXPECT_FALSE(clicks.Allows(&chat, file));
}

// KeptEntries returns one flag per offered entry, saying whether a view of that kind keeps it.
TEST(ViewMenu, EachKindOfViewKeepsItsEntriesAndTidySeparators) {
  using E = MenuEntry;
  struct Case {
    const char* what;
    std::vector<E> offered;
    std::vector<bool> chat;
    std::vector<bool> donation;
  };
  // A chat view keeps link, picture, copy, paste and spelling entries and Select All. The donation
  // view keeps only Copy and Select All. A separator is kept only between kept entries: never
  // first, never last, and never twice in a row.
  const Case cases[] = {
      {"a link",
       {E::Other, E::Other, E::Other, E::CopyLinkAddress, E::Separator, E::Other},
       {false, false, false, true, false, false},
       {false, false, false, false, false, false}},
      {"a picture in a link",
       {E::Other, E::Other, E::CopyLinkAddress, E::Separator, E::Other, E::SaveImage, E::CopyImage,
        E::Other},
       {false, false, true, true, false, true, true, false},
       {false, false, false, false, false, false, false, false}},
      {"the page itself",
       {E::Other, E::Other, E::Other, E::Other, E::Separator, E::SelectAll},
       {false, false, false, false, false, true},
       {false, false, false, false, false, true}},
      {"selected text",
       {E::Copy, E::Separator, E::Other, E::Separator, E::SelectAll},
       {true, true, false, false, true},
       {true, true, false, false, true}},
      {"a misspelled word in a text field",
       {E::SpellingGuess, E::SpellingGuess, E::Separator, E::IgnoreSpelling, E::LearnSpelling,
        E::Separator, E::Other, E::Copy, E::Paste, E::Other, E::Separator, E::SelectAll,
        E::Separator, E::Other},
       {true, true, true, true, true, true, false, true, true, false, true, true, false, false},
       {false, false, false, false, false, false, false, true, false, false, true, true, false,
        false}},
      {"no guesses",
       {E::NoGuesses, E::Separator, E::Separator, E::Paste},
       {true, true, false, true},
       {false, false, false, false}},
  };
  // The same offered menu is judged for both view kinds, so the differences come from the kind
  // alone.
  for (const Case& c : cases) {
    EXPECT_EQ(KeptEntries(ViewKind::Chat, c.offered), c.chat) << c.what << " in a chat view";
    EXPECT_EQ(KeptEntries(ViewKind::Donation, c.offered), c.donation)
        << c.what << " in the donation view";
  }
}

// The script that handles a drop must carry file names and contents in a form that cannot end a
// string or line.
TEST(DropScript, WhatADroppedFileIsCalledOrHoldsIsNeverReadAsScript) {
  // Names a file manager happily drops: each would end the script's string or line if written
  // into it as text.
  const std::vector<std::string> names = {"plain.txt",
                                          "it's \"quoted\".txt",
                                          "two\nlines.txt",
                                          "back\\slash.txt",
                                          "</script><script>alert(1)</script>.html",
                                          "line\u2028separator.txt",
                                          "${template}.txt"};
  std::vector<DroppedFile> files;
  // Every file has the same type and the same content, which would close a quoted call if it were
  // pasted in as text.
  for (const std::string& name : names) files.push_back({name, "text/plain", "');alert(2);('"});
  // The drop point is given as 12.5 and 40, and the script must place it at that point with two
  // decimals.
  const std::string script = DropScript(12.5, 40, files);
  for (const std::string& name : names) {
    // A name with no special character may appear as it is, so it alone is not checked.
    if (name == "plain.txt") continue;
    EXPECT_EQ(script.find(name), std::string::npos) << name;
  }
  // The word appears in both the names and the content. Its absence shows neither reached the
  // script as plain text.
  EXPECT_EQ(script.find("alert"), std::string::npos);
  // Coordinates are written with two decimals: 12.5 becomes "12.50" and 40 becomes "40.00".
  EXPECT_NE(script.find("elementFromPoint(12.50, 40.00)"), std::string::npos) << script;
}

}  // namespace
}  // namespace desktop
