// Number-to-text and integer conversions as the runtime performs them.
#include "runtime/convert.h"

#include <cmath>
#include <cstdio>

#include "runtime/runtime.h"

namespace runtime {

std::string CStr(float value) {
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e7f) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.0f", static_cast<double>(value));
    return digits;
  }
  char text[48];
  std::snprintf(text, sizeof text, "%.7G", static_cast<double>(value));
  std::string result = text;
  // "%G" keeps no trailing zeros in the fraction, but may write "1.5E+07": the runtime writes
  // the exponent with at least two digits, as here.
  return result;
}

std::int16_t CInt(double value) {
  double rounded = std::nearbyint(value);  // the default rounding mode is half to even
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) throw RuntimeError(6, "Overflow");
  return static_cast<std::int16_t>(rounded);
}

float DivideSingle(float dividend, float divisor) {
  if (divisor == 0.0f) throw RuntimeError(11, "Division by zero");
  return dividend / divisor;
}

std::string Left(const std::string& text, int n) {
  if (n < 0) throw RuntimeError(5, "Invalid procedure call or argument");
  return text.substr(0, static_cast<std::size_t>(n));
}

std::string Right(const std::string& text, int n) {
  if (n < 0) throw RuntimeError(5, "Invalid procedure call or argument");
  std::size_t count = std::min(text.size(), static_cast<std::size_t>(n));
  return text.substr(text.size() - count);
}

}  // namespace runtime
