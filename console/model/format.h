// The text forms of numbers: what WriteInteger and WriteReal write, what ReadInteger accepts.
#pragma once

#include <cstdint>

namespace console {

// Room for the longest form: a sign, eleven integer digits, a point and eleven decimals.
inline constexpr int kNumberTextSize = 32;

struct NumberText {
  char chars[kNumberTextSize];
  int size;
};

// Decimal digits without leading zeros, "-" before a negative value.
NumberText FormatInteger(int32_t value);

// Fixed notation with `decimals` places (11 at most), rounded half away from zero on
// twelve significant digits.
NumberText FormatReal(double value, int decimals);

// Reads a token: an optional sign, then decimal digits or "$" and hexadecimal digits.
// Returns false for anything else or a value outside 32 bits.
bool ParseIntegerToken(const uint8_t* token, int size, int32_t& value);

}  // namespace console
