/*
 * Checks the number formatting and parsing against tables of inputs and expected results, one loop
 * per table. The two formatters are compared as whole strings, so sign, padding and length all
 * count. The parser has one table for tokens it must accept, with their values, and a list it must
 * refuse.
 */
#include "console/model/format.h"

#include <gtest/gtest.h>

#include <string>

namespace console {
namespace {

// Builds the string from `size`, since the formatters put no terminating zero after the last
// character.
std::string Text(const NumberText& t) {
  return std::string(t.chars, static_cast<size_t>(t.size));
}

// With no decimals the first fractional digit decides. 0.6 has exponent -1, so no digit is kept;
// the 6 rounds up to a single 1 one place higher, giving "1". -0.0 prints no minus because the
// sign comes from `value < 0`.
TEST(FormatReal, WholeNumbersAsTheProgramPrintsThem) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {12, "12"},
      {-12, "-12"},
      {0, "0"},
      {61000, "61000"},
      {-62000, "-62000"},
      {11.99999999, "12"},
      {12.5, "13"},
      {-12.5, "-13"},
      {2.5, "3"},
      {61999.9999999, "62000"},
      {9.5, "10"},
      {0.4, "0"},
      {0.6, "1"},
      {4294967295.0, "4294967295"},
      {2147483648.0, "2147483648"},
      {62000.0000027, "62000"},
      {-0.0, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(FormatReal(c.value, 0)), c.text) << c.value;
}

// 99.996 with two places keeps the digits 9999 and rounds on the 6; the carry runs through all
// four nines, leaving a 1 with exponent 2, hence "100.00".
TEST(FormatReal, Decimals) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {12.345, 2, "12.35"},
      {-0.05, 1, "-0.1"},
      {0.001234, 4, "0.0012"},
      {1.5, 3, "1.500"},
      {0, 2, "0.00"},
      {99.996, 2, "100.00"},
      {1.0 / 3, 20, "0.33333333333"},  // decimals above 11 count as 11
      {0.0004, 2, "0.00"},             // too small for the places printed
  };
  for (const Case& c : cases)
    EXPECT_EQ(Text(FormatReal(c.value, c.decimals)), c.text) << c.value << " " << c.decimals;
}

TEST(FormatInteger, DigitsAndSign) {
  struct Case {
    int32_t value;
    const char* text;
  } cases[] = {{0, "0"},
               {5, "5"},
               {-5, "-5"},
               {31000, "31000"},
               {2147483647, "2147483647"},
               {-2147483647 - 1, "-2147483648"}};
  for (const Case& c : cases) EXPECT_EQ(Text(FormatInteger(c.value)), c.text);
}

TEST(ParseIntegerToken, AcceptedTokens) {
  struct Case {
    const char* token;
    int32_t value;
  } cases[] = {
      {"+7", 7},
      {"-0", 0},
      {"$1F", 31},
      {"-$10", -16},
      {"$10", 16},
      {"$FFFFFFFF", -1},
      {"$0000000000ff", 255},
      {"-2147483648", -2147483647 - 1},
      {"2147483647", 2147483647},
      {"007", 7},
      {"$abcdef", 0xABCDEF},
      {"+$7fffffff", 2147483647},
      {"-$80000000", -2147483647 - 1},
  };
  for (const Case& c : cases) {
    // A start value that no row expects, so a success that leaves `value` unwritten shows up.
    int32_t value = 12345;
    std::string t = c.token;
    ASSERT_TRUE(ParseIntegerToken(reinterpret_cast<const uint8_t*>(t.data()),
                                  static_cast<int>(t.size()), value))
        << t;
    EXPECT_EQ(value, c.value) << t;
  }
}

// Covers the first values past each limit, signs or "$" with no digits after them, and a second
// sign.
TEST(ParseIntegerToken, RefusedTokens) {
  for (const char* t : {"2147483648", "-2147483649", "12a", "1.5", "5,6", "+", "-", "$", "-$",
                        "$100000000", "$G", "1e3", "\xA0\xA1", "--1", "+-1", "0x10"}) {
    int32_t value = 0;
    std::string s = t;
    EXPECT_FALSE(ParseIntegerToken(reinterpret_cast<const uint8_t*>(s.data()),
                                   static_cast<int>(s.size()), value))
        << t;
  }
}

}  // namespace
}  // namespace console
