// The runtime's clock on the GLib main loop: every timer of every window shares one GLib source
// whose ready time is the runtime's next wake-up.
#pragma once

#include <cstdint>
#include <optional>

#include "face_context.h"
#include "runtime/faces.h"

typedef struct _GSource GSource;

namespace desktop {

class GlibTimerClock final : public runtime::Clock {
 public:
  // The source runs the due ticks of the runtime the face serves.
  explicit GlibTimerClock(FaceContext& face);
  ~GlibTimerClock() override;
  GlibTimerClock(const GlibTimerClock&) = delete;
  GlibTimerClock& operator=(const GlibTimerClock&) = delete;

  runtime::TimePoint Now() override;
  void WakeAt(std::optional<runtime::TimePoint> due) override;

  // How often the source has woken up: once per due time, however many timers are due.
  std::uint64_t Wakeups() const;

 private:
  GSource* source_;
};

}  // namespace desktop
