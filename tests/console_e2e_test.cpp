// The console on a real pseudo-terminal: what a terminal shows, the keys it sends, the
// break, run-time errors, and the terminal given back on every way out.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "dialogue_fixture.h"

namespace {

using namespace testing_support;

// The mode is the probe program's only argument. With `stdoutApart` its standard output goes to a
// pipe, so a test can tell it from what the terminal received.
RunOptions Probe(const char* mode, bool stdoutApart = false) {
  RunOptions options;
  options.arguments = {mode};
  options.standardOutputToPipe = stdoutApart;
  return options;
}

// The autowrap check comes first to show that the run did change the terminal, so that finding it
// restored means something.
void ExpectTerminalGivenBack(const PtyRun& run) {
  EXPECT_NE(run.output().find("\x1b[?7l"), std::string::npos) << "autowrap was switched off";
  ExpectGivenBack(run);
}

TEST(ConsoleOnATerminal, CyrillicColoursBlinkAndCursor) {
  PtyRun run(DOPKOD_PROBE, Probe("show"));
  ASSERT_TRUE(run.WaitForText("Жёлтый ░▒▓"));
  const auto& t = run.terminal();
  EXPECT_EQ(t.Row(1), "Зелёный текст");
  EXPECT_EQ(t.Row(2), "Мигает и нет");
  EXPECT_EQ(t.Foreground(1, 1), 10);
  EXPECT_EQ(t.Background(1, 1), 0);
  EXPECT_FALSE(t.Blink(1, 1));
  EXPECT_EQ(t.Foreground(1, 2), 13);
  // "Мигает" fills columns 1 to 6 of row 2, so column 6 is its last letter and column 8 already
  // belongs to the text that does not blink.
  EXPECT_TRUE(t.Blink(6, 2));
  EXPECT_FALSE(t.Blink(8, 2));
  EXPECT_EQ(t.Foreground(8, 2), 10);
  EXPECT_EQ(t.Foreground(1, 3), 14);
  EXPECT_EQ(t.Background(40, 10), 0) << "the cleared screen is black";
  // "Жёлтый ░▒▓" is ten characters long, which leaves the cursor at column 11.
  EXPECT_EQ(t.CursorColumn(), 11);
  EXPECT_EQ(t.CursorRow(), 3);
  run.Type("x");
  EXPECT_EQ(run.WaitForExit(), 0);
  EXPECT_EQ(t.CursorRow(), 4) << "the shell's prompt starts on a fresh line";
  EXPECT_EQ(t.CursorColumn(), 1);
  ExpectTerminalGivenBack(run);
}

// The probe prints one number for a character and 0 with a second number for a special key. So "Ж"
// gives 134, its CP866 code, while ESC [24~ gives "0 134". An unknown sequence gives "0 0".
TEST(ConsoleOnATerminal, KeysAsTheProgramSeesThem) {
  struct Case {
    const char* typed;
    const char* shown;
  } cases[] = {
      {"\r", "13 "},        {"\x03", "3 "},          {"\x1a", "26 "},        {"\x7f", "8 "},
      {"\x1bOP", "0 59 "},  {"\x1b[1;5D", "0 115 "}, {"\x1b[24~", "0 134 "}, {"Ж", "134 "},
      {"\x1b[3~", "0 83 "}, {"\x1b[1;2P", "0 84 "},  {"\x1b[99~", "0 0 "},
  };
  PtyRun run(DOPKOD_PROBE, Probe("keys"));
  std::string expected;
  for (const auto& c : cases) {
    run.Type(c.typed);
    expected += c.shown;
    // Waiting for each result before typing the next key keeps the sequences apart and shows which
    // one failed. The expected row is compared without its last blank.
    ASSERT_TRUE(run.WaitFor([&](const auto& t) {
      return t.Row(1) == expected.substr(0, expected.size() - 1);
    })) << testing::PrintToString(std::string(c.typed))
        << " gave " << run.terminal().Row(1);
  }
  run.Type("\x1b");  // a lone Esc, after the pause
  ASSERT_TRUE(run.WaitFor([&](const auto& t) { return t.Row(1).ends_with(" 27"); }));
  run.Type("q");
  EXPECT_EQ(run.WaitForExit(), 0);
  ExpectTerminalGivenBack(run);
}

TEST(ConsoleOnATerminal, TheBreakKeyAndTheInterruptSignal) {
  for (bool byKey : {true, false}) {
    PtyRun run(DOPKOD_PROBE, Probe("keys"));
    run.Type("a");
    ASSERT_TRUE(run.WaitForText("97"));
    // Without this wait the break could arrive before the blank is written, and the row would not
    // read "97 ^C".
    ASSERT_TRUE(run.EndedOrWaitingForKeys()) << "the blank after 97 written, the next key awaited";
    if (byKey)
      run.Type("\x1c");  // Ctrl-backslash
    else
      run.Signal(SIGINT);
    EXPECT_EQ(run.WaitForExit(), 255) << (byKey ? "Ctrl-\\" : "SIGINT");
    EXPECT_EQ(run.terminal().Row(1), "97 ^C");
    // The break message ends its line, so the cursor has moved down from row 1.
    EXPECT_EQ(run.terminal().CursorRow(), 2);
    ExpectTerminalGivenBack(run);
  }
}

TEST(ConsoleOnATerminal, ARuntimeErrorGoesToStandardOutputAfterTheTerminalIsGivenBack) {
  PtyRun run(DOPKOD_PROBE, Probe("error", true));
  EXPECT_EQ(run.WaitForExit(), 3);
  EXPECT_TRUE(run.standardOutput().starts_with("Runtime error 003 at "));
  EXPECT_TRUE(run.standardOutput().ends_with(".\r\n"));
  // The place after "at" may vary, so only the start, the end and the total length are fixed;
  // together they leave room for nine characters there.
  EXPECT_EQ(run.standardOutput().size(), std::string("Runtime error 003 at 0000:0000.\r\n").size());
  EXPECT_EQ(run.output().find("Runtime"), std::string::npos) << "nothing of it on the terminal";
  ExpectTerminalGivenBack(run);
}

TEST(ConsoleOnATerminal, SignalsThatEndTheProgramGiveTheTerminalBack) {
  for (int sig : {SIGTERM, SIGHUP, SIGSEGV, SIGABRT}) {
    PtyRun run(DOPKOD_PROBE, Probe("show"));
    ASSERT_TRUE(run.WaitForText("Жёлтый"));
    run.Signal(sig);
    // A run ended by a signal is reported as 128 plus its number: SIGTERM, 15, gives 143.
    EXPECT_EQ(run.WaitForExit(), 128 + sig) << "the signal takes its usual course";
    ExpectTerminalGivenBack(run);
    EXPECT_EQ(run.terminal().CursorColumn(), 1) << sig;
  }
}

TEST(ConsoleOnATerminal, AResizeRedrawsTheScreen) {
  PtyRun run(DOPKOD_PROBE, Probe("show"));
  ASSERT_TRUE(run.WaitForText("Жёлтый"));
  // The text is already in the output from the first drawing. Searching from this position on
  // accepts only what was sent later.
  size_t before = run.output().size();
  // Only the signal is sent, with no new size set here, so the same rows are expected again.
  run.Signal(SIGWINCH);
  ASSERT_TRUE(run.WaitFor(
      [&](const auto&) { return run.output().find("Мигает", before) != std::string::npos; }));
  EXPECT_EQ(run.terminal().Row(1), "Зелёный текст");
  EXPECT_TRUE(run.terminal().Blink(1, 2));
  run.Type("x");
  EXPECT_EQ(run.WaitForExit(), 0);
}

}  // namespace
