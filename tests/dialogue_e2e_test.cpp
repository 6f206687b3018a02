// The dialogue end to end: prompts, colours, range test, the save question, the closing key.
#include <sys/stat.h>

#include "dialogue_fixture.h"

namespace {

using namespace testing_support;

// Answers the program's prompts with good, odd and bad input and checks how it goes on: to the
// next prompt, to a new pass, or to an exit status. The DialogueTest cases run in a
// pseudo-terminal, where Answer waits for a prompt before it types, so keys do not run ahead of
// the screen. The Piped cases hand over the whole input at once, first with the screen on a
// terminal, then with the output captured as text. Where a statement fails, the run-time error
// number is also the exit status.
TEST_F(DialogueTest, SavingShowsTheNamePromptAndTheBlinkingWarning) {
  Start();
  // The file has to exist before its name is typed, so that the pass meets old contents to
  // replace.
  std::ofstream(dir + "/old.txt") << "earlier contents";
  Pass("5 7", "-5 -7", "1", "old.txt");
  const auto& t = run->terminal();
  EXPECT_EQ(t.Row(7), "1");
  EXPECT_EQ(t.Row(8), kNamePrompt);
  EXPECT_EQ(t.Foreground(1, 8), 10);
  EXPECT_EQ(t.Row(9), PromptRow("warning1"));
  EXPECT_EQ(t.Row(10), PromptRow("warning2"));
  for (int row : {9, 10}) {
    EXPECT_EQ(t.Foreground(1, row), 13);
    EXPECT_TRUE(t.Blink(1, row));
    // Column 18 is checked as well as column 1, since the blink must cover the text and not just
    // its first character.
    EXPECT_TRUE(t.Blink(18, row));
  }
  EXPECT_EQ(t.Row(11), "old.txt");
  EXPECT_EQ(t.Foreground(1, 11), 10);
  // The blink must end with the warning; left on, it would spread to the typed name.
  EXPECT_FALSE(t.Blink(1, 11));
  EXPECT_EQ(t.Row(12), "  Число    5 в дополнительном коде:");
  EXPECT_EQ(File("old.txt").find("earlier"), std::string::npos) << "the old contents are gone";
  run->Type("\x1b");
  EXPECT_EQ(run->WaitForExit(), 0);
}

TEST_F(DialogueTest, FileNames) {
  struct Case {
    std::string typed;
    std::string created;  // empty: no file at all
  } cases[] = {
      {std::string(100, 'n'), std::string(79, 'n')},
      {"отчёт.txt", "отчёт.txt"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // With an empty name the records go to standard output; a pipe of its own keeps them apart
    // from the screen.
    Start({.standardOutputApart = true});
    Pass("1 2", "-1 -2", "1", c.typed);
    run->Type("\x1b");
    EXPECT_EQ(run->WaitForExit(), 0);
    if (c.created.empty()) {
      EXPECT_TRUE(run->standardOutput().starts_with(" 1-")) << "the records go to standard output";
    } else {
      EXPECT_TRUE(Exists(c.created));
      EXPECT_EQ(File(c.created).size(), 158u) << "two records of 1 + 2 and -1 + -2";
    }
  }
}

TEST_F(DialogueTest, RejectedOperandsAreAskedForAgain) {
  struct Case {
    const char* positives;
    // The first pair may hold zero but nothing negative, the second must be below zero, and 31000
    // is the limit both ways. -2147483648 is a valid 32-bit number whose negation overflows, so a
    // test on its absolute value alone could let it pass.
    const char* negatives;
  } cases[] = {{"31001 7", "-5 -7"},
               {"5 7", "-31001 -7"},
               {"5 7", "0 -7"},
               {"5 7", "-5 -2147483648"},
               {"-1 7", "-5 -7"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.positives) + " / " + c.negatives);
    Start();
    Answer(kFirstPrompt, c.positives);
    Answer(kSecondPrompt, c.negatives);  // asked even when the first line was out of range
    ASSERT_TRUE(run->WaitForText(PromptRow("range")));
    const auto& t = run->terminal();
    EXPECT_EQ(t.Row(5), PromptRow("complete"));
    EXPECT_EQ(t.Foreground(1, 5), 14);
    EXPECT_EQ(t.Row(6), PromptRow("range"));
    EXPECT_EQ(t.Foreground(1, 6), 12);
    run->Type("thrown away");
    // The colour can be checked only once the echo has arrived, hence the wait before it.
    ASSERT_TRUE(run->WaitFor([](const auto& v) { return v.Row(7) == "thrown away"; }));
    EXPECT_EQ(t.Foreground(1, 7), 12) << "the discarded line echoes in light red";
    run->Type("\r");
    // Row 1 held the first prompt before the screen was cleared too, so it is the empty row 7 that
    // shows the new start.
    ASSERT_TRUE(
        run->WaitFor([](const auto& v) { return v.Row(1) == kFirstPrompt && v.Row(7).empty(); }));
    EXPECT_TRUE(t.Row(2).empty());
    EXPECT_EQ(t.Foreground(1, 1), 10);
    // The old prompts are gone from the screen by now, so Answer cannot match a stale one and type
    // too early.
    Answer(kFirstPrompt, "5 7");
    Answer(kSecondPrompt, "-5 -7");
    Answer(kSaveQuestion, "2");
    ASSERT_TRUE(run->WaitForText(kClosing));
    run->Type("\x1b");
    EXPECT_EQ(run->WaitForExit(), 0);
  }
}

TEST_F(DialogueTest, TheSaveAnswerIsTakenModulo256) {
  struct Case {
    // The answer is reduced to one byte and compared with 1: 257 - 256 = 1 and -255 + 256 = 1
    // save, while 256 becomes 0 and does not.
    const char* answer;
    bool saves;
  } cases[] = {{"257", true}, {"-255", true}, {"0", false},
               {"2", false},  {"3", false},   {"256", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Start();
    Answer(kFirstPrompt, "5 7");
    Answer(kSecondPrompt, "-5 -7");
    Answer(kSaveQuestion, c.answer);
    if (c.saves) {
      Answer(kNamePrompt, "saved.txt");
      ASSERT_TRUE(run->WaitForText(kClosing));
      EXPECT_EQ(File("saved.txt").size(), 158u);
    } else {
      ASSERT_TRUE(run->WaitForText(kClosing));
      EXPECT_EQ(run->RowWith(kNamePrompt), 0);
    }
    run->Type("\x1b");
    EXPECT_EQ(run->WaitForExit(), 0);
  }
}

TEST_F(DialogueTest, TheRestOfTheAnswerLineFeedsTheNextPass) {
  Start();
  // The save question takes the 2 and leaves " 11 22" unread. The closing prompt does not take its
  // key from that rest, or the space would end the program.
  Pass("5 7", "-5 -7", "2 11 22");
  run->Type("\r");
  // The next pass takes 11 and 22 without waiting: its second prompt follows at once.
  ASSERT_TRUE(run->WaitFor([](const auto& t) {
    return t.Row(1).starts_with(kFirstPrompt) && t.Row(2).starts_with(kSecondPrompt);
  })) << Screen();
  Answer(kSecondPrompt, "-1 -1");
  Answer(kSaveQuestion, "2");
  ASSERT_TRUE(run->WaitForText("В десятичной системе 11 + 22 =   33"));
  run->Type("q");
  EXPECT_EQ(run->WaitForExit(), 0);
}

TEST_F(DialogueTest, AnAnswerWithMoreOnItsLineReadsTheNameFromTheNextLine) {
  Start();
  // After an answer of 1 the rest of its line is dropped before the name is read; otherwise " xyz"
  // would become the file name.
  Pass("5 7", "-5 -7", "1 xyz", "named.txt");
  EXPECT_TRUE(Exists("named.txt"));
  EXPECT_FALSE(Exists(" xyz"));
  EXPECT_FALSE(Exists("xyz"));
  run->Type("\x1b");
  EXPECT_EQ(run->WaitForExit(), 0);
}

TEST_F(DialogueTest, FailedStatementsStopWithTheirCode) {
  // Opening a folder for writing fails with code 5, unlike a path through a missing folder, which
  // gives 3.
  mkdir((dir + "/folder").c_str(), 0755);
  struct Case {
    const char* positives;
    const char* negatives;
    const char* save;
    const char* name;
    // Malformed numbers give 106 at once, without the range message. 2147483648 is one above the
    // largest signed 32-bit value, so it fails while being read and is not asked for again.
    int code;
  } cases[] = {
      {"12a 7", nullptr, nullptr, nullptr, 106},
      {"5 1.5", nullptr, nullptr, nullptr, 106},
      {"2147483648 1", nullptr, nullptr, nullptr, 106},
      {"5 7", "-5 x", nullptr, nullptr, 106},
      {"5 7", "-5 -7", "yes", nullptr, 106},
      {"5 7", "-5 -7", "1", "no/such/dir.txt", 3},
      {"5 7", "-5 -7", "1", "folder", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.positives) + " " + std::to_string(c.code));
    Start({.standardOutputApart = true});
    Answer(kFirstPrompt, c.positives);
    // A null marks a prompt that is not reached, because the program has stopped at the answer
    // before it.
    if (c.negatives != nullptr) Answer(kSecondPrompt, c.negatives);
    if (c.save != nullptr) Answer(kSaveQuestion, c.save);
    if (c.name != nullptr) Answer(kNamePrompt, c.name);
    EXPECT_EQ(run->WaitForExit(), c.code);
    char expected[32];
    // The code is padded to three digits, so 3 is expected as "Runtime error 003 at ".
    std::snprintf(expected, sizeof expected, "Runtime error %03d at ", c.code);
    EXPECT_TRUE(run->standardOutput().starts_with(expected)) << run->standardOutput();
    EXPECT_EQ(run->RowWith("в дополнительном коде"), 0) << "no demonstration runs";
    EXPECT_TRUE(SameModes(run->Modes(), run->modesAtStart));
  }
}

TEST_F(DialogueTest, TheClosingKey) {
  struct Case {
    const char* key;
    // Enter alone among these begins another pass. The last key is the three-byte sequence xterm
    // sends for F1, and it ends the program like a letter does.
    bool again;
  } cases[] = {{"\r", true}, {"\x1b", false}, {"a", false}, {"7", false}, {"\x1bOP", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.key)));
    Start();
    Pass("5 7", "-5 -7", "2");
    const auto& t = run->terminal();
    EXPECT_EQ(t.CursorRow(), 18);
    EXPECT_EQ(t.CursorColumn(), 36) << "right after \"Esc\"";
    run->Type(c.key);
    if (c.again) {
      // Row 1 shows the first prompt during the old pass as well, so the emptied row 3 is what
      // proves the restart.
      ASSERT_TRUE(
          run->WaitFor([](const auto& v) { return v.Row(3).empty() && v.Row(1) == kFirstPrompt; }));
      EXPECT_EQ(t.Foreground(1, 1), 10);
      EXPECT_EQ(t.Background(60, 20), 0);
      run->Type("\x1b[1;5C");  // leave the last pass by a key without a character
      run->Type("\x1b");
    }
    if (!c.again) {
      EXPECT_EQ(run->WaitForExit(), 0);
      EXPECT_EQ(t.Row(18), kClosing) << "the screen is left as it was";
      // The way out ends the closing prompt's line, so whatever writes next starts at the left of
      // row 19.
      EXPECT_EQ(t.CursorRow(), 19);
      EXPECT_EQ(t.CursorColumn(), 1);
      EXPECT_TRUE(SameModes(run->Modes(), run->modesAtStart));
    }
  }
}

