// The 32-digit binary vector and the operations of the demonstration on it.
//
// Every operation copies the vectors it reads on entry, so one vector may be both input
// and output of a call. Digit arithmetic runs from position 32 towards position 1 and
// drops the final carry or borrow: arithmetic modulo 2 to the power 32, no overflow report.
#pragma once

#include <cstdint>

namespace arith {

inline constexpr int kDigitCount = 32;

// Positions 1 to 32, position 1 the most significant (the sign digit in two's complement);
// each digit 0 or 1.
struct DigitVector {
  int8_t digit[kDigitCount + 1];  // digit[0] is unused, so positions index directly
};

// The first position that NegateDigits, AddDigits and ShowDigits process.
using StartPosition = int16_t;

// The floating-point type of decimal values (40 significant bits or more).
using Real = double;

// The binary digits of |value| in all 32 positions (|value| at most 32767); start := 1.
void EncodeMagnitude(int32_t value, DigitVector& digits, StartPosition& start);

// result := the two's complement of source (invert, then add one), positions start to 32.
void NegateDigits(StartPosition start, const DigitVector& source, DigitVector& result);

// result := the magnitude of the negative number in source (subtract one, then invert).
void DecodeNegative(const DigitVector& source, DigitVector& result);

// sum := left + right by ripple carry, positions start to 32.
void AddDigits(const DigitVector& left, const DigitVector& right, StartPosition start,
               DigitVector& sum);

// total := the digits read as an unsigned number, each weight exp(k ln 2).
void EvaluateDigits(const DigitVector& digits, Real& total);

}  // namespace arith
