// When a changed file may be written: at most once an interval, so that a key held down does not
// write the disk at every repeat, and nothing waits while nothing changes.
#pragma once

#include <chrono>
#include <optional>

#include "clock.h"

namespace desktop {

class WritePace {
 public:
  static constexpr std::chrono::milliseconds kInterval{1000};

  // What to do about a change.
  struct Decision {
    enum class Kind {
      kNow,      // write at once
      kLater,    // write after `delay` (the interval since the last write is not up)
      kWaiting,  // a write is to come already and takes this change with it
    };
    Kind kind;
    std::chrono::milliseconds delay{0};
    bool operator==(const Decision&) const = default;
  };

  explicit WritePace(const MonotonicClock& clock) : clock_(clock) {}
  // Something changed that is still to be written.
  Decision Changed();
  // The file was written (or the write failed) now: the next change counts from here.
  void Written();
  // Whether a later write is to come.
  bool Waiting() const { return waiting_; }

 private:
  const MonotonicClock& clock_;
  std::optional<Instant> last_;
  bool waiting_ = false;
};

}  // namespace desktop
