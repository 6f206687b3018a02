/*
 * Draws listings on a fake terminal and reads back what appeared, either as rows and cells of the
 * screen or as the text shown. A helper first builds the vector that belongs to the operands; the
 * tests then compare heading, digits, cursor position and colour with what is expected for it.
 */
#include "present/listing.h"

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "fake_device.h"
#include "vectors.h"

namespace present {
namespace {

using testing_support::FakeDevice;
using testing_support::ScreenRow;
using testing_support::StartConsole;

// The vector that the demonstrations list with this heading: an operand, or a sum.
arith::DigitVector ListedVector(int16_t left, int16_t right) {
  // With `right` at 0 the operand's own digits are returned; otherwise AddDigits puts the sum in
  // their place.
  arith::DigitVector sum = testing_support::TwosComplementOf(left);
  if (right != 0)
    arith::AddDigits(testing_support::TwosComplementOf(left),
                     testing_support::TwosComplementOf(right), 1, sum);
  return sum;
}

TEST(ShowDigits, HeadingsAndDigits) {
  struct Case {
    int16_t left, right;
    const char* heading;
    const char* digits;
  } cases[] = {
      {5, 0, "  Число    5 в дополнительном коде:", "00000000000000000000000000000101"},
      {-5, 0, "  Число   -5 в дополнительном коде:", "11111111111111111111111111111011"},
      {-31000, 0, "  Число -31000 в дополнительном коде:", "11111111111111111000011011101000"},
      {5, 7, "       5 + 7 =", "00000000000000000000000000001100"},
      {-5, -7, "      -5 + -7 =", "11111111111111111111111111110100"},
      {31000, 31000, "   31000 + 31000 =", "00000000000000001111001000110000"},
  };
  for (const Case& c : cases) {
    // A fresh device and console for each case put the heading back on row 1.
    FakeDevice device;
    StartConsole(device, console::OutputStyle::Drawn);
    // 31000 + 31000 is 62000, beyond int16_t, yet the 32 digits hold it: sixteen zeros, then
    // 1111001000110000.
    ShowDigits(ListedVector(c.left, c.right), c.left, c.right, 1);
    EXPECT_EQ(ScreenRow(1), c.heading);
    EXPECT_EQ(ScreenRow(2), c.digits);
    const console::ScreenModel& screen = console::Screen();
    // The 32 digits fill columns 1 to 32, so the cursor rests at 33.
    EXPECT_EQ(screen.column, 33) << "no line end after the digits";
    EXPECT_EQ(screen.row, 2);
    EXPECT_EQ(screen.attr, console::kLightRed);
    EXPECT_EQ(console::CellAt(screen, 3, 1).attr, console::kLightRed);
    EXPECT_EQ(console::CellAt(screen, 32, 2).attr, console::kLightRed);
  }
}

TEST(ShowDigits, ListingsFollowOnTheDigitsRow) {
  FakeDevice device;
  StartConsole(device);
  ShowDigits(testing_support::TwosComplementOf(5), 5, 0, 1);
  ShowDigits(testing_support::TwosComplementOf(0), 0, 0, 1);
  ShowDigits(testing_support::TwosComplementOf(5), 5, 0,
             1);  // 5 + 0 lists under the single-number heading
  // With no line end after the digits, the next heading starts on the same row, right behind the
  // 32nd digit.
  EXPECT_EQ(testing_support::Shown(device),
            "  Число    5 в дополнительном коде:\n"
            "00000000000000000000000000000101  Число    0 в дополнительном коде:\n"
            "00000000000000000000000000000000  Число    5 в дополнительном коде:\n"
            "00000000000000000000000000000101");
}

}  // namespace
}  // namespace present
