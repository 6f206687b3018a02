/*
 * Checks the renderer by comparing two pictures of one screen: the model that the tests write
 * into, and a virtual terminal that interprets the rendered bytes. A test changes the model, has
 * RenderChanges put the difference from the view into the frame, feeds those bytes to the terminal
 * and compares the result cell by cell, by row or by exact bytes. The view stands for what the
 * terminal shows, so it can follow one terminal at a time: a test that wipes or swaps the terminal
 * calls ForgetView before it renders again.
 */
#include "console/render.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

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

  // Bytes go in as they are, with no UTF-8 decoding: "\xa0" is one PutByte call, while the two
  // bytes of "Ж" are two.
  void Put(const std::string& bytes) {
    for (char c : bytes) PutByte(screen, static_cast<uint8_t>(c));
  }

  // Every cell shows the model's character, colours and blink; the cursor is the model's.
  void ExpectTerminalShowsModel() {
    for (int r = 1; r <= screen.rows; ++r) {
      for (int c = 1; c <= screen.columns; ++c) {
        const Cell& cell = CellAt(screen, c, r);
        // Bits 4 to 6 are the background and bits 0 to 3 the foreground: 0x1E gives 1 and 14.
        ASSERT_EQ(terminal.Background(c, r), (cell.attr >> 4) & 7) << c << "," << r;
        // A blank shows no foreground, so the terminal may hold a different one there.
        if (cell.ch == ' ') continue;
        ASSERT_EQ(terminal.Foreground(c, r), cell.attr & 15) << c << "," << r;
        ASSERT_EQ(terminal.Blink(c, r), (cell.attr & kBlink) != 0) << c << "," << r;
      }
    }
    // Rows compare as UTF-8, each model byte spelled through the charset. Trailing blanks go
    // because Row leaves them out: a blank row is "".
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

  // Static, so one set serves all the tests: SetUp resets the screen and the view, and the frame's
  // size is set to 0 before each render.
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
  // The fixed seed gives the same steps on every run, so a failure can be repeated.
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

TEST_F(RenderTest, RepaintsEverythingAfterTheViewIsForgotten) {
  ClearModel(screen);
  screen.attr = 0x2C;
  Put("before a resize\r\nsecond row");
  Show();
  // Fed past the renderer, so the view still describes the old picture until ForgetView is called.
  terminal.Feed("\x1b[0m\x1b[2J\x1b[H");  // the terminal lost what it showed
  ForgetView(view, 80, 25);
  Show();
  ExpectTerminalShowsModel();
}

TEST_F(RenderTest, ATerminalSmallerThanTheScreenShowsWhatFits) {
  ClearModel(screen);
  // Row r is 79 times one letter, 'b' on row 1 to 'z' on row 25. 79 stays short of the wrap, and
  // row 25 gets no line end, so nothing scrolls.
  for (int r = 1; r <= 25; ++r)
    Put(std::string(79, static_cast<char>('a' + r % 26)) + (r < 25 ? "\r\n" : ""));
  Show();
  // The terminal takes rows first, ForgetView columns first. Show feeds the fixture's own
  // terminal, so the rendering is spelled out here.
  VirtualTerminal small(10, 40);
  small.Feed("\x1b[?7l");
  ForgetView(view, 40, 10);
  frame.size = 0;
  RenderChanges(screen, view, charset, frame);
  small.Feed(std::string(reinterpret_cast<char*>(frame.bytes), static_cast<size_t>(frame.size)));
  for (int r = 1; r <= 10; ++r)
    EXPECT_EQ(small.Row(r), std::string(40, static_cast<char>('a' + r % 26))) << "row " << r;
  Put("\r\nz");  // a scroll of the screen redraws the part that fits
  frame.size = 0;
  RenderChanges(screen, view, charset, frame);
  small.Feed(std::string(reinterpret_cast<char*>(frame.bytes), static_cast<size_t>(frame.size)));
  // After one scroll, row 1 shows the old row 2, 'a' + 2, and row 10 the old row 11, 'a' + 11.
  EXPECT_EQ(small.Row(1), std::string(40, 'c'));
  EXPECT_EQ(small.Row(10), std::string(40, 'l'));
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
  // A line feed on row 25 does not by itself scroll a terminal of 40 rows, so the scrolled rows
  // must reach it some other way.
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
