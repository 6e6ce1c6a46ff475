// Time for the face's decisions below the runtime: a clock that only goes forward, read through
// an interface so that the rules can be run on virtual time.
#pragma once

#include <chrono>

namespace desktop {

using Instant = std::chrono::steady_clock::time_point;

class MonotonicClock {
 public:
  virtual ~MonotonicClock() = default;
  virtual Instant Now() const = 0;
};

// GLib's monotonic clock, the one its timeouts run on.
const MonotonicClock& SystemClock();

// Time that moves only when told to.
class VirtualClock final : public MonotonicClock {
 public:
  Instant Now() const override { return now_; }
  void Advance(std::chrono::steady_clock::duration span) { now_ += span; }

 private:
  // Not the clock's zero: a rule must not take the first moment for "never".
  Instant now_ = Instant{} + std::chrono::hours(1);
};

}  // namespace desktop
