#include "console/model/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "virtual_terminal.h"
#include "wrapping_terminal.h"

namespace console {
namespace {

using testing_support::VirtualTerminal;
using testing_support::WrappingTerminal;

// Terminals that wrap the moment their last column is written and cannot switch that off:
// one that inserts a character with ICH, one with insert mode, one that can do neither.
constexpr OutputCapabilities WrapsAtOnce(bool insertCharacter, bool insertMode) {
  OutputCapabilities can = kEcma48Terminal;
  can.autowrapOff = can.autowrapOn = "";
  can.wrapDeferred = false;
  can.insertCharacter = insertCharacter;
  if (!insertMode) can.insertOn = can.insertOff = "";
  return can;
}
constexpr OutputCapabilities kInsertsCharacters = WrapsAtOnce(true, false);
constexpr OutputCapabilities kHasInsertMode = WrapsAtOnce(false, true);
constexpr OutputCapabilities kCannotInsert = WrapsAtOnce(false, false);

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildUtf8Charset(charset);
    ResetScreen(screen, 80, 25, kStartAttribute);
    AssumeBlankView(view, screen, kStartAttribute, kEcma48Terminal);
    terminal.Feed("\x1b[?7l");  // autowrap off, as the console sets it
  }

  // Renders what changed and hands it to `to`; returns the bytes sent.
  template <typename Terminal>
  std::string ShowOn(Terminal& to) {
    frame.size = 0;
    RenderChanges(screen, view, charset, frame);
    std::string bytes(reinterpret_cast<char*>(frame.bytes), static_cast<size_t>(frame.size));
    to.Feed(bytes);
    return bytes;
  }

  std::string Show() { return ShowOn(terminal); }

  void Put(const std::string& bytes) {
    for (char c : bytes) PutByte(screen, static_cast<uint8_t>(c));
  }

  // The model's row as the terminal shows it (UTF-8), trailing blanks removed.
  std::string ModelRow(int r) const {
    std::string row;
    for (int c = 1; c <= screen.columns; ++c) {
      uint8_t b = CellAt(screen, c, r).ch;
      row.append(reinterpret_cast<const char*>(charset.bytes[b]), charset.length[b]);
    }
    while (!row.empty() && row.back() == ' ') row.pop_back();
    return row;
  }

  // Every cell shows the model's character, colours and blink; the cursor is the model's.
  template <typename Terminal>
  void ExpectShowsModel(const Terminal& shown) {
    for (int r = 1; r <= screen.rows; ++r) {
      for (int c = 1; c <= screen.columns; ++c) {
        const Cell& cell = CellAt(screen, c, r);
        ASSERT_EQ(shown.Background(c, r), (cell.attr >> 4) & 7) << c << "," << r;
        if (cell.ch == ' ') continue;
        ASSERT_EQ(shown.Foreground(c, r), cell.attr & 15) << c << "," << r;
        ASSERT_EQ(shown.Blink(c, r), (cell.attr & kBlink) != 0) << c << "," << r;
      }
    }
    for (int r = 1; r <= screen.rows; ++r) ASSERT_EQ(shown.Row(r), ModelRow(r)) << "row " << r;
    ASSERT_EQ(shown.CursorColumn(), screen.column);
    ASSERT_EQ(shown.CursorRow(), screen.row);
  }

  void ExpectTerminalShowsModel() { ExpectShowsModel(terminal); }

  static ScreenModel screen;
  static TerminalView view;
  static Frame frame;
  Charset charset{};
  VirtualTerminal terminal;
};
ScreenModel RenderTest::screen;
TerminalView RenderTest::view;
Frame RenderTest::frame;

TEST_F(RenderTest, ColoursOfThePcOnTheTerminal) {
  screen.attr = 0x17;
  ClearModel(screen);
  for (int colour = 0; colour < 16; ++colour) {
    screen.attr = ColourAttribute(screen.attr, static_cast<uint8_t>(colour));
    Put("Ж");  // any byte: the test looks at colours
  }
  screen.attr = ColourAttribute(screen.attr, 141);
  Put("blink");
  Show();
  ExpectTerminalShowsModel();
}

