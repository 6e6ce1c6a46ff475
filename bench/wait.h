// The benchmarks' clock, waiting for conditions and their progress messages.
#pragma once

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <thread>

namespace bench {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The format attribute lets the compiler check each call's arguments against the printf-style
// format string.
inline void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Each message becomes one whole stderr line, prefixed with "compare_bench: " and ended with a
// newline.
inline void Say(const char* format, ...) {
  std::fprintf(stderr, "compare_bench: ");
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fprintf(stderr, "\n");
}

inline void Sleep(milliseconds span) {
  std::this_thread::sleep_for(span);
}

inline double MillisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Tests done before testing the clock, so a condition already true returns at once, and a
// condition that turns true during the last sleep still counts; otherwise it polls every 50 ms.
inline bool WaitFor(const std::function<bool()>& done, milliseconds limit) {
  Clock::time_point end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > end) return false;
    Sleep(milliseconds(50));
  }
  return true;
}

}  // namespace bench
