// The decisions of a view's recovery (web_recovery.h) without toolkit or engine: what the view
// does when the client asks for an address, when loads start, commit, fail or stall, when its web
// process ends or stops answering, when the network comes back or the computer wakes, and when
// one of its waits is over. The glue feeds it the engine's and the desktop's signals and carries
// out the actions it returns, in order.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "clock.h"

namespace desktop::recovery {

// The waits the machine sets; the glue runs one timer for each.
enum class Timer {
  StartLimit,  // a load the client asked for must have started by then
  Reload,      // the reload after a web process ended
  Retry,       // the next try of a view that waits to reconnect
  Stall,       // a load must have committed or failed by then
};
inline constexpr std::size_t kTimers = 4;

// How long a load the client asked for may take to start, in a web process that is up, before
// the process is taken for stuck. (A process that must be started first takes longer: it is given
// the time.)
inline constexpr std::chrono::milliseconds kStartLimit{1000};
// A web process that ends within this time of the last end counts as ending again at once.
inline constexpr std::chrono::seconds kQuickEnd{10};
// Reloads after an end: soon the first time, later the second; the third time in a row the view
// shows a page of the client's own instead, until the user or the client loads again.
inline constexpr std::chrono::milliseconds kFirstReload{100};
inline constexpr std::chrono::milliseconds kSecondReload{2000};
inline constexpr int kReloadsInARow = 2;
// A view whose load failed, or whose web process could not be brought back, waits to reconnect:
// it shows a page of the client's own that says when the next try comes, and tries again by
// itself, each wait twice the last, up to a longest one. A load that commits starts afresh.
inline constexpr std::chrono::milliseconds kFirstRetry{2000};
inline constexpr std::chrono::milliseconds kLongestRetry{60000};
// A load that neither commits nor fails within this time has failed.
inline constexpr std::chrono::milliseconds kStallLimit{30000};

// Events in.
struct LoadAsked {  // the client asks the view for an address
  std::string uri;
};
struct AddressReported {  // the engine reports the view's address ("" when it has none)
  std::string uri;
};
struct LoadStarted {};
struct LoadRedirected {};
struct LoadCommitted {};  // committed or finished
struct LoadFailed {
  enum class Kind {
    Cancelled,  // called off, most often for the next load
    Refused,    // the policy refused the address or its answer: the view stays as it is
    Error,      // anything else: the view shows the client's page about it
  };
  std::string uri;
  Kind kind = Kind::Error;
  std::string message;
};
struct ProcessEnded {
  bool byClient = false;  // the machine's own EndProcess
};
struct AnswerChanged {  // the engine's view of whether the web process answers
  bool answers = true;
};
struct TimerDue {
  Timer timer;
  bool processAnswers = true;  // read when the timer is due
};
struct NetworkBack {};  // the desktop reports the network available again
struct Woke {};         // the computer woke from sleep
using Event = std::variant<LoadAsked, AddressReported, LoadStarted, LoadRedirected, LoadCommitted,
                           LoadFailed, ProcessEnded, AnswerChanged, TimerDue, NetworkBack, Woke>;

// Actions out.
struct Load {
  std::string uri;
};
struct Wait {  // (re)starts the timer
  Timer timer;
  std::chrono::milliseconds span;
};
struct StopWaiting {
  Timer timer;
};
struct EndProcess {  // ends a stuck web process; a Load of the pending address follows
  enum class Why { DidNotStart, DoesNotAnswer };
  Why why;
  std::string uri;
};
struct ShowOwnPage {  // a page of the client's own, shown at the address
  enum class Page {
    LoadError,  // the address could not be loaded (message: why)
    NotShown,   // the web process ended again and again
  };
  Page page;
  std::string address;
  std::string message;
  std::chrono::milliseconds nextTry{0};  // when the view tries the address again by itself
};
struct LocationChanged {};  // what Location reports may have changed
using Action = std::variant<Load, Wait, StopWaiting, EndProcess, ShowOwnPage, LocationChanged>;
using Actions = std::vector<Action>;

// One visitor of lambdas, for std::visit over events and actions.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

// Actions as short text, for reading in tests and logs: "load X; wait reload 100ms; changed".
std::string Describe(const Actions& actions);

class Machine {
 public:
  // stallLimit: how long a load may go on without committing or failing.
  explicit Machine(std::chrono::milliseconds stallLimit = kStallLimit) : stallLimit_(stallLimit) {}

  Actions Handle(const Event& event, Instant now);

  // The address the view stands for, given the one the engine reports ("" for none).
  std::string Location(const std::string& engineUri) const;
  // The last address the engine reported.
  const std::string& LastAddress() const { return lastAddress_; }
  // What a web process that ends now was showing.
  const std::string& Showing() const { return recovering_.empty() ? lastAddress_ : recovering_; }
  // A load the client asked for has not been committed yet.
  bool NavigationPending() const { return !pending_.empty(); }
  // The view shows the client's page and waits for its next try.
  bool WaitingToReconnect() const { return !waiting_.empty(); }

 private:
  struct Step;
  void On(const LoadAsked& e, Step& s);
  void On(const AddressReported& e, Step& s);
  void On(const LoadStarted& e, Step& s);
  void On(const LoadRedirected& e, Step& s);
  void On(const LoadCommitted& e, Step& s);
  void On(const LoadFailed& e, Step& s);
  void On(const ProcessEnded& e, Step& s);
  void On(const AnswerChanged& e, Step& s);
  void On(const TimerDue& e, Step& s);
  void On(const NetworkBack& e, Step& s);
  void On(const Woke& e, Step& s);

  void LoadPending(const std::string& uri, Step& s);
  void EndStuckProcess(EndProcess::Why why, Step& s);
  void Arm(Timer timer, std::chrono::milliseconds span, Step& s);
  void Disarm(Timer timer, Step& s);
  void WaitToReconnect(ShowOwnPage::Page page, const std::string& address,
                       const std::string& message, Step& s);
  void TryAgain(Step& s);

  std::string lastAddress_;  // the last address the view reported
  std::string pending_;      // a load the client asked for, until it commits or fails
  bool started_ = false;     // ... and the web process has started it
  bool processUp_ = false;   // the view's web process has answered since it was last started
  std::string recovering_;   // the address being reloaded after the web process ended
  std::array<bool, kTimers> armed_{};
  std::optional<Instant> lastEnd_;
  int endsInARow_ = 0;
  std::chrono::milliseconds stallLimit_;
  std::string waiting_;          // the address the view waits to try again
  int failedTries_ = 0;          // since the last commit of a page
  bool ownPageNext_ = false;     // the next load to start is the client's own page
  bool ownPageLoading_ = false;  // the load under way is the client's own page
  bool loadFailed_ = false;      // the load under way failed: its end is no commit
};

}  // namespace desktop::recovery
