// The runtime's conversions and string functions, with its overflow and division errors.
#pragma once

#include <cstdint>
#include <string>

namespace runtime {

// Text of a single-precision number: a whole value as its digits alone, a fractional one with
// its fraction rounded to seven significant digits; "." separates the fraction.
std::string CStr(float value);
// A 16-bit integer, rounding half to even; raises "Overflow" (6) outside -32768..32767.
std::int16_t CInt(double value);
// Single-precision division; raises "Division by zero" (11).
float DivideSingle(float dividend, float divisor);
// The first / last n characters; the whole text when it is shorter.
std::string Left(const std::string& text, int n);
std::string Right(const std::string& text, int n);

}  // namespace runtime
