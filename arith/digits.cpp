/*
 * Works on binary digits one position at a time, passing each carry or borrow along explicitly. An
 * integer enters through EncodeMagnitude, which drops its sign; NegateDigits then turns the digits
 * into a negative operand, using the start position that EncodeMagnitude set. AddDigits combines
 * two operands, and EvaluateDigits turns digits into a number, which for a negative sum needs
 * DecodeNegative first. No state is kept between calls.
 */
#include "arith/digits.h"

#include <cmath>

namespace arith {

void EncodeMagnitude(int32_t value, DigitVector& digits, StartPosition& start) {
  // Subtracting as unsigned is defined even for the lowest int32_t, whose signed negation would
  // overflow.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  // Held in 16 signed bits; the dialogue never passes more than 31000, and a larger
  // magnitude keeps its low 15 bits rather than turning negative.
  auto m = static_cast<int16_t>(magnitude & 0x7FFF);
  int p = kDigitCount;
  // Repeated halving from the least significant end; the last quotient, 0 or 1, is the
  // leading digit itself.
  do {
    digits.digit[p] = static_cast<int8_t>(m % 2);
    m = static_cast<int16_t>(m / 2);
    // For 5, positions 32 and 31 get 1 and 0, then the quotient 1 goes to position 30 and ends the
    // loop with p at 30; the fill below clears 1 to 29.
    if (m == 1) digits.digit[p - 1] = 1;
    if (m == 0) digits.digit[p - 1] = 0;
    --p;
  } while (m != 0 && m != 1);
  for (int i = 1; i < p; ++i) digits.digit[i] = 0;
  start = 1;
}

void NegateDigits(StartPosition start, const DigitVector& source, DigitVector& result) {
  const DigitVector copy = source;
  for (int p = start; p <= kDigitCount; ++p) result.digit[p] = copy.digit[p] == 0 ? 1 : 0;
  // An inverted last digit of 0 absorbs the added one without a carry. Otherwise the carry
  // ripples: 1100 inverts to 0011 and becomes 0100.
  if (result.digit[kDigitCount] == 0) {
    result.digit[kDigitCount] = 1;
    return;
  }
  int16_t carry = 1;
  for (int p = kDigitCount; p >= start; --p) {
    auto s = static_cast<int16_t>(carry + result.digit[p]);
    if (s == 2) {
      result.digit[p] = 0, carry = 1;
    } else if (s == 0) {
      result.digit[p] = 0, carry = 0;
    } else {
      result.digit[p] = 1, carry = 0;
    }
  }
}

void DecodeNegative(const DigitVector& source, DigitVector& result) {
  DigitVector work = source;
  if (work.digit[kDigitCount] == 1) {
    work.digit[kDigitCount] = 0;
  } else {
    // The borrow turns zeros into ones up to the first 1, which it clears: 0100 becomes 0011,
    // inverted to 1100.
    int16_t borrow = 1;
    for (int p = kDigitCount; p >= 1; --p) {
      auto d = static_cast<int16_t>(work.digit[p] - borrow);
      if (d == -1) {
        work.digit[p] = 1, borrow = 1;
      } else if (d == 0) {
        work.digit[p] = 0, borrow = 0;
      } else {
        work.digit[p] = 1, borrow = 0;
      }
    }
  }
  for (int p = 1; p <= kDigitCount; ++p) result.digit[p] = work.digit[p] == 0 ? 1 : 0;
}

void AddDigits(const DigitVector& left, const DigitVector& right, StartPosition start,
               DigitVector& sum) {
  const DigitVector a = left;
  const DigitVector b = right;
  int16_t carry = 0;
  for (int p = kDigitCount; p >= start; --p) {
    auto s = static_cast<int16_t>(a.digit[p] + b.digit[p] + carry);
    if (s == 2) {
      sum.digit[p] = 0, carry = 1;
    } else if (s == 1) {
      sum.digit[p] = 1, carry = 0;
    } else if (s == 3) {
      sum.digit[p] = 1, carry = 1;
    } else {
      sum.digit[p] = 0, carry = 0;
    }
  }
}

void EvaluateDigits(const DigitVector& digits, Real& total) {
  const DigitVector copy = digits;
  const Real ln2 = std::log(Real{2});
  total = 0;
  // The exponent for position p is 32 - p, so the last weight is exp(0), exactly 1.
  int16_t k = 31;
  for (int p = 1; p <= kDigitCount; ++p) {
    Real weight = std::exp(ln2 * static_cast<Real>(k));
    total = static_cast<Real>(copy.digit[p]) * weight + total;
    --k;
  }
}

}  // namespace arith
