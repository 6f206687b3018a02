#include "console/model/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>

#include "virtual_terminal.h"

namespace console {
namespace {

using testing_support::VirtualTerminal;

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildUtf8Charset(charset);
    ResetScreen(screen, 80, 25, kStartAttribute);
    AssumeBlankView(view, screen, kStartAttribute, kEcma48Terminal);
    terminal.Feed("\x1b[?7l");  // autowrap off, as the console sets it
  }

  // Renders what changed and hands it to the terminal; returns the bytes sent.
  std::string Show() {
    frame.size = 0;
    RenderChanges(screen, view, charset, frame);
    std::string bytes(reinterpret_cast<char*>(frame.bytes), static_cast<size_t>(frame.size));
    terminal.Feed(bytes);
    return bytes;
  }

  void Put(const std::string& bytes) {
    for (char c : bytes) PutByte(screen, static_cast<uint8_t>(c));
  }

  // Every cell shows the model's character, colours and blink; the cursor is the model's.
  void ExpectTerminalShowsModel() {
    for (int r = 1; r <= screen.rows; ++r) {
      for (int c = 1; c <= screen.columns; ++c) {
        const Cell& cell = CellAt(screen, c, r);
        ASSERT_EQ(terminal.Background(c, r), (cell.attr >> 4) & 7) << c << "," << r;
        if (cell.ch == ' ') continue;
        ASSERT_EQ(terminal.Foreground(c, r), cell.attr & 15) << c << "," << r;
        ASSERT_EQ(terminal.Blink(c, r), (cell.attr & kBlink) != 0) << c << "," << r;
      }
    }
    for (int r = 1; r <= screen.rows; ++r) {
      std::string row;
      for (int c = 1; c <= screen.columns; ++c) {
        uint8_t b = CellAt(screen, c, r).ch;
        row.append(reinterpret_cast<char*>(charset.bytes[b]), charset.length[b]);
      }
      while (!row.empty() && row.back() == ' ') row.pop_back();
      ASSERT_EQ(terminal.Row(r), row) << "row " << r;
    }
    ASSERT_EQ(terminal.CursorColumn(), screen.column);
    ASSERT_EQ(terminal.CursorRow(), screen.row);
  }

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

TEST_F(RenderTest, SendsOnlyWhatChanged) {
  ClearModel(screen);
  Put("\xa0\xa1\xa2 text");
  Show();
  Put("x");
  EXPECT_EQ(Show(), "x") << "one more character at the cursor: the character alone";
  Put("\r\n");
  EXPECT_EQ(Show(), "\r\n");
  screen.attr = ColourAttribute(screen.attr, 10);
  Put("y");
  EXPECT_EQ(Show(), "\x1b[92my") << "only the foreground changes";
  ExpectTerminalShowsModel();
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
  // pending); and one whose erases do not paint (the emulator's do, so only its bytes differ).
  OutputCapabilities wrapping = kEcma48Terminal;
  wrapping.autowrapOff = wrapping.autowrapOn = "";
  OutputCapabilities noErase = kEcma48Terminal;
  noErase.backgroundColourErase = false;
  for (const OutputCapabilities* can :
       {&kEcma48Terminal, &std::as_const(wrapping), &std::as_const(noErase)}) {
    SCOPED_TRACE(can == &wrapping ? "autowrap on" : can == &noErase ? "no bce" : "usual");
    terminal.Feed(
        "\x1b"
        "c");  // a reset: autowrap on, as a terminal starts
    if (can->autowrapOff[0] != '\0') terminal.Feed(can->autowrapOff);
    AssumeBlankView(view, screen, kStartAttribute, *can);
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
      Show();
      ExpectTerminalShowsModel();
    }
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

// Renders what changed for a terminal of another size, and hands it to `other`.
std::string ShowOn(VirtualTerminal& other, ScreenModel& screen, TerminalView& view,
                   const Charset& charset, Frame& frame) {
  frame.size = 0;
  RenderChanges(screen, view, charset, frame);
  std::string bytes(reinterpret_cast<char*>(frame.bytes), static_cast<size_t>(frame.size));
  other.Feed(bytes);
  return bytes;
}

TEST_F(RenderTest, ATerminalSmallerThanTheScreenShowsThePartThatHoldsTheCursor) {
  ClearModel(screen);
  for (int r = 1; r <= 25; ++r)
    Put(std::string(79, static_cast<char>('a' + r % 26)) + (r < 25 ? "\r\n" : ""));
  Show();
  VirtualTerminal small(10, 40);
  small.Feed("\x1b[?7l");
  ForgetView(view, 40, 10);
  ShowOn(small, screen, view, charset, frame);
  // The cursor stands in column 80 of row 25: rows 16 to 25, columns 41 to 80.
  for (int r = 1; r <= 10; ++r)
    EXPECT_EQ(small.Row(r), std::string(39, static_cast<char>('a' + (15 + r) % 26))) << r;
  EXPECT_EQ(small.CursorColumn(), 40);
  EXPECT_EQ(small.CursorRow(), 10);
  Put("\r\nz");  // the screen scrolls; the cursor is back in column 2
  ShowOn(small, screen, view, charset, frame);
  EXPECT_EQ(small.Row(1), std::string(40, 'r'));
  EXPECT_EQ(small.Row(9), std::string(40, 'z'));
  EXPECT_EQ(small.Row(10), "z");
  EXPECT_EQ(small.CursorColumn(), 2);
  EXPECT_EQ(small.CursorRow(), 10);
  // The cursor goes up to row 1: the window's top follows it.
  Put("\x1b");
  screen.column = 5;
  screen.row = 3;
  ShowOn(small, screen, view, charset, frame);
  EXPECT_EQ(small.Row(1), std::string(40, 'e'));
  EXPECT_EQ(small.CursorRow(), 1);
  EXPECT_EQ(small.CursorColumn(), 5);
}

TEST_F(RenderTest, ATerminalLargerThanTheScreenShowsItInItsTopLeftCornerThroughScrolling) {
  VirtualTerminal large(40, 100);
  large.Feed("\x1b[?7l");
  ForgetView(view, 100, 40);
  ClearModel(screen);
  for (int i = 0; i < 60; ++i) {
    screen.attr = static_cast<TextAttribute>(i % 3 == 0 ? 0x1E : 0x0A);
    Put("line " + std::to_string(i) + (i % 7 == 0 ? "\r\n\r\n" : "\r\n"));
    ShowOn(large, screen, view, charset, frame);
    for (int r = 26; r <= 40; ++r) ASSERT_EQ(large.Row(r), "") << "row " << r << " at " << i;
    ASSERT_EQ(large.CursorRow(), screen.row) << i;
    ASSERT_EQ(large.CursorColumn(), screen.column) << i;
  }
  for (int r = 1; r <= 25; ++r) {
    std::string row;
    for (int c = 1; c <= 80; ++c) row += static_cast<char>(CellAt(screen, c, r).ch);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    EXPECT_EQ(large.Row(r), row) << "row " << r;
    EXPECT_EQ(large.Background(1, r), (CellAt(screen, 1, r).attr >> 4) & 7) << "row " << r;
  }
}

TEST_F(RenderTest, TheCursorTakesItsShortestWay) {
  struct Case {
    const char* before;  // put on a cleared screen, then shown
    int column;          // where the cursor goes next, in the pen it has
    int row;
    const char* bytes;
  } cases[] = {
      {"abc", 3, 1, "\b"},
      {"abcdef", 2, 1, "\ra"},
      {"abcdef", 1, 1, "\r"},
      {"a  ", 2, 1, "\b\b"},
      {"ab  x", 3, 1, "\b\b\b"},
      {"abcdefghijklmnop", 4, 1, "\rabc"},
      {"abc", 6, 1, "  "},
      {"abc", 9, 1, "\x1b[5C"},
      {"a", 5, 1, "   "},
      {"abc\r\n", 1, 4, "\n\n"},
      {"abc\r\n", 3, 2, "  "},
      {"abc\r\nde", 3, 1, "\x1b[A"},
      {"abc", 3, 20, "\x1b[19B\b"},
      {"abcdefghij", 3, 20, "\x1b[20;3H"},
      {"abc\r\n", 1, 12, "\x1b[12H"},
      {"abc\r\n", 1, 1, "\x1b[H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    AssumeBlankView(view, screen, kStartAttribute, kEcma48Terminal);
    ClearModel(screen);
    Put(c.before);
    Show();
    screen.column = c.column;
    screen.row = c.row;
    EXPECT_EQ(Show(), c.bytes);
    ExpectTerminalShowsModel();
  }
}

TEST_F(RenderTest, ATypedBlankAndABackspaceEchoInTheirLeastBytes) {
  ClearModel(screen);
  Put("5");
  Show();
  Put(" ");
  EXPECT_EQ(Show(), " ");
  Put("7\b \b");
  Show();
  Put("8");
  Show();
  Put("\b \b");
  EXPECT_EQ(Show(), "\b \b");
  ExpectTerminalShowsModel();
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

TEST_F(RenderTest, ATerminalLargerThanTheScreenShowsItInTheTopLeftThroughScrolling) {
  ClearModel(screen);
  Put("first row");
  Show();
  VirtualTerminal large(40, 100);
  large.Feed("\x1b[?7l");
  ForgetView(view, 100, 40);
  auto showLarge = [&] {
    frame.size = 0;
    RenderChanges(screen, view, charset, frame);
    large.Feed(std::string(reinterpret_cast<char*>(frame.bytes), static_cast<size_t>(frame.size)));
  };
  showLarge();
  EXPECT_EQ(large.Row(1), "first row");
  for (int r = 2; r <= 30; ++r) {
    Put("\r\nrow " + std::to_string(r));
    showLarge();
  }
  // Rows 6 to 30 stand on the screen's 25 rows; below them the terminal stays blank.
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(large.Row(r), "row " + std::to_string(r + 5)) << r;
  for (int r = 26; r <= 40; ++r) EXPECT_EQ(large.Row(r), "") << r;
  EXPECT_EQ(large.CursorRow(), screen.row);
  EXPECT_EQ(large.CursorColumn(), screen.column);
}

}  // namespace
}  // namespace console
