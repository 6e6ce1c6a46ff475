// A view's recovery as events in and actions out.
#include "web/recovery_machine.h"

// GCC 12's optimiser takes the moves of an action's variant, when a list of actions grows, for
// reads of an uninitialised string: a false alarm that breaks optimised builds with warnings as
// errors. It stays on everywhere else.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <algorithm>
#include <cstddef>

namespace desktop::recovery {

namespace {

const char* TimerName(Timer timer) {
  switch (timer) {
    case Timer::StartLimit:
      return "start-limit";
    case Timer::Reload:
      return "reload";
    case Timer::Retry:
      return "retry";
    case Timer::Stall:
      return "stall";
  }
  return "?";
}

// The wait before the given try of a view waiting to reconnect (the first is 1).
std::chrono::milliseconds RetryWait(int tries) {
  std::chrono::milliseconds wait = kFirstRetry;
  for (int i = 1; i < tries && wait < kLongestRetry; ++i) wait *= 2;
  return std::min(wait, kLongestRetry);
}

std::size_t IndexOf(Timer timer) {
  return static_cast<std::size_t>(timer);
}

}  // namespace

std::string Describe(const Actions& actions) {
  std::string text;
  for (const Action& action : actions) {
    if (!text.empty()) text += "; ";
    text += std::visit(
        Overloaded{
            [](const Load& a) { return "load " + a.uri; },
            [](const Wait& a) {
              return std::string("wait ") + TimerName(a.timer) + " " +
                     std::to_string(a.span.count()) + "ms";
            },
            [](const StopWaiting& a) { return std::string("stop ") + TimerName(a.timer); },
            [](const EndProcess& a) {
              return std::string("end process (") +
                     (a.why == EndProcess::Why::DidNotStart ? "did not start" : "does not answer") +
                     ") " + a.uri;
            },
            [](const ShowOwnPage& a) {
              return std::string(a.page == ShowOwnPage::Page::LoadError ? "error page "
                                                                        : "not-shown page ") +
                     a.address + " (next try in " + std::to_string(a.nextTry.count()) + "ms)";
            },
            [](const LocationChanged&) { return std::string("changed"); },
        },
        action);
  }
  return text;
}

struct Machine::Step {
  Instant now;
  Actions actions;
};

Actions Machine::Handle(const Event& event, Instant now) {
  Step step{now, {}};
  std::visit([&](const auto& e) { On(e, step); }, event);
  return std::move(step.actions);
}

std::string Machine::Location(const std::string& engineUri) const {
  if (!recovering_.empty()) return recovering_;
  if (!engineUri.empty()) return engineUri;
  // A load the client asked for, before the engine reports it (a web process still starting).
  if (!pending_.empty()) return pending_;
  // The engine forgets the address of a view whose web process ended: the view still stands for
  // what it showed.
  return lastAddress_;
}

void Machine::Arm(Timer timer, std::chrono::milliseconds span, Step& s) {
  armed_[IndexOf(timer)] = true;
  s.actions.push_back(Wait{timer, span});
}

void Machine::Disarm(Timer timer, Step& s) {
  if (!armed_[IndexOf(timer)]) return;
  armed_[IndexOf(timer)] = false;
  s.actions.push_back(StopWaiting{timer});
}

void Machine::LoadPending(const std::string& uri, Step& s) {
  pending_ = uri;
  started_ = false;
  // A client's page not yet started is called off by this load: the next start is this one's.
  ownPageNext_ = false;
  if (processUp_) {
    Arm(Timer::StartLimit, kStartLimit, s);
  } else {
    Disarm(Timer::StartLimit, s);
  }
  Arm(Timer::Stall, stallLimit_, s);
  s.actions.push_back(Load{uri});
}

void Machine::WaitToReconnect(ShowOwnPage::Page page, const std::string& address,
                              const std::string& message, Step& s) {
  ++failedTries_;
  const std::chrono::milliseconds wait = RetryWait(failedTries_);
  Disarm(Timer::Stall, s);
  waiting_ = address;
  ownPageNext_ = true;
  s.actions.push_back(ShowOwnPage{page, address, message, wait});
  Arm(Timer::Retry, wait, s);
}

void Machine::TryAgain(Step& s) {
  const std::string address = std::move(waiting_);
  waiting_.clear();
  Disarm(Timer::Retry, s);
  LoadPending(address, s);
  s.actions.push_back(LocationChanged{});
}

void Machine::EndStuckProcess(EndProcess::Why why, Step& s) {
  // The end comes back as ProcessEnded{byClient}: it is no end to recover from.
  s.actions.push_back(EndProcess{why, pending_});
  processUp_ = false;
  LoadPending(std::string(pending_), s);
}

void Machine::On(const LoadAsked& e, Step& s) {
  // What the client asks for now replaces any recovery of what the view showed before.
  Disarm(Timer::StartLimit, s);
  Disarm(Timer::Reload, s);
  Disarm(Timer::Retry, s);
  recovering_.clear();
  waiting_.clear();
  endsInARow_ = 0;
  LoadPending(e.uri, s);
  s.actions.push_back(LocationChanged{});
}

void Machine::On(const AddressReported& e, Step& s) {
  if (!e.uri.empty()) lastAddress_ = e.uri;
  s.actions.push_back(LocationChanged{});
}

void Machine::On(const LoadStarted&, Step& s) {
  started_ = true;
  processUp_ = true;
  loadFailed_ = false;
  ownPageLoading_ = ownPageNext_;
  ownPageNext_ = false;
  if (!ownPageLoading_) {
    // A load the page or the user started on the client's page (its link) is this view's try.
    if (!waiting_.empty()) {
      waiting_.clear();
      Disarm(Timer::Retry, s);
    }
    if (!armed_[IndexOf(Timer::Stall)]) Arm(Timer::Stall, stallLimit_, s);
  }
  s.actions.push_back(LocationChanged{});
}

void Machine::On(const LoadRedirected&, Step& s) {
  s.actions.push_back(LocationChanged{});
}

void Machine::On(const LoadCommitted&, Step& s) {
  processUp_ = true;
  pending_.clear();
  recovering_.clear();
  Disarm(Timer::StartLimit, s);
  // The engine also ends a failed load this way, and the client's page commits too: neither is a
  // page of the site that came.
  if (!loadFailed_ && !ownPageLoading_) {
    failedTries_ = 0;
    waiting_.clear();
    Disarm(Timer::Retry, s);
    Disarm(Timer::Stall, s);
  }
  s.actions.push_back(LocationChanged{});
}

void Machine::On(const LoadFailed& e, Step& s) {
  loadFailed_ = true;
  switch (e.kind) {
    case LoadFailed::Kind::Cancelled:
      // A load called off for the next one that the client asked for is not the end of that one.
      return;
    case LoadFailed::Kind::Refused:
      // The page it was asked from stays, alive: nothing to wait for.
      pending_.clear();
      Disarm(Timer::Stall, s);
      return;
    case LoadFailed::Kind::Error:
      // Shown at the failing address, so that the view reports that address as before; its
      // commit ends the pending load.
      WaitToReconnect(ShowOwnPage::Page::LoadError, e.uri, e.message, s);
      s.actions.push_back(LocationChanged{});
      return;
  }
}

void Machine::On(const ProcessEnded& e, Step& s) {
  if (e.byClient) return;  // a stuck one, already replaced
  processUp_ = false;
  const std::string address = Showing();
  if (address.empty()) return;
  endsInARow_ = lastEnd_ && s.now - *lastEnd_ < kQuickEnd ? endsInARow_ + 1 : 1;
  lastEnd_ = s.now;
  Disarm(Timer::StartLimit, s);
  Disarm(Timer::Reload, s);
  Disarm(Timer::Retry, s);
  Disarm(Timer::Stall, s);
  pending_.clear();
  waiting_.clear();
  if (endsInARow_ > kReloadsInARow) {
    recovering_.clear();
    // The reloads in a row were the first steps of the back-off: the wait goes on from there.
    failedTries_ = std::max(failedTries_, kReloadsInARow - 1);
    WaitToReconnect(ShowOwnPage::Page::NotShown, address, "", s);
  } else {
    recovering_ = address;
    Arm(Timer::Reload, endsInARow_ == 1 ? kFirstReload : kSecondReload, s);
  }
  s.actions.push_back(LocationChanged{});
}

void Machine::On(const AnswerChanged& e, Step& s) {
  if (!pending_.empty() && !e.answers) EndStuckProcess(EndProcess::Why::DoesNotAnswer, s);
}

void Machine::On(const TimerDue& e, Step& s) {
  // A wait that was called off or set afresh meanwhile is over for nothing.
  if (!armed_[IndexOf(e.timer)]) return;
  armed_[IndexOf(e.timer)] = false;
  switch (e.timer) {
    case Timer::StartLimit:
      if (pending_.empty()) return;
      if (!started_) {
        EndStuckProcess(EndProcess::Why::DidNotStart, s);
      } else if (!e.processAnswers) {
        EndStuckProcess(EndProcess::Why::DoesNotAnswer, s);
      }
      return;
    case Timer::Reload:
      if (!recovering_.empty()) LoadPending(recovering_, s);
      s.actions.push_back(LocationChanged{});
      return;
    case Timer::Retry:
      if (!waiting_.empty()) TryAgain(s);
      return;
    case Timer::Stall: {
      // The load the client asked for, else one the page started (the engine reports its
      // address as it starts).
      const std::string address = pending_.empty() ? lastAddress_ : pending_;
      if (address.empty()) return;
      WaitToReconnect(ShowOwnPage::Page::LoadError, address,
                      "No answer within " + std::to_string(stallLimit_.count() / 1000) + " seconds",
                      s);
      s.actions.push_back(LocationChanged{});
      return;
    }
  }
}

void Machine::On(const NetworkBack&, Step& s) {
  // Only a view that waits: a page that is shown is left as it is.
  if (!waiting_.empty()) TryAgain(s);
}

void Machine::On(const Woke&, Step& s) {
  if (!waiting_.empty()) TryAgain(s);
}

}  // namespace desktop::recovery
