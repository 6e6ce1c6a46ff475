// The one timer queue that serves every timer of every window.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/types.h"

namespace runtime {

class Timer;

// Timers ordered by due time, then by the order in which they were armed. The scheduler only
// keeps the queue; the runtime decides when a timer is armed and runs the ticks. The queue is a
// sorted vector: a program has a few dozen timers at most, and re-arming a timer on every tick
// then allocates nothing once the vector has grown to the program's size.
class Scheduler {
 public:
  void Arm(Timer& timer, TimePoint due);
  void Disarm(Timer& timer);
  std::optional<TimePoint> NextDue() const;
  // When the program must next wake up: the earliest due time of a timer that is not quiet, or
  // `grace` after the earliest due time of a quiet one, whichever comes first.
  std::optional<TimePoint> NextWake(Millis grace) const;
  template <class Visit>
  void ForEach(Visit&& visit) const {
    for (Timer* timer : queue_) visit(*timer);
  }
  // Takes the earliest timer due at or before `now` out of the queue, or returns nullptr.
  Timer* PopDue(TimePoint now);
  std::size_t Size() const { return queue_.size(); }

 private:
  struct Earlier {
    bool operator()(const Timer* a, const Timer* b) const;
  };
  std::vector<Timer*> queue_;  // earliest first
  std::uint64_t nextSequence_ = 0;
};

}  // namespace runtime