TEST_F(RenderTest, EachChangeGoesOutInItsLeastBytes) {
  struct Step {
    int colour;  // selected before the bytes are put; -1: the colour stays
    const char* put;
    const char* bytes;  // what the terminal is sent for them; nullptr: not looked at
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;  // on a cleared screen
  } cases[] = {
      {"only what changed",
       {{-1, "\xa0\xa1\xa2 text", nullptr},
        {-1, "x", "x"},
        {-1, "\r\n", "\r\n"},
        {10, "y", "\x1b[92my"}}},
      {"a typed blank and a backspace",
       {{-1, "5", nullptr},
        {-1, " ", " "},
        {-1, "7\b \b", nullptr},
        {-1, "8", nullptr},
        {-1, "\b \b", "\b \b"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    ClearModel(screen);
    Show();
    for (const Step& step : c.steps) {
      if (step.colour >= 0)
        screen.attr = ColourAttribute(screen.attr, static_cast<uint8_t>(step.colour));
      Put(step.put);
      std::string bytes = Show();
      if (step.bytes != nullptr) {
        EXPECT_EQ(bytes, step.bytes) << step.put;
      }
    }
    ExpectTerminalShowsModel();
  }
}

TEST_F(RenderTest, ScrollsAndWrapsLikeTheModel) {
  ClearModel(screen);
  for (int i = 0; i < 40; ++i) {
    screen.attr = static_cast<TextAttribute>(i % 2 == 0 ? 0x1E : 0x0A);
    Put("line " + std::to_string(i) + "\r\n");
    Show();
  }
  Put(std::string(80, '#'));  // the bottom right cell, then a wrap that scrolls
  Show();
  ExpectTerminalShowsModel();
}

TEST_F(RenderTest, RandomOperationsKeepTerminalAndModelAlike) {
  // The usual terminal; one that cannot switch autowrap off (its last column leaves a wrap
  // pending); one whose erases do not paint (the emulator's do, so only its bytes differ);
  // and those that wrap at once, on a terminal of the tests' own that does so.
  OutputCapabilities pending = kEcma48Terminal;
  pending.autowrapOff = pending.autowrapOn = "";
  OutputCapabilities noErase = kEcma48Terminal;
  noErase.backgroundColourErase = false;
  OutputCapabilities atOnceNoErase = kInsertsCharacters;
  atOnceNoErase.backgroundColourErase = false;
  struct Case {
    const char* what;
    const OutputCapabilities* can;
    bool wrapsAtOnce;
  } cases[] = {
      {"usual", &kEcma48Terminal, false},
      {"autowrap on", &std::as_const(pending), false},
      {"no bce", &std::as_const(noErase), false},
      {"wraps at once, inserts characters", &kInsertsCharacters, true},
      {"wraps at once, insert mode", &kHasInsertMode, true},
      {"wraps at once, cannot insert", &kCannotInsert, true},
      {"wraps at once, no bce", &std::as_const(atOnceNoErase), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualTerminal deferring;
    if (c.can->autowrapOff[0] != '\0') deferring.Feed(c.can->autowrapOff);
    WrappingTerminal wrapping(25, 80);
    AssumeBlankView(view, screen, kStartAttribute, *c.can);
    std::mt19937 random(866);
    const std::string alphabet = "ab \xa0\xe0\xb0\xf0\xff\x01\r\n\b\x07";
    ClearModel(screen);
    for (int step = 0; step < 400; ++step) {
      int action = static_cast<int>(random() % 20);
      if (action == 0) {
        ClearModel(screen);
      } else if (action < 4) {
        screen.attr = static_cast<TextAttribute>(random() % 256);
      } else {
        for (int n = static_cast<int>(random() % 90); n > 0; --n)
          PutByte(screen, static_cast<uint8_t>(alphabet[random() % alphabet.size()]));
      }
      if (c.wrapsAtOnce) {
        ShowOn(wrapping);
        ExpectShowsModel(wrapping);
        ASSERT_EQ(wrapping.scrollsByWrap(), 0) << "step " << step;
      } else {
        ShowOn(deferring);
        ExpectShowsModel(deferring);
      }
    }
    EXPECT_TRUE(wrapping.unknown().empty()) << testing::PrintToString(wrapping.unknown());
  }
}

TEST_F(RenderTest, RandomOperationsKeepTheWindowOfAnotherSizeAlike) {
  // A terminal smaller than the screen, whose window on it moves down, up and sideways with the
  // cursor, with rows written out of its sight; and larger ones, that follow the screen's
  // scrolls within a scroll region, or draw the rows anew where they have none.
  OutputCapabilities noRegion = kEcma48Terminal;
  noRegion.scrollRegion = false;
  struct Case {
    const char* what;
    int rows;
    int columns;
    const OutputCapabilities* can;
  } cases[] = {
      {"smaller", 10, 40, &kEcma48Terminal},
      {"larger", 30, 90, &kEcma48Terminal},
      {"larger, no scroll region", 30, 90, &std::as_const(noRegion)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualTerminal shown(c.rows, c.columns);
    shown.Feed("\x1b[?7l");
    AssumeBlankView(view, screen, kStartAttribute, *c.can);
    ForgetView(view, c.columns, c.rows);
    std::mt19937 random(31);
    const std::string alphabet = "ab \xa0\xe0\r\n\n\b";
    ClearModel(screen);
    for (int step = 0; step < 300; ++step) {
      int action = static_cast<int>(random() % 12);
      if (action == 0) {
        ClearModel(screen);
      } else if (action < 3) {
        screen.attr = static_cast<TextAttribute>(random() % 128);
      } else if (action < 5) {
        screen.column = 1 + static_cast<int>(random() % 80);
        screen.row = 1 + static_cast<int>(random() % 25);
      } else {
        for (int n = static_cast<int>(random() % 120); n > 0; --n)
          PutByte(screen, static_cast<uint8_t>(alphabet[random() % alphabet.size()]));
      }
      ShowOn(shown);
      int rows = std::min(c.rows, screen.rows);
      int columns = std::min(c.columns, screen.columns);
      for (int r = 1; r <= rows; ++r) {
        std::string expected;
        for (int col = 0; col < columns; ++col) {
          uint8_t b = CellAt(screen, view.left + col, view.top + r - 1).ch;
          expected.append(reinterpret_cast<const char*>(charset.bytes[b]), charset.length[b]);
        }
        while (!expected.empty() && expected.back() == ' ') expected.pop_back();
        ASSERT_EQ(shown.Row(r), expected) << "row " << r << " at step " << step;
        for (int col = 1; col <= columns; ++col)
          ASSERT_EQ(shown.Background(col, r),
                    (CellAt(screen, view.left + col - 1, view.top + r - 1).attr >> 4) & 7)
              << col << "," << r << " at step " << step;
      }
      ASSERT_EQ(shown.CursorRow(), screen.row - view.top + 1) << "step " << step;
      ASSERT_EQ(shown.CursorColumn(), screen.column - view.left + 1) << "step " << step;
    }
  }
}

TEST_F(RenderTest, TheLastCellOfATerminalThatWrapsAtOnceIsWrittenWithoutAScroll) {
  // A screen of 3 by 2 cleared in yellow on blue, on a terminal whose erases do not paint:
  // every blank is written, the last one as the terminal can.
  struct Case {
    const char* what;
    const OutputCapabilities* can;
    const char* bytes;
  } cases[] = {
      {"its character before, then the neighbour inserted", &kInsertsCharacters,
       "\x1b[0;93;44m\x1b[2J\x1b[H   \x1b[2H  \b \b\x1b[@ \x1b[H"},
      {"the same through insert mode", &kHasInsertMode,
       "\x1b[0;93;44m\x1b[2J\x1b[H   \x1b[2H  \b \b\x1b[4h \x1b[4l\x1b[H"},
      {"left as the erase leaves it", &kCannotInsert,
       "\x1b[0;93;44m\x1b[2J\x1b[H   \x1b[2H  \x1b[H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OutputCapabilities can = *c.can;
    can.backgroundColourErase = false;
    ResetScreen(screen, 3, 2, kStartAttribute);
    AssumeBlankView(view, screen, kStartAttribute, can);
    WrappingTerminal wrapping(2, 3);
    screen.attr = 0x1E;
    ClearModel(screen);
    EXPECT_EQ(ShowOn(wrapping), c.bytes);
    EXPECT_EQ(wrapping.scrollsByWrap(), 0);
    Put("ab\r\ncd");
    ShowOn(wrapping);
    EXPECT_EQ(wrapping.Row(1), "ab");
    EXPECT_EQ(wrapping.Row(2), "cd");
    EXPECT_EQ(wrapping.scrollsByWrap(), 0);
  }
}

TEST_F(RenderTest, RepaintsEverythingAfterTheViewIsForgotten) {
  ClearModel(screen);
  screen.attr = 0x2C;
  Put("before a resize\r\nsecond row");
  Show();
  terminal.Feed("\x1b[0m\x1b[2J\x1b[H");  // the terminal lost what it showed
  ForgetView(view, 80, 25);
  Show();
  ExpectTerminalShowsModel();
}

TEST_F(RenderTest, ATerminalSmallerThanTheScreenShowsThePartThatHoldsTheCursor) {
  ClearModel(screen);
  for (int r = 1; r <= 25; ++r)
    Put(std::string(79, static_cast<char>('a' + r % 26)) + (r < 25 ? "\r\n" : ""));
  Show();
  VirtualTerminal small(10, 40);
  small.Feed("\x1b[?7l");
  ForgetView(view, 40, 10);
  ShowOn(small);
  // The cursor stands in column 80 of row 25: rows 16 to 25, columns 41 to 80.
  for (int r = 1; r <= 10; ++r)
    EXPECT_EQ(small.Row(r), std::string(39, static_cast<char>('a' + (15 + r) % 26))) << r;
  EXPECT_EQ(small.CursorColumn(), 40);
  EXPECT_EQ(small.CursorRow(), 10);
  Put("\r\nz");  // the screen scrolls; the cursor is back in column 2
  ShowOn(small);
  EXPECT_EQ(small.Row(1), std::string(40, 'r'));
  EXPECT_EQ(small.Row(9), std::string(40, 'z'));
  EXPECT_EQ(small.Row(10), "z");
  EXPECT_EQ(small.CursorColumn(), 2);
  EXPECT_EQ(small.CursorRow(), 10);
  // The cursor goes up to row 1: the window's top follows it.
  Put("\x1b");
  screen.column = 5;
  screen.row = 3;
  ShowOn(small);
  EXPECT_EQ(small.Row(1), std::string(40, 'e'));
  EXPECT_EQ(small.CursorRow(), 1);
  EXPECT_EQ(small.CursorColumn(), 5);
}

TEST_F(RenderTest, ATerminalLargerThanTheScreenShowsItInItsTopLeftCornerThroughScrolling) {
  ClearModel(screen);
  Put("first row");
  Show();
  VirtualTerminal large(40, 100);
  large.Feed("\x1b[?7l");
  ForgetView(view, 100, 40);
  ShowOn(large);
  EXPECT_EQ(large.Row(1), "first row");
  for (int i = 0; i < 60; ++i) {
    screen.attr = static_cast<TextAttribute>(i % 3 == 0 ? 0x1E : 0x0A);
    Put((i % 7 == 0 ? "\r\n\r\nline " : "\r\nline ") + std::to_string(i));
    ShowOn(large);
    for (int r = 26; r <= 40; ++r) ASSERT_EQ(large.Row(r), "") << "row " << r << " at " << i;
    ASSERT_EQ(large.CursorRow(), screen.row) << i;
    ASSERT_EQ(large.CursorColumn(), screen.column) << i;
  }
  // The last lines stand on the screen's last rows, every seventh after an empty one.
  EXPECT_EQ(large.Row(25), "line 59");
  EXPECT_EQ(large.Row(24), "line 58");
  EXPECT_EQ(large.Row(22), "line 56");
  EXPECT_EQ(large.Row(21), "");
  EXPECT_EQ(large.Row(20), "line 55");
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(large.Row(r), ModelRow(r)) << "row " << r;
    EXPECT_EQ(large.Background(1, r), (CellAt(screen, 1, r).attr >> 4) & 7) << "row " << r;
  }
}

TEST_F(RenderTest, TheCursorTakesItsShortestWay) {
  OutputCapabilities noForward = kEcma48Terminal;
  noForward.cursorForward = false;
  OutputCapabilities noBack = kEcma48Terminal;
  noBack.cursorBack = false;
  OutputCapabilities noUpDown = kEcma48Terminal;
  noUpDown.cursorUp = noUpDown.cursorDown = false;
  struct Case {
    const char* before;  // put on a cleared screen, then shown
    int column;          // where the cursor goes next, in the pen it has
    int row;
    const char* bytes;
    const OutputCapabilities* can;  // nullptr: the usual terminal
  } cases[] = {
      {"abc", 3, 1, "\b", nullptr},
      {"abcdef", 2, 1, "\ra", nullptr},
      {"abcdef", 1, 1, "\r", nullptr},
      {"a  ", 2, 1, "\b\b", nullptr},
      {"ab  x", 3, 1, "\b\b\b", nullptr},
      {"abcdefghijklmnop", 4, 1, "\rabc", nullptr},
      {"abcdefghijklmnop", 12, 1, "\x1b[5D", nullptr},
      {"abcdefghijklmnop", 12, 1, "\b\b\b\b\b", &noBack},
      {"abc", 6, 1, "  ", nullptr},
      {"abc", 9, 1, "\x1b[5C", nullptr},
      {"abc", 9, 1, "     ", &noForward},
      {"a", 5, 1, "   ", nullptr},
      {"abc\r\n", 1, 4, "\n\n", nullptr},
      {"abc\r\n", 3, 2, "  ", nullptr},
      {"abc\r\nde", 3, 1, "\x1b[A", nullptr},
      {"abc\r\nde", 3, 1, "\x1b[1;3H", &noUpDown},
      {"abc", 3, 20, "\x1b[19B\b", nullptr},
      {"abc", 3, 20, "\x1b[20;3H", &noUpDown},
      {"abcdefghij", 3, 20, "\x1b[20;3H", nullptr},
      {"abc\r\n", 1, 12, "\x1b[12H", nullptr},
      {"abc\r\n", 1, 1, "\x1b[H", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before + std::string(" to ") + std::to_string(c.column) + "," +
                 std::to_string(c.row));
    AssumeBlankView(view, screen, kStartAttribute, c.can != nullptr ? *c.can : kEcma48Terminal);
    ClearModel(screen);
    Put(c.before);
    Show();
    screen.column = c.column;
    screen.row = c.row;
    EXPECT_EQ(Show(), c.bytes);
    ExpectTerminalShowsModel();
  }
}

TEST_F(RenderTest, WithoutBackgroundEraseAClearAndAScrollWriteTheirBlanks) {
  OutputCapabilities can = kEcma48Terminal;
  can.backgroundColourErase = false;
  AssumeBlankView(view, screen, kStartAttribute, can);
  screen.attr = 0x1E;
  ClearModel(screen);
  std::string cleared = Show();
  EXPECT_EQ(std::count(cleared.begin(), cleared.end(), ' '), 80 * 25);
  Put(std::string(24, '\n') + "x\n");
  std::string scrolled = Show();
  EXPECT_GE(std::count(scrolled.begin(), scrolled.end(), ' '), 80) << "the row that came in";
  ExpectTerminalShowsModel();
}

TEST_F(RenderTest, WithoutBlinkNoBlinkIsAskedFor) {
  OutputCapabilities can = kEcma48Terminal;
  can.blink = false;
  AssumeBlankView(view, screen, kStartAttribute, can);
  ClearModel(screen);
  Put("a");
  screen.attr = ColourAttribute(screen.attr, 141);
  Put("b");
  screen.attr = ColourAttribute(screen.attr, 10);
  Put("c");
  EXPECT_EQ(Show(), "\x1b[0;37;40m\x1b[2J\x1b[Ha\x1b[95mb\x1b[92mc");
}

TEST_F(RenderTest, ATerminalWhoseOwnBackgroundIsBlackGetsBlackAsThatBackground) {
  OutputCapabilities can = kEcma48Terminal;
  can.blackIsOwnBackground = true;
  AssumeBlankView(view, screen, kStartAttribute, can);
  ClearModel(screen);
  Put("a");
  screen.attr = 0x1E;  // yellow on blue
  Put("b");
  screen.attr = 0x0E;  // yellow on black again
  Put("c");
  EXPECT_EQ(Show(), "\x1b[0;37;49m\x1b[2J\x1b[Ha\x1b[93;44mb\x1b[49mc");
}

}  // namespace
}  // namespace console
