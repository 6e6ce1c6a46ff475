// The timer queue: earliest due first, ties in the order the timers were armed.
#include "runtime/scheduler.h"

#include "runtime/controls.h"

namespace runtime {

bool Scheduler::Earlier::operator()(const Timer* a, const Timer* b) const {
  if (a->due != b->due) return a->due < b->due;
  return a->sequence < b->sequence;
}

void Scheduler::Arm(Timer& timer, TimePoint due) {
  Disarm(timer);
  timer.due = due;
  timer.sequence = nextSequence_++;
  timer.armed = true;
  queue_.insert(&timer);
}

void Scheduler::Disarm(Timer& timer) {
  if (!timer.armed) return;
  queue_.erase(&timer);
  timer.armed = false;
}

std::optional<TimePoint> Scheduler::NextDue() const {
  if (queue_.empty()) return std::nullopt;
  return (*queue_.begin())->due;
}

Timer* Scheduler::PopDue(TimePoint now) {
  if (queue_.empty()) return nullptr;
  Timer* first = *queue_.begin();
  if (first->due > now) return nullptr;
  queue_.erase(queue_.begin());
  first->armed = false;
  return first;
}

}  // namespace runtime
