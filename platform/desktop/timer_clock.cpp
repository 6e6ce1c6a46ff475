#include "timer_clock.h"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <new>

#include "guard.h"

namespace desktop {

namespace {

struct Timing {
  FaceContext* face;
  // While a wake-up runs its ticks: the time they run at. Timers re-armed by a tick count their
  // interval from it, so that the ticks of timers with equal intervals keep falling into the same
  // wake-up and a tick's own running time does not stretch its timer's period.
  std::optional<runtime::TimePoint> tickTime;
  std::uint64_t wakeups = 0;
};

struct TimerSource {
  GSource source;
  Timing timing;  // constructed in place once GLib has allocated the source
};

Timing& TimingOf(GSource* source) {
  return reinterpret_cast<TimerSource*>(source)->timing;
}

void ArmTimers(GSource* source, std::optional<runtime::TimePoint> due) {
  if (!due) {
    g_source_set_ready_time(source, -1);
    return;
  }
  // The steady clock and GLib's monotonic time are the same clock; rounding up never wakes
  // before the due time.
  auto micros = std::chrono::ceil<std::chrono::microseconds>(due->time_since_epoch()).count();
  gint64 ready = std::max<gint64>(micros, 0);
  // Every change of the ready time wakes the main context through its event descriptor.
  if (g_source_get_ready_time(source) != ready) g_source_set_ready_time(source, ready);
}

gboolean DispatchTimers(GSource* source, GSourceFunc, gpointer) {
  return Guarded("a timer tick", [&]() -> gboolean {
    Timing& timing = TimingOf(source);
    g_source_set_ready_time(source, -1);
    ++timing.wakeups;
    runtime::Runtime* runtime = timing.face->Served();
    if (runtime == nullptr) return G_SOURCE_CONTINUE;
    timing.tickTime = runtime::SteadyClock::now();
    std::optional<runtime::TimePoint> next = runtime->RunDueTicks();
    // A tick that opened a message box ran wake-ups of its own meanwhile: whichever wake-up ends
    // first lets the clock run on again.
    timing.tickTime.reset();
    ArmTimers(source, next);
    return G_SOURCE_CONTINUE;
  });
}

void FinalizeTimers(GSource* source) {
  TimingOf(source).~Timing();
}

GSourceFuncs timerFuncs = {nullptr, nullptr, DispatchTimers, FinalizeTimers, nullptr, nullptr};

}  // namespace

GlibTimerClock::GlibTimerClock(FaceContext& face)
    : source_(g_source_new(&timerFuncs, sizeof(TimerSource))) {
  new (&TimingOf(source_)) Timing{&face, std::nullopt, 0};
  // A handler may open a message box: other timers go on ticking in its loop.
  g_source_set_can_recurse(source_, TRUE);
  g_source_set_priority(source_, G_PRIORITY_DEFAULT);
  g_source_attach(source_, nullptr);
}

GlibTimerClock::~GlibTimerClock() {
  g_source_destroy(source_);
  g_source_unref(source_);
}

runtime::TimePoint GlibTimerClock::Now() {
  return TimingOf(source_).tickTime.value_or(runtime::SteadyClock::now());
}

void GlibTimerClock::WakeAt(std::optional<runtime::TimePoint> due) {
  ArmTimers(source_, due);
}

std::uint64_t GlibTimerClock::Wakeups() const {
  return TimingOf(source_).wakeups;
}

}  // namespace desktop
