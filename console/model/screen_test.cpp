/*
 * Feeds bytes to the screen model and checks its cells, cursor and change marks, with wraps and
 * scrolls decided by the model alone. The fixture resets one shared model to 80 by 25 before each
 * test; a test then writes through Put and reads back through Row or CellAt. The colour test at
 * the end needs no screen, since its result depends on the arguments alone.
 */
#include "console/model/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace console {
namespace {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetScreen(screen, 80, 25, kStartAttribute); }
  void Put(const std::string& bytes) {
    for (char c : bytes) PutByte(screen, static_cast<uint8_t>(c));
  }
  // Trailing blanks are cut, so a row never written reads as "", and so does one holding only
  // written spaces.
  std::string Row(int row) {
    std::string s;
    for (int c = 1; c <= screen.columns; ++c) s += static_cast<char>(CellAt(screen, c, row).ch);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  // Static because the model holds 120 by 320 cells whatever its size in use; its contents outlive
  // a test, so SetUp must reset it.
  static ScreenModel screen;
};
ScreenModel ScreenTest::screen;

TEST_F(ScreenTest, ControlBytes) {
  Put("ab\x07");
  EXPECT_EQ(screen.bells, 1);
  EXPECT_EQ(screen.column, 3) << "the bell leaves the cursor";
  Put("\b\bX");
  EXPECT_EQ(Row(1), "Xb") << "backspace erases nothing";
  Put("\b\b\b\b");
  EXPECT_EQ(screen.column, 1) << "backspace stops at column 1";
  Put("cd\n");
  EXPECT_EQ(screen.row, 2);
  EXPECT_EQ(screen.column, 3) << "LF keeps the column";
  Put("\r");
  EXPECT_EQ(screen.column, 1);
  Put(std::string(1, '\x01'));
  EXPECT_EQ(CellAt(screen, 1, 2).ch, 1) << "other control bytes are characters";
}

TEST_F(ScreenTest, WritingTheLastColumnWrapsAtOnce) {
  Put(std::string(79, 'a'));
  EXPECT_EQ(screen.column, 80);
  Put("b");
  EXPECT_EQ(screen.column, 1);
  EXPECT_EQ(screen.row, 2);
  EXPECT_EQ(CellAt(screen, 80, 1).ch, 'b');
}

TEST_F(ScreenTest, AFullRowThenALineEndLeavesAnEmptyRow) {
  // The 80th byte already moves the cursor to row 2, so the line end that follows leaves that row
  // empty.
  Put(std::string(80, 'a') + "\r\nz");
  EXPECT_EQ(Row(2), "");
  EXPECT_EQ(Row(3), "z");
}

TEST_F(ScreenTest, ScrollPaintsTheNewBottomRowInTheCurrentAttribute) {
  // Row 25 gets no line end here: the cursor stays on it, and the LF below causes the only scroll
  // so far.
  for (int r = 1; r <= 25; ++r) Put("row" + std::to_string(r) + (r < 25 ? "\r\n" : ""));
  screen.attr = 0x1E;  // yellow on blue
  Put("\r\n");
  EXPECT_EQ(Row(1), "row2");
  EXPECT_EQ(Row(24), "row25");
  EXPECT_EQ(Row(25), "");
  for (int c = 1; c <= 80; ++c) ASSERT_EQ(CellAt(screen, c, 25).attr, 0x1E);
  EXPECT_EQ(screen.row, 25);
  EXPECT_EQ(screen.scrolled, 1);
  screen.attr = kStartAttribute;
  Put(std::string(80, 'x'));  // wrapping past the bottom right scrolls too
  EXPECT_EQ(Row(24), std::string(80, 'x'));
  EXPECT_EQ(screen.scrolled, 2);
}

TEST_F(ScreenTest, ClearFillsEveryCellWithTheWholeAttribute) {
  Put("text");
  // 0x17 keeps its background 0x10, 141 & 15 gives 13, and 141 >= 16 adds blink: 0x10 + 0x0D +
  // 0x80 = 0x9D.
  screen.attr = ColourAttribute(0x17, 141);
  ClearModel(screen);
  EXPECT_EQ(screen.column, 1);
  EXPECT_EQ(screen.row, 1);
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(CellAt(screen, c, r).attr, 0x9D) << c << "," << r;
}

TEST(ColourAttribute, KeepsTheBackgroundAndSetsBlinkOnEveryCall) {
  EXPECT_EQ(ColourAttribute(0x07, 141), 0x8D) << "blinking light magenta";
  EXPECT_EQ(ColourAttribute(0x8D, 10), 0x0A) << "then steady light green";
  EXPECT_EQ(ColourAttribute(0x17, 12), 0x1C) << "the background stays";
  EXPECT_EQ(ColourAttribute(0xF0, 14), 0x7E) << "the old blink bit goes";
  EXPECT_EQ(ColourAttribute(0x00, 16), 0x80);
}

}  // namespace
}  // namespace console
