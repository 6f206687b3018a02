/*
 * Checks the attributes that blinking cells are shown in and the rows that a take reports. The
 * fixture's screen and view are static, so SetUp resets both before each test. Within a test the
 * order of takes matters, as each is compared with the one before.
 */
#include "console/model/cellview.h"

#include <gtest/gtest.h>

namespace console {
namespace {

TEST(ShownAttribute, BlinkNeverReachesTheConsoleAsABrightBackground) {
  struct Case {
    TextAttribute attr;
    bool lit;
    TextAttribute shown;
  };
  // For 0x1E in the dark half, the background 0x10 stays and 0x1E >> 4 gives foreground 1, hence
  // 0x11.
  const Case cases[] = {
      {10, true, 10},             // steady light green
      {10, false, 10},            // a steady cell ignores the blink's half
      {141, true, 13},            // blinking light magenta on black, lit
      {141, false, 0},            // dark: black on black
      {128 | 0x1E, false, 0x11},  // yellow on blue, dark: blue on blue
      {128 | 0x1E, true, 0x1E},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.attr));
    EXPECT_EQ(ShownAttribute(c.attr, c.lit), c.shown);
    EXPECT_EQ(ShownAttribute(c.attr, c.lit) & 0x80, 0);
  }
}

class CellViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetScreen(screen, 80, 25, kStartAttribute);
    ForgetCells(view);
  }
  void Put(int column, int row, uint8_t ch, TextAttribute attr) {
    CellAt(screen, column, row) = Cell{ch, attr};
  }
  static ScreenModel screen;
  static CellView view;
};
ScreenModel CellViewTest::screen;
CellView CellViewTest::view;

TEST_F(CellViewTest, FirstTakeAndNewSizeCoverEveryRow) {
  RowSpan all = TakeChangedRows(view, screen, true);
  EXPECT_EQ(all.first, 1);
  EXPECT_EQ(all.last, 25);
  RowSpan none = TakeChangedRows(view, screen, true);
  EXPECT_EQ(none.first, 0);
  // One row fewer at the same width is enough to make every row count as changed.
  ResetScreen(screen, 80, 24, kStartAttribute);
  RowSpan resized = TakeChangedRows(view, screen, true);
  EXPECT_EQ(resized.first, 1);
  EXPECT_EQ(resized.last, 24);
}

TEST_F(CellViewTest, OnlyTheBoundingRowsOfChangesGoAgain) {
  // Sets the baseline; without it the view is still unknown and the span would be 1 to 25.
  TakeChangedRows(view, screen, true);
  Put(5, 3, 'a', kStartAttribute);
  Put(80, 7, ' ', kLightGreen);  // a colour alone is a change too
  RowSpan span = TakeChangedRows(view, screen, true);
  EXPECT_EQ(span.first, 3);
  EXPECT_EQ(span.last, 7);
  // Put counts from 1 and the view's array from 0, so column 80 of row 7 is [6][79].
  EXPECT_EQ(view.shown[6][79].attr, kLightGreen);
}

TEST_F(CellViewTest, TheBlinksTurnChangesOnlyTheBlinkingRows) {
  Put(1, 10, 'W', kLightMagenta | kBlink);
  // A steady cell that must stay out of the span when the blink turns.
  Put(1, 12, 'S', kLightGreen);
  TakeChangedRows(view, screen, true);
  EXPECT_TRUE(HoldsBlinkingCells(screen));
  RowSpan dark = TakeChangedRows(view, screen, false);
  EXPECT_EQ(dark.first, 10);
  EXPECT_EQ(dark.last, 10);
  EXPECT_EQ(view.shown[9][0].attr, 0);
  RowSpan lit = TakeChangedRows(view, screen, true);
  EXPECT_EQ(lit.first, 10);
  EXPECT_EQ(view.shown[9][0].attr, kLightMagenta);
  // The same character and colour without the blink bit, so no blinking cell is left.
  Put(1, 10, 'W', kLightMagenta);
  EXPECT_FALSE(HoldsBlinkingCells(screen));
}

}  // namespace
}  // namespace console
