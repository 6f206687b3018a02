// The screen listing of a digit vector under its heading.
#pragma once

#include <cstdint>

#include "arith/digits.h"

namespace present {

// In colour 12: the single-number heading when `right` is 0, the sum heading otherwise, then
// the digits from `start` to 32 with no line end after them. Leaves the colour at 12.
void ShowDigits(const arith::DigitVector& digits, int16_t left, int16_t right,
                arith::StartPosition start);

}  // namespace present