TEST(Piped, KeysFromAPipeWithTheScreenOnATerminal) {
  RunOptions options;
  options.standardInputFromPipe = true;
  // Lines end in a line feed here, where a keyboard sends a carriage return, and the last byte is
  // the closing key.
  options.standardInput = "5 7\n-5 -7\n2\n\x1b";
  options.directory = "/tmp";
  PtyRun run(DOPKOD_PROGRAM, options);
  EXPECT_EQ(run.WaitForExit(), 0);
  const auto& t = run.terminal();
  EXPECT_EQ(t.Row(1), kFirstPrompt);
  EXPECT_EQ(t.Foreground(1, 1), 10);
  EXPECT_EQ(t.Row(2), "5 7") << "the keys echo as typed";
  EXPECT_EQ(t.Row(11), "00000000000000000000000000001100  В десятичной системе 5 + 7 =   12");
  EXPECT_EQ(t.Foreground(1, 11), 12);
  EXPECT_EQ(t.Foreground(40, 11), 10);
  EXPECT_EQ(t.Row(18), kClosing);
  const std::string& out = run.output();
  // These sequences turn autowrap on and off, and the last one sent must turn it on. Were it never
  // turned off, the second rfind would give npos and the check would fail.
  EXPECT_GT(out.rfind("\x1b[?7h"), out.rfind("\x1b[?7l"));
  EXPECT_TRUE(t.PenIsDefault());
}

TEST(Piped, OnePassFromAScriptGivesPlainText) {
  auto result = RunPiped(DOPKOD_PROGRAM, "5 7\n-5 -7\n2\n\x1b", "/tmp");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, Fixture("worked-example.txt"));
}

TEST(Piped, TheEndOfInput) {
  // At the closing prompt the end of input is a key that is not Enter: a normal end.
  auto normal = RunPiped(DOPKOD_PROGRAM, "5 7\n-5 -7\n2\n", "/tmp");
  EXPECT_EQ(normal.status, 0);
  EXPECT_TRUE(normal.output.ends_with(kClosing + "\n")) << normal.output;
  EXPECT_EQ(normal.output.find("Runtime error"), std::string::npos);
  // A line wanted and none left: a read past the end, never a loop.
  for (const char* input : {"", "5 7\n", "5 7\n-5 -7", "5 7\n-5 -7\n1\n"}) {
    auto result = RunPiped(DOPKOD_PROGRAM, input, "/tmp");
    EXPECT_EQ(result.status, 100) << testing::PrintToString(std::string(input));
    EXPECT_NE(result.output.find("Runtime error 100 at "), std::string::npos);
  }
}

}  // namespace
