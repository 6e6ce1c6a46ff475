// How late the runtime's timer ticks run after their due time: what a user sees as a stuttering
// title or a slow guard, and what a busy main loop shows first.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>

#include "runtime/runtime.h"

namespace bench {

struct TickLag {
  std::uint64_t ticks = 0;
  std::array<std::uint64_t, 101> perMillisecond{};  // the last bucket holds 100 ms and more

  // Counts every tick of the runtime from now on; the lag must outlive the runtime's ticks.
  void Observe(runtime::Runtime& runtime) {
    runtime.ObserveTicks([this](std::chrono::microseconds lateBy) {
      ++ticks;
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(lateBy).count();
      ++perMillisecond[static_cast<std::size_t>(std::clamp<std::int64_t>(ms, 0, 100))];
    });
  }

  // The lag that half the ticks since `before` stayed within, in whole milliseconds; -1 without
  // ticks.
  int MedianMillisSince(const TickLag& before) const {
    const std::uint64_t count = ticks - before.ticks;
    std::uint64_t seen = 0;
    for (std::size_t ms = 0; ms < perMillisecond.size(); ++ms) {
      seen += perMillisecond[ms] - before.perMillisecond[ms];
      if (count > 0 && 2 * seen >= count) return static_cast<int>(ms);
    }
    return -1;
  }
};

}  // namespace bench
