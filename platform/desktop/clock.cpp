/*
 * Supplies the real clock: one static instance that reads GLib's monotonic time in microseconds as
 * an Instant.
 */
#include "clock.h"

#include <glib.h>

namespace desktop {

namespace {

class GLibClock final : public MonotonicClock {
 public:
  Instant Now() const override {
    return Instant{std::chrono::microseconds(g_get_monotonic_time())};
  }
};

}  // namespace

const MonotonicClock& SystemClock() {
  static const GLibClock clock;
  return clock;
}

}  // namespace desktop
