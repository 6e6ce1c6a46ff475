/*
 * Steps a level through kSteps by binary search, which needs kSteps sorted ascending, and reads
 * and writes the level as plain decimal text.
 */
#include "web/zoom_steps.h"

#include <algorithm>
#include <charconv>

namespace desktop::zoom {

int In(int percent) {
  // The first step above the level: 100 goes to 110, 105 goes to 110, and 300 stays at 300.
  auto next = std::upper_bound(kSteps.begin(), kSteps.end(), percent);
  return next != kSteps.end() ? *next : kSteps.back();
}

int Out(int percent) {
  // The step before the first one not below the level: 100 goes to 90, 105 goes to 100, and 50
  // stays at 50.
  auto below = std::lower_bound(kSteps.begin(), kSteps.end(), percent);
  return below != kSteps.begin() ? *(below - 1) : kSteps.front();
}

std::optional<int> Parse(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // '-' is rejected explicitly because from_chars accepts a minus sign; trailing text such as
  // "100%" fails the end check.
  if (text.empty() || text.front() == '-' || error != std::errc() ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  // Only the range is checked, so a level between steps, such as 120, is accepted.
  if (value < kSteps.front() || value > kSteps.back()) return std::nullopt;
  return value;
}

std::string Format(int percent) {
  return std::to_string(percent);
}

}  // namespace desktop::zoom
