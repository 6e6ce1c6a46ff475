// The timer queue: earliest due first, ties in the order the timers were armed.
#include "scheduler.h"

#include <algorithm>

#include "runtime/controls.h"

namespace runtime {

bool Scheduler::Earlier::operator()(const Timer* a, const Timer* b) const {
  if (a->due_ != b->due_) return a->due_ < b->due_;
  return a->sequence_ < b->sequence_;
}

void Scheduler::Arm(Timer& timer, TimePoint due) {
  Disarm(timer);
  timer.due_ = due;
  timer.sequence_ = nextSequence_++;
  timer.armed_ = true;
  queue_.insert(std::upper_bound(queue_.begin(), queue_.end(), &timer, Earlier{}), &timer);
}

void Scheduler::Disarm(Timer& timer) {
  if (!timer.armed_) return;
  queue_.erase(std::find(queue_.begin(), queue_.end(), &timer));
  timer.armed_ = false;
}

std::optional<TimePoint> Scheduler::NextDue() const {
  if (queue_.empty()) return std::nullopt;
  return queue_.front()->due_;
}

std::optional<TimePoint> Scheduler::NextWake(Millis grace) const {
  std::optional<TimePoint> quietLimit;
  for (const Timer* timer : queue_) {
    // In due order: nothing after the first quiet timer's limit can wake earlier.
    if (quietLimit && timer->due_ >= *quietLimit) break;
    if (!timer->quiet_) return quietLimit ? std::min(*quietLimit, timer->due_) : timer->due_;
    if (!quietLimit) quietLimit = timer->due_ + grace;
  }
  return quietLimit;
}

Timer* Scheduler::PopDue(TimePoint now) {
  if (queue_.empty()) return nullptr;
  Timer* first = queue_.front();
  if (first->due_ > now) return nullptr;
  queue_.erase(queue_.begin());
  first->armed_ = false;
  return first;
}

}  // namespace runtime
