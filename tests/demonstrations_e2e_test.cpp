// The whole program: both demonstrations on the screen and in the report file.
#include "dialogue_fixture.h"

namespace {

using namespace testing_support;

// Runs whole passes in a pseudo-terminal and compares what they leave behind: rows, colours, the
// cursor, the report file and the exit status. Start launches a fresh program, Pass answers its
// prompts up to the closing one, and Again begins another pass in the same process. Screen and
// file are read while the program still waits at the closing prompt, so they must be complete by
// then. Escape must be typed before WaitForExit, or the program goes on waiting for its closing
// key.
class PassTest : public DialogueTest {
 protected:
  // The text is compared as a whole, but colour and blink at the first non-blank cell. The byte
  // offset serves as a column because the characters before it are one-byte spaces, even where
  // Cyrillic follows.
  void ExpectRows(const std::vector<Row>& rows, int first = 1) {
    const auto& t = run->terminal();
    for (size_t i = 0; i < rows.size(); ++i) {
      int r = first + static_cast<int>(i);
      EXPECT_EQ(t.Row(r), rows[i].text) << "row " << r;
      const std::string& text = rows[i].text;
      size_t firstShown = text.find_first_not_of(' ');
      // A blank row has no character to look at, so the colour listed beside an empty text, such
      // as the 14 in {"", 14}, is not checked.
      if (firstShown == std::string::npos) continue;
      int column = static_cast<int>(firstShown) + 1;
      EXPECT_EQ(t.Foreground(column, r), rows[i].colour) << "row " << r;
      EXPECT_FALSE(t.Blink(column, r)) << "row " << r;
    }
  }
  // The colour in which a demonstration row goes on after its 32 digits.
  void ExpectDecimalLineColour(int row) {
    // Columns 1 to 32 hold the digits and 33 and 34 the gap, so 35 is the first letter after them.
    // ExpectRows looks at one cell per row and would miss this change of colour.
    EXPECT_EQ(run->terminal().Foreground(32, row), 12);
    EXPECT_EQ(run->terminal().Foreground(35, row), 10);
  }
};

// Both demonstrations of 5 7 and -5 -7, as the screen shows them.
const std::vector<Row> kStage57 = FixtureRows("rows-5-7.txt");

TEST_F(PassTest, OnePassAnsweredTwoFills18Rows) {
  Start();
  Pass("5 7", "-5 -7", "2");
  std::vector<Row> rows = {
      {kFirstPrompt, 10},          {"5 7", 10},         {kSecondPrompt, 10}, {"-5 -7", 10},
      {PromptRow("complete"), 14}, {kSaveQuestion, 14}, {"2", 14},
  };
  // Seven dialogue rows come first, so the eight demonstration rows land on 8 to 15 and the two
  // decimal lines on 11 and 15.
  rows.insert(rows.end(), kStage57.begin(), kStage57.end());
  // The last, empty entry is row 19: nothing may be written below the closing prompt.
  rows.insert(rows.end(), {{"", 14}, {PromptRow("restart"), 14}, {kClosing, 14}, {"", 0}});
  ExpectRows(rows);
  ExpectDecimalLineColour(11);
  ExpectDecimalLineColour(15);
  EXPECT_EQ(run->terminal().CursorRow(), 18);
  EXPECT_EQ(run->terminal().CursorColumn(), 36);
  run->Type("\x1b");
  EXPECT_EQ(run->WaitForExit(), 0);
}

TEST_F(PassTest, ASavingPassFills22RowsAndLeavesThe158ByteReport) {
  Start();
  Pass("5 7", "-5 -7", "1", "report.txt");
  // The name prompt, two warning rows and the typed name add four rows, which moves the
  // demonstrations from row 8 to row 12.
  ExpectRows(kStage57, 12);
  ExpectRows({{"", 14}, {PromptRow("restart"), 14}, {kClosing, 14}}, 20);
  EXPECT_EQ(run->terminal().CursorRow(), 22);
  // The program is still running here, so the report has to be written out by the end of the pass
  // and not at exit.
  EXPECT_EQ(File("report.txt"), Fixture("report-5-7.txt"));
  run->Type("\x1b");
  EXPECT_EQ(run->WaitForExit(), 0);
}

TEST_F(PassTest, TheWidestOperands) {
  Start();
  // 31000 is the largest operand accepted, and 62000 does not fit a signed 16-bit integer: kept in
  // 16 bits, the sum would show as -3536.
  Pass("31000 31000", "-31000 -31000", "2");
  ExpectRows(
      {
          {"  Число 31000 в дополнительном коде:", 12},
          {"00000000000000000111100100011000  Число 31000 в дополнительном коде:", 12},
          {"00000000000000000111100100011000   31000 + 31000 =", 12},
          {"00000000000000001111001000110000  В десятичной системе 31000 + 31000 = 62000", 12},
          {"  Число -31000 в дополнительном коде:", 12},
          {"11111111111111111000011011101000  Число -31000 в дополнительном коде:", 12},
          {"11111111111111111000011011101000  -31000 + -31000 =", 12},
          {"11111111111111110000110111010000  В десятичной системе -31000 + -31000 = -62000", 12},
      },
      8);
  // 32 digits, a gap of 2 and 45 characters of text make 79.
  EXPECT_EQ(run->terminal().Foreground(79, 15), 10) << "the row reaches column 79";
  EXPECT_EQ(run->terminal().Row(16), "") << "the 79-column row does not wrap";
  run->Type("\x1b");
  EXPECT_EQ(run->WaitForExit(), 0);
}

TEST_F(PassTest, ZeroOperandsListUnderTheSingleNumberHeading) {
  struct Case {
    const char* positives;
    std::vector<Row> rows;
  } cases[] = {
      {"0 0",
       {{"  Число    0 в дополнительном коде:", 12},
        {"00000000000000000000000000000000  Число    0 в дополнительном коде:", 12},
        {"00000000000000000000000000000000  Число    0 в дополнительном коде:", 12},
        {"00000000000000000000000000000000  В десятичной системе 0 + 0 =    0", 12}}},
      {"5 0",
       {{"  Число    5 в дополнительном коде:", 12},
        {"00000000000000000000000000000101  Число    0 в дополнительном коде:", 12},
        {"00000000000000000000000000000000  Число    5 в дополнительном коде:", 12},
        {"00000000000000000000000000000101  В десятичной системе 5 + 0 =    5", 12}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.positives);
    Start();
    Pass(c.positives, "-1 -1", "2");
    ExpectRows(c.rows, 8);
    // The third row of the negative pair keeps its sum heading, so the single-number heading
    // belongs to the pair that holds a zero.
    EXPECT_EQ(run->terminal().Row(14), "11111111111111111111111111111111      -1 + -1 =");
    run->Type("\x1b");
    EXPECT_EQ(run->WaitForExit(), 0);
  }
}

TEST_F(PassTest, ReportFilesAcrossPasses) {
  Start();
  Pass("1 2", "-1 -2", "1", "r.txt");
  Again();
  // Reports of 1 2 and 5 7 are both 158 bytes long, so the contents are compared, not the size.
  Pass("5 7", "-5 -7", "1", "r.txt");
  EXPECT_EQ(File("r.txt"), Fixture("report-5-7.txt")) << "only the second pass's records";
  Again();
  Pass("8 9", "-8 -9", "2");
  EXPECT_EQ(File("r.txt"), Fixture("report-5-7.txt")) << "a pass answered 2 leaves it alone";
  run->Type("\x1b");
  EXPECT_EQ(run->WaitForExit(), 0);
}

TEST_F(PassTest, AnEmptyNameShowsTheRecordsOnTheScreen) {
  if (DOPKOD_UNDER_EMULATION)
    GTEST_SKIP() << "the emulator does not tell which terminal /dev/tty is (TIOCGDEV), so the "
                    "program cannot see that standard output is the console's own terminal";
  Start();
  // The record follows the digits of 7 on the same row: 32 digits, 16 characters of label and 32
  // digits fill exactly 80 columns.
  Pass("5 7", "-5 -7", "1", "");
  // Standard output is the terminal: the records go through the console, in its encoding.
  EXPECT_EQ(run->terminal().Row(13),
            "00000000000000000000000000000111 1-ая суммa:5+7=00000000000000000000000000001100")
      << Screen();
  EXPECT_EQ(run->terminal().Row(14), " В десятичной системе:");
  // The record stops after "12;" without a line end, so the demonstration's own text goes on in
  // the same row.
  EXPECT_EQ(run->terminal().Row(15), "  12;       5 + 7 =");
  EXPECT_EQ(run->terminal().Row(22), " -12;  В десятичной системе -5 + -7 =  -12");
  run->Type("\x1b");
  EXPECT_EQ(run->WaitForExit(), 0);
}

TEST_F(PassTest, AFullDiskStopsBeforeTheFirstSumIsListed) {
  Start({.standardOutputApart = true});
  // Opening /dev/full succeeds and writing to it fails, so the error comes in mid-demonstration.
  // Pass would wait for a closing prompt that never appears.
  AnswerSavingPass("/dev/full");
  EXPECT_EQ(run->WaitForExit(), 101);
  EXPECT_TRUE(run->standardOutput().starts_with("Runtime error 101 at "));
  EXPECT_NE(run->RowWith("  Число    7 в дополнительном коде:"), 0);
  EXPECT_EQ(run->RowWith("5 + 7 ="), 0) << "the sum is not listed";
  EXPECT_TRUE(SameModes(run->Modes(), run->modesAtStart));
}

TEST_F(PassTest, ASecondPassOnAShortTerminalScrolls) {
  Start({.rows = 24});
  Pass("5 7", "-5 -7", "1", "a.txt");  // 22 rows of 24
  Again();
  // The first pass ended on row 22 of 24. This one needs 18 rows and fits because it starts again
  // from row 1.
  Pass("1 1", "-1 -1", "2");
  EXPECT_EQ(run->terminal().Row(1), kFirstPrompt) << "a new pass starts on a cleared screen";
  EXPECT_EQ(run->terminal().Row(18), kClosing);
  run->Type("\x1b");
  EXPECT_EQ(run->WaitForExit(), 0);
}

}  // namespace
