/*
 * Checks the digit operations against hand-written 32-character patterns and against the machine's
 * own unsigned arithmetic. Text and FromText convert between vectors and strings, while Bits and
 * Pattern give the expected side without calling the operations being checked. Small tables cover
 * the carry and borrow edges, and loops then sweep operands from -31000 to 31000. Output vectors
 * are often prefilled with ones, so that a position left unwritten shows up as a mismatch.
 */
#include "arith/digits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "vectors.h"

namespace arith {
namespace {

std::string Text(const DigitVector& v) {
  std::string s;
  for (int p = 1; p <= kDigitCount; ++p) s += static_cast<char>('0' + v.digit[p]);
  return s;
}

// The string needs at least 32 characters, the most significant first; character p - 1 becomes
// position p, and the unused digit[0] stays zero.
DigitVector FromText(const std::string& s) {
  DigitVector v{};
  for (int p = 1; p <= kDigitCount; ++p) v.digit[p] = static_cast<int8_t>(s[p - 1] - '0');
  return v;
}

// The 32-bit pattern of `value`, computed by the machine, as the listing would show it.
std::string Bits(uint32_t value) {
  std::string s;
  // Bit 31 comes first, so the string lines up with position 1 in Text.
  for (int b = 31; b >= 0; --b) s += ((value >> b) & 1) != 0 ? '1' : '0';
  return s;
}

DigitVector Filled(int8_t d) {
  DigitVector v{};
  for (int p = 1; p <= kDigitCount; ++p) v.digit[p] = d;
  return v;
}

// Pairs such as 5 and -5 expect the same digits because the sign is dropped. 32767 fills all 15
// bits that the encoder keeps.
TEST(EncodeMagnitude, WorkedExamples) {
  struct Case {
    int32_t value;
    const char* digits;
  } cases[] = {
      {0, "00000000000000000000000000000000"},      {1, "00000000000000000000000000000001"},
      {5, "00000000000000000000000000000101"},      {7, "00000000000000000000000000000111"},
      {12, "00000000000000000000000000001100"},     {-5, "00000000000000000000000000000101"},
      {-12, "00000000000000000000000000001100"},    {31000, "00000000000000000111100100011000"},
      {-31000, "00000000000000000111100100011000"}, {32767, "00000000000000000111111111111111"},
  };
  for (const Case& c : cases) {
    DigitVector v = Filled(1);  // every earlier digit must be overwritten
    // A value other than 1, so the check below proves that the call sets it.
    StartPosition start = 9;
    EncodeMagnitude(c.value, v, start);
    EXPECT_EQ(Text(v), c.digits) << c.value;
    EXPECT_EQ(start, 1) << c.value;
  }
}

TEST(EncodeMagnitude, GivesTheMagnitudesBitsOverTheWholeAdmittedRange) {
  for (int32_t value = -31000; value <= 31000; ++value) {
    DigitVector v = Filled(1);
    StartPosition start = 0;
    EncodeMagnitude(value, v, start);
    // ASSERT leaves the test at the first mismatch, so one fault does not print a message for each
    // of the 62001 values.
    ASSERT_EQ(Text(v), Bits(static_cast<uint32_t>(std::abs(value)))) << value;
  }
}

// Zero inverts to all ones and its carry falls off position 1, giving zero again. The lone sign
// digit also maps to itself: 0111...1 plus one carries back to the top. The source 1 inverts to a
// last digit of 0 and takes the early return.
TEST(NegateDigits, WorkedExamples) {
  struct Case {
    const char* source;
    const char* result;
  } cases[] = {
      {"00000000000000000000000000000101", "11111111111111111111111111111011"},
      {"00000000000000000000000000000111", "11111111111111111111111111111001"},
      {"00000000000000000000000000001100", "11111111111111111111111111110100"},
      {"00000000000000000111100100011000", "11111111111111111000011011101000"},
      {"00000000000000000000000000000000", "00000000000000000000000000000000"},
      {"10000000000000000000000000000000", "10000000000000000000000000000000"},
      {"00000000000000000000000000000001", "11111111111111111111111111111111"},
  };
  for (const Case& c : cases) {
    DigitVector source = FromText(c.source);
    DigitVector result = Filled(1);
    NegateDigits(1, source, result);
    EXPECT_EQ(Text(result), c.result) << c.source;
    EXPECT_EQ(Text(source), c.source) << "the source is left alone";
  }
}

// The third source is -62000, the sum of two operands of -31000. Zero borrows through all 32
// positions to all ones, which invert back to zero.
TEST(DecodeNegative, WorkedExamples) {
  struct Case {
    const char* source;
    const char* result;
  } cases[] = {
      {"11111111111111111111111111110100", "00000000000000000000000000001100"},
      {"11111111111111111111111111111011", "00000000000000000000000000000101"},
      {"11111111111111110000110111010000", "00000000000000001111001000110000"},
      {"00000000000000000000000000000000", "00000000000000000000000000000000"},
      {"10000000000000000000000000000000", "10000000000000000000000000000000"},
  };
  for (const Case& c : cases) {
    DigitVector result = Filled(1);
    DecodeNegative(FromText(c.source), result);
    EXPECT_EQ(Text(result), c.result) << c.source;
  }
}

TEST(NegateDigits, KeepsPositionsBeforeStart) {
  DigitVector result = Filled(1);
  // Positions 31 and 32 hold 01, which inverts to 10 and becomes 11; the ones before them come
  // from the prefill.
  NegateDigits(31, FromText("00000000000000000000000000000001"), result);
  EXPECT_EQ(Text(result), "11111111111111111111111111111111");
  result = Filled(0);
  // From position 30, 010 inverts to 101 and the carry makes it 110. The 29 zeros ahead survive,
  // where a negation from position 1 would have turned them into ones.
  NegateDigits(30, FromText("00000000000000000000000000000010"), result);
  EXPECT_EQ(Text(result), "00000000000000000000000000000110");
}

TEST(Negation, EachOperationUndoesTheOtherForEveryAdmittedOperand) {
  for (int32_t value = -31000; value <= 31000; ++value) {
    DigitVector magnitude{}, negated{}, back{};
    StartPosition start = 0;
    EncodeMagnitude(value, magnitude, start);
    // EncodeMagnitude must run first: it replaces the 0 in start with 1, and a start of 0 would
    // bring the unused digit[0] into the negation.
    NegateDigits(start, magnitude, negated);
    // The unsigned subtraction wraps modulo 2 to the power 32, which is the two's complement
    // pattern itself; for 0 it stays 0.
    ASSERT_EQ(Text(negated), Bits(0u - static_cast<uint32_t>(std::abs(value)))) << value;
    DecodeNegative(negated, back);
    ASSERT_EQ(Text(back), Text(magnitude)) << value;
  }
}

TEST(Negation, ResultMayBeTheSourceItself) {
  DigitVector v = FromText("00000000000000000000000000001100");
  // Inverting and carrying both write to the vector being read, so this passes 12 to -12 and back
  // in one object.
  NegateDigits(1, v, v);
  EXPECT_EQ(Text(v), "11111111111111111111111111110100");
  DecodeNegative(v, v);
  EXPECT_EQ(Text(v), "00000000000000000000000000001100");
}

// All ones plus all ones reaches the digit sum 3 (1 + 1 and a carry) from position 31 upwards.
// Adding 1 to 0111...1 carries into the sign digit, and 1 plus all ones drops the carry beyond
// position 1, leaving zero.
TEST(AddDigits, EdgeCases) {
  struct Case {
    const char* left;
    const char* right;
    const char* sum;
  } cases[] = {
      {"00000000000000000000000000000101", "00000000000000000000000000000111",
       "00000000000000000000000000001100"},
      {"11111111111111111111111111111011", "11111111111111111111111111111001",
       "11111111111111111111111111110100"},
      {"00000000000000000000000000000000", "00000000000000000000000000000000",
       "00000000000000000000000000000000"},
      {"00000000000000000000000000000101", "00000000000000000000000000000000",
       "00000000000000000000000000000101"},
      {"11111111111111111111111111111111", "11111111111111111111111111111111",
       "11111111111111111111111111111110"},
      {"01111111111111111111111111111111", "00000000000000000000000000000001",
       "10000000000000000000000000000000"},
      {"00000000000000000000000000000001", "11111111111111111111111111111111",
       "00000000000000000000000000000000"},
      {"00000000000000000111100100011000", "00000000000000000111100100011000",
       "00000000000000001111001000110000"},
      {"11111111111111111000011011101000", "11111111111111111000011011101000",
       "11111111111111110000110111010000"},
  };
  for (const Case& c : cases) {
    DigitVector sum = Filled(1);
    AddDigits(FromText(c.left), FromText(c.right), 1, sum);
    EXPECT_EQ(Text(sum), c.sum) << c.left << " + " << c.right;
  }
}

// The machine's value of a vector, read independently of the code under test.
uint32_t Pattern(const DigitVector& v) {
  uint32_t value = 0;
  // Doubling before each digit makes the first one the heaviest: 101 gives 1, 2, then 5. All 32
  // digits fit uint32_t exactly.
  for (int p = 1; p <= kDigitCount; ++p) value = value * 2 + static_cast<uint32_t>(v.digit[p]);
  return value;
}

// Each sign has 31001 squared admitted pairs; every 7th left and every 13th right operand,
// with the ends of the range, cover the carries densely.
TEST(AddDigits, AgreesWithMachineAdditionOverTheAdmittedPairs) {
  // Static storage keeps these 62001 vectors of 33 bytes, about 2 MB, off the stack. Building them
  // once also spares the pair loops the conversion.
  static DigitVector vectors[62001];  // the vector of v at vectors[v + 31000]
  for (int32_t value = -31000; value <= 31000; ++value)
    vectors[value + 31000] = testing_support::TwosComplementOf(value);
  // Near the end the step drops to 1 so that 31000 itself is reached: with step 7 the walk goes
  // 30989, 30996, 30997 and on to 31000, then 31001 ends the loop.
  auto next = [](int32_t x, int step) { return x < 31000 - step ? x + step : x + 1; };
  for (int32_t a = 0; a <= 31000; a = next(a, 7))
    for (int32_t b = 0; b <= 31000; b = next(b, 13))
      for (int sign : {1, -1}) {
        // Zero has no negative form, so the negative half uses -1 in its place. Both operands
        // share one sign; mixed signs are not formed here.
        int32_t x = sign > 0 ? a : -std::max(a, 1);
        int32_t y = sign > 0 ? b : -std::max(b, 1);
        DigitVector sum{};
        AddDigits(vectors[x + 31000], vectors[y + 31000], 1, sum);
        // Unsigned addition wraps just as the digit adder drops its last carry: -1 + -1 gives the
        // pattern of -2 on both sides.
        ASSERT_EQ(Pattern(sum), static_cast<uint32_t>(x) + static_cast<uint32_t>(y))
            << x << " + " << y;
      }
}

TEST(AddDigits, SumMayOverwriteAnInputAndAVectorMayBeAddedToItself) {
  DigitVector v = FromText("00000000000000000000000000000101");
  // One vector serves as both inputs and the output: 5 + 5 leaves 10. The next sum, 10 + 7,
  // overwrites its right operand with 17.
  AddDigits(v, v, 1, v);
  EXPECT_EQ(Text(v), "00000000000000000000000000001010");
  DigitVector w = FromText("00000000000000000000000000000111");
  AddDigits(v, w, 1, w);
  EXPECT_EQ(Text(w), "00000000000000000000000000010001");
}

TEST(EvaluateDigits, ExactCases) {
  // Starting from 99 shows that the total is reset rather than added to.
  Real total = 99;
  EvaluateDigits(Filled(0), total);
  EXPECT_EQ(total, 0.0);
  EvaluateDigits(FromText("00000000000000000000000000000001"), total);
  EXPECT_EQ(total, 1.0);
  EvaluateDigits(FromText("10000000000000000000000000000000"), total);
  // The weight is exp(31 ln 2), computed in floating point, so the large values are compared
  // within a half instead of exactly.
  EXPECT_NEAR(total, 2147483648.0, 0.5);
  EvaluateDigits(Filled(1), total);
  EXPECT_NEAR(total, 4294967295.0, 0.5);
}

TEST(EvaluateDigits, WithinOneHundredThousandthForEverySumTheProgramMakes) {
  // 62000 is the largest sum of two admitted magnitudes, 31000 + 31000. The digits come from Bits,
  // so an encoding error cannot affect this check.
  for (uint32_t value = 0; value <= 62000; ++value) {
    Real total = 0;
    EvaluateDigits(FromText(Bits(value)), total);
    ASSERT_NEAR(total, static_cast<double>(value), 0.00001) << value;
  }
}

TEST(EvaluateDigits, LeavesTheCallersDigitsAlone) {
  DigitVector v = FromText("00000000000000000000000000001100");
  Real total = 0;
  EvaluateDigits(v, total);
  EXPECT_EQ(Text(v), "00000000000000000000000000001100");
}

}  // namespace
}  // namespace arith
