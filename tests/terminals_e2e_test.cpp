// The program on each kind of terminal the database describes: one without cursor addressing,
// one without background colour erase, one it does not know; windows smaller and larger than
// the screen found at start; and the plain-text transcript a pipe gets.
#include <algorithm>
#include <string>
#include <vector>

#include "dialogue_fixture.h"

namespace {

using namespace testing_support;

// What a terminal without background colour erase makes of `output`: every erase paints the
// terminal's default background, whatever the pen. The emulator erases in the pen's
// background, so each erase is sent to it with the default background and the pen put back.
void FeedWithoutBackgroundErase(VirtualTerminal& terminal, const std::string& output) {
  std::string fed;
  std::string background = "49";
  for (size_t i = 0; i < output.size(); ++i) {
    if (output.compare(i, 2, "\x1b[") != 0) {
      fed += output[i];
      continue;
    }
    size_t end = output.find_first_of(
        "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~", i + 2);
    if (end == std::string::npos) end = output.size() - 1;
    std::string sequence = output.substr(i, end - i + 1);
    std::string parameters = output.substr(i + 2, end - i - 2);
    if (output[end] == 'm') {
      size_t start = 0;
      while (start <= parameters.size()) {
        size_t stop = std::min(parameters.find(';', start), parameters.size());
        std::string p = parameters.substr(start, stop - start);
        if (p.empty() || p == "0" || p == "49") background = "49";
        if (p.size() == 2 && p[0] == '4' && p[1] >= '0' && p[1] <= '7') background = p;
        start = stop + 1;
      }
      fed += sequence;
    } else if (output[end] == 'J' || output[end] == 'K') {
      fed += "\x1b[49m" + sequence + "\x1b[" + background + "m";
    } else {
      fed += sequence;
    }
    i = end;
  }
  terminal.Feed(fed);
}

class TerminalsTest : public DialogueTest {
 protected:
  PtyRun& StartOn(const std::string& term) { return Start({.environment = {"TERM=" + term}}); }
};

TEST_F(TerminalsTest, ADumbTerminalGetsPlainTextAndNoEscapeByte) {
  StartOn("dumb");
  Pass("5 7", "-5 -7", "2");
  run->Type("\x1b");
  EXPECT_EQ(run->WaitForExit(), 0);
  EXPECT_EQ(run->output().find('\x1b'), std::string::npos) << run->output();
  EXPECT_NE(run->output().find("5 7\r\n"), std::string::npos) << "its own line ends, CR LF";
  EXPECT_EQ(run->terminal().Row(1), kFirstPrompt);
  EXPECT_TRUE(SameModes(run->Modes(), run->modesAtStart));
}

TEST_F(TerminalsTest, WithoutBackgroundEraseEveryCellOfAClearedScreenIsPainted) {
  StartOn("screen");
  ASSERT_TRUE(run->WaitForText(kFirstPrompt));
  VirtualTerminal plain(25, 80);
  FeedWithoutBackgroundErase(plain, run->output());
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(plain.Background(c, r), 0) << c << "," << r;
  EXPECT_EQ(plain.Row(1), kFirstPrompt);
  EXPECT_EQ(plain.Foreground(1, 1), 10);
}

TEST_F(TerminalsTest, ATerminalTheDatabaseDoesNotKnowIsDrawnAsBefore) {
  for (const char* term : {"no-such-terminal", ""}) {
    SCOPED_TRACE(term);
    StartOn(term);
    Pass("5 7", "-5 -7", "2");
    EXPECT_EQ(run->terminal().Foreground(1, 1), 10);
    EXPECT_EQ(run->terminal().Foreground(1, 11), 12);
    EXPECT_NE(run->output().find("\x1b[?7l"), std::string::npos);
    run->Type("\x1b");
    EXPECT_EQ(run->WaitForExit(), 0);
  }
}

// Whether the cell in `column` of `row`'s text (UTF-8) shows a character.
bool ShowsCharacter(const std::string& row, int column) {
  int c = 0;
  for (size_t i = 0; i < row.size(); ++i) {
    if ((static_cast<unsigned char>(row[i]) & 0xC0) == 0x80) continue;
    if (++c == column) return row[i] != ' ';
  }
  return false;
}

TEST_F(TerminalsTest, TheWayOutRestoresWhatWasChangedAndNothingElse) {
  struct Case {
    const char* term;
    const char* ending;        // the last bytes the terminal gets after the closing prompt
    const char* neverChanged;  // a mode the program must not touch there
  } cases[] = {
      {"xterm", "Esc\x1b[0m\x1b[?7h\r\n", nullptr},
      {"screen", "Esc\x1b[0m\r\n", "\x1b[?7"},
      {"dumb", "Esc\r\n", "\x1b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    StartOn(c.term);
    Pass("5 7", "-5 -7", "2");
    run->Type("\x1b");
    EXPECT_EQ(run->WaitForExit(), 0);
    EXPECT_TRUE(run->output().ends_with(c.ending)) << testing::PrintToString(
        run->output().substr(run->output().size() - std::min<size_t>(run->output().size(), 20)));
    if (c.neverChanged != nullptr) {
      EXPECT_EQ(run->output().find(c.neverChanged), std::string::npos);
    }
    EXPECT_TRUE(SameModes(run->Modes(), run->modesAtStart));
    EXPECT_TRUE(run->terminal().PenIsDefault());
  }
}

TEST_F(TerminalsTest, WithKeysFromAPipeTheBreakShowsItsEchoOnce) {
  RunOptions options;
  options.directory = dir;
  options.standardInputFromPipe = true;
  options.standardInputStaysOpen = true;
  PtyRun piped(DOPKOD_PROGRAM, options);
  ASSERT_TRUE(piped.WaitForText(kFirstPrompt));
  // The interrupt character drops what the terminal holds unread: the prompt's line end is
  // read first.
  ASSERT_TRUE(piped.WaitFor([](const auto& t) { return t.CursorRow() == 2; }));
  piped.Type("\x03");  // the terminal's own interrupt character
  EXPECT_EQ(piped.WaitForExit(), 255);
  const std::string& out = piped.output();
  ASSERT_NE(out.find("^C"), std::string::npos);
  EXPECT_EQ(out.find("^C"), out.rfind("^C")) << testing::PrintToString(out.substr(out.find("^C")));
  EXPECT_EQ(piped.terminal().Row(2), "^C");
  EXPECT_TRUE(SameModes(piped.Modes(), piped.modesAtStart));
}

// Every cell of the first 25 rows (its character, the colour of a character, the background)
// and the cursor: `a` and `b` show the same.
void ExpectSameScreen(const VirtualTerminal& a, const VirtualTerminal& b) {
  for (int r = 1; r <= 25; ++r) {
    std::string row = b.Row(r);
    ASSERT_EQ(a.Row(r), row) << "row " << r;
    for (int c = 1; c <= 80; ++c) {
      if (ShowsCharacter(row, c)) {
        ASSERT_EQ(a.Foreground(c, r), b.Foreground(c, r)) << c << "," << r;
      }
      ASSERT_EQ(a.Background(c, r), b.Background(c, r)) << c << "," << r;
    }
  }
  EXPECT_EQ(a.CursorColumn(), b.CursorColumn());
  EXPECT_EQ(a.CursorRow(), b.CursorRow());
}

TEST_F(TerminalsTest, AWindowGrownBeyondTheScreenShowsItInItsTopLeftCornerThroughScrolling) {
  RunOptions options;
  options.directory = dir;
  PtyRun reference(DOPKOD_PROGRAM, options);
  // Enters that scroll the screen before the first answer, then a pass with a corrected answer.
  ASSERT_EQ(DriveScrollingPass(reference, 20, "2x\x7f"), "");

  Start();
  ASSERT_TRUE(run->WaitForText(kFirstPrompt));
  size_t before = run->output().size();
  run->Resize(40, 80);
  ASSERT_TRUE(run->WaitFor([&](const VirtualTerminal&) {
    return run->output().size() > before && run->terminal().CursorRow() == 2;
  })) << "the screen drawn anew for the new size";
  ASSERT_EQ(DriveScrollingPass(*run, 20, "2x\x7f"), "") << Screen();
  ExpectSameScreen(run->terminal(), reference.terminal());
  for (int r = 26; r <= 40; ++r) EXPECT_EQ(run->terminal().Row(r), "") << "row " << r;
  EXPECT_EQ(run->terminal().Row(25), kClosing);
  EXPECT_EQ(run->terminal().CursorColumn(), 36);
  run->Type("\x1b");
  EXPECT_EQ(run->WaitForExit(), 0);
}

TEST_F(TerminalsTest, AWindowSmallerThanTheScreenShowsTheCursorsPartAndTheWholeScreenAgain) {
  Start();
  Pass("5 7", "-5 -7", "1", "r.txt");  // the closing prompt on rows 21 and 22
  ASSERT_EQ(run->RowWith(kClosing), 22);
  VirtualTerminal whole(25, 80);
  whole.Feed(run->output());
  size_t before = run->output().size();
  run->Resize(20, 60);
  ASSERT_TRUE(run->WaitFor([&](const VirtualTerminal& t) {
    return run->output().size() > before && t.Row(20) == kClosing && t.CursorColumn() == 36;
  })) << Screen();
  EXPECT_EQ(run->terminal().Row(19), PromptRow("restart"));
  EXPECT_EQ(run->terminal().CursorRow(), 20);
  EXPECT_EQ(run->terminal().Foreground(1, 20), 14);
  EXPECT_EQ(run->terminal().Row(1), kSecondPrompt) << "the screen's row 3 at the top";

  before = run->output().size();
  run->Resize(25, 80);
  ASSERT_TRUE(run->WaitFor([&](const VirtualTerminal& t) {
    return run->output().size() > before && t.Row(22) == kClosing && t.CursorRow() == 22;
  })) << Screen();
  ExpectSameScreen(run->terminal(), whole);
  run->Type("\x1b");
  EXPECT_EQ(run->WaitForExit(), 0);
}

TEST_F(TerminalsTest, ABlankAndABackspaceEchoInTheirLeastBytes) {
  Start();
  ASSERT_TRUE(run->WaitFor([](const VirtualTerminal& t) { return t.CursorRow() == 2; }));
  struct Key {
    const char* typed;
    int column;  // the cursor's column once the echo is shown
    const char* echo;
  } keys[] = {{"5", 2, "5"}, {" ", 3, " "}, {"7", 4, "7"}, {"\x7f", 3, "\b \b"}};
  for (const Key& k : keys) {
    size_t before = run->output().size();
    run->Type(k.typed);
    ASSERT_TRUE(
        run->WaitFor([&](const VirtualTerminal& t) { return t.CursorColumn() == k.column; }));
    EXPECT_EQ(run->output().substr(before), k.echo);
  }
}

// The lines of a transcript; each must end with its LF.
std::vector<std::string> Lines(const std::string& transcript) {
  EXPECT_TRUE(transcript.empty() || transcript.ends_with('\n'))
      << "the transcript ends with a line end";
  return SplitLines(transcript);
}

TEST(PipedTranscript, ALineIsWrittenAsItStandsWhenEnterEndsIt) {
  // A line typed and cleared with Esc, then one with a typing error taken back.
  auto result = RunPiped(DOPKOD_PROGRAM, "ab\x1b\n5 77\x7f\n-5 -7x\b\n2\n\x1b", "/tmp");
  EXPECT_EQ(result.status, 0);
  std::vector<std::string> lines = Lines(result.output);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], kFirstPrompt);
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "5 7");
  EXPECT_EQ(lines[3], kSecondPrompt);
  EXPECT_EQ(lines[4], "-5 -7");
}

TEST(PipedTranscript, AClearLeavesOneEmptyLineAndNoLineEndsInABlank) {
  struct Case {
    const char* input;
    std::string apart;  // where a clear stands between two parts
  } cases[] = {
      {"5 7\n-5 -7\n2\n\r5 7\n-5 -7\n2\n\x1b", kClosing + "\n\n" + kFirstPrompt},
      {"31001 7\n-5 -7\nx\n5 7\n-5 -7\n2\n\x1b", PromptRow("range") + "\nx\n\n" + kFirstPrompt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    auto result = RunPiped(DOPKOD_PROGRAM, c.input, "/tmp");
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.output.find(c.apart), std::string::npos) << result.output;
    EXPECT_TRUE(result.output.starts_with(kFirstPrompt)) << "nothing stands before the first line";
    EXPECT_EQ(result.output.find("\n\n\n"), std::string::npos);
    for (const std::string& line : Lines(result.output))
      EXPECT_FALSE(line.ends_with(" ") || line.ends_with("\r")) << line;
  }
}

}  // namespace
