#include "write_pace.h"

namespace desktop {

WritePace::Decision WritePace::Changed() {
  if (waiting_) return {Decision::Kind::kWaiting};
  const Instant now = clock_.Now();
  if (!last_ || now - *last_ >= kInterval) return {Decision::Kind::kNow};
  waiting_ = true;
  // Rounded up: a write a little early would have to wait once more.
  return {Decision::Kind::kLater,
          std::chrono::ceil<std::chrono::milliseconds>(*last_ + kInterval - now)};
}

void WritePace::Written() {
  waiting_ = false;
  last_ = clock_.Now();
}

}  // namespace desktop
