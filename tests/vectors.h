// Digit vectors as the tests make them: the program's own steps for an operand.
#pragma once

#include "arith/digits.h"

namespace testing_support {

// The 32 digits of `value` as the demonstrations list it: its magnitude encoded, then
// negated when the value is negative.
inline arith::DigitVector TwosComplementOf(int32_t value) {
  arith::DigitVector magnitude{}, v{};
  arith::StartPosition start = 0;
  arith::EncodeMagnitude(value, magnitude, start);
  v = magnitude;
  if (value < 0) arith::NegateDigits(start, magnitude, v);
  return v;
}

}  // namespace testing_support
