// The Windows program under wine, in a pseudo-terminal read through a terminal emulator, beside
// this system's program on the same keys: the same cells, colours and cursor, the same exit
// statuses and report files. Wine's console turns the console's cells back into escape
// sequences, which is what makes the two comparable here.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files.h"
#include "pass_driver.h"
#include "pty_harness.h"
#include "windows/wine.h"

namespace testing_support {
namespace {

class WineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RunOptions here;
    here.directory = hereDir.path();
    native = std::make_unique<PtyRun>(DOPKOD_PROGRAM, here);
    RunOptions there = here;
    there.directory = windowsDir.path();
    windows = std::make_unique<PtyRun>(WineLauncher(), there);
  }

  // Waits for `prompt` on both screens and types `line` and Enter into both.
  void Answer(const std::string& prompt, const std::string& line) {
    ASSERT_TRUE(AnswerPrompt(*native, prompt, line)) << prompt << "\n" << Screen(*native);
    ASSERT_TRUE(AnswerPrompt(*windows, prompt, line, 20)) << prompt << "\n" << Screen(*windows);
  }

  void Type(const std::string& keys) {
    native->Type(keys);
    windows->Type(keys);
  }

  // Waits until this system's screen shows `text` and its program waits for keys again, then
  // until the Windows screen shows the same; expects it to.
  void ExpectSameScreens(const std::string& text) {
    ExpectSameScreensOnce([&](const VirtualTerminal&) { return native->RowWith(text) > 0; });
  }

  // The same, once this system's screen meets `shown`.
  void ExpectSameScreensOnce(const std::function<bool(const VirtualTerminal&)>& shown) {
    ASSERT_TRUE(native->WaitFor(shown)) << Screen(*native);
    ASSERT_TRUE(native->EndedOrWaitingForKeys()) << Screen(*native);
    windows->WaitFor(
        [&](const VirtualTerminal& t) { return ScreenDifferences(native->terminal(), t).empty(); },
        20);
    EXPECT_EQ(ScreenDifferences(native->terminal(), windows->terminal()), "")
        << "here:\n"
        << Screen(*native) << "there:\n"
        << Screen(*windows);
  }

  // Both programs end with `status`, showing the same.
  void ExpectEndWith(int status) {
    EXPECT_EQ(native->WaitForExit(), status);
    EXPECT_EQ(windows->WaitForExit(20), status);
    EXPECT_EQ(ScreenDifferences(native->terminal(), windows->terminal()), "")
        << "here:\n"
        << Screen(*native) << "there:\n"
        << Screen(*windows);
  }

  static std::string Screen(const PtyRun& run) {
    std::string s;
    for (int r = 1; r <= run.terminal().rows(); ++r) s += run.terminal().Row(r) + "\n";
    return s;
  }

  ScratchFolder hereDir;
  ScratchFolder windowsDir;
  std::unique_ptr<PtyRun> native;  // end before their folders go
  std::unique_ptr<PtyRun> windows;
};

TEST_F(WineTest, WorkedPassShowsWhatThisSystemShows) {
  Answer(kFirstPrompt, "5 7");
  ExpectSameScreens(kSecondPrompt);
  Answer(kSecondPrompt, "-5 -7");
  Answer(kSaveQuestion, "2");
  ASSERT_TRUE(windows->WaitForText(kClosing, 20)) << Screen(*windows);
  ExpectSameScreens(kClosing);
  Type("\x1b");
  ExpectEndWith(0);
}

TEST_F(WineTest, SavingPassUnderACyrillicNameWritesTheGoldenReport) {
  Answer(kFirstPrompt, "5 7");
  Answer(kSecondPrompt, "-5 -7");
  Answer(kSaveQuestion, "1");
  Answer(kNamePrompt, "отчёт.txt");
  ASSERT_TRUE(windows->WaitForText(kClosing, 20)) << Screen(*windows);
  ExpectSameScreens(kClosing);
  // The name typed in code page 866 is the file's name, in this system's UTF-8.
  EXPECT_EQ(ReadWholeFile(windowsDir / "отчёт.txt"), Fixture("report-5-7.txt"));
  // Enter at the closing prompt is the next pass.
  ASSERT_TRUE(BeginNextPass(*native));
  ASSERT_TRUE(BeginNextPass(*windows, 20)) << Screen(*windows);
  ExpectSameScreens(kFirstPrompt);
}

// CON, in any spelling, is the console's own screen, as the controlling terminal is here: the
// records show among the rows, through the screen, as here.
TEST_F(WineTest, TheConsolesOwnNameShowsTheReportOnTheScreen) {
  Answer(kFirstPrompt, "5 7");
  Answer(kSecondPrompt, "-5 -7");
  Answer(kSaveQuestion, "1");
  ASSERT_TRUE(AnswerPrompt(*native, kNamePrompt, "/dev/tty"));
  ASSERT_TRUE(AnswerPrompt(*windows, kNamePrompt, "con", 20));
  ASSERT_TRUE(native->WaitForText(kClosing));
  ASSERT_TRUE(windows->WaitForText(kClosing, 20)) << Screen(*windows);
  int nameRow = native->RowWith("/dev/tty");
  ASSERT_GT(nameRow, 0);
  EXPECT_EQ(windows->RowWith("con"), nameRow);
  for (int r = 1; r <= native->terminal().rows(); ++r) {
    if (r != nameRow) {
      EXPECT_EQ(windows->terminal().Row(r), native->terminal().Row(r)) << "row " << r;
    }
  }
}

TEST_F(WineTest, NumberOutOfRangeIsRefusedAndAskedAgain) {
  Answer(kFirstPrompt, "40000 7");
  Answer(kSecondPrompt, "-5 -7");
  ExpectSameScreens(PromptRow("range"));
  Type("\r");
  ExpectSameScreensOnce([&](const VirtualTerminal& t) {
    return t.Row(1) == kFirstPrompt && native->RowWith(PromptRow("range")) == 0;
  });
  Answer(kFirstPrompt, "5 7");
  ExpectSameScreens(kSecondPrompt);
}

// How a run ends: after the keys typed at the first prompt, or at the name prompt of a saving
// pass, or at the closing prompt of a pass that saves nothing.
struct Ending {
  const char* what;
  enum { AtFirstPrompt, AtNamePrompt, AtClosingPrompt } where;
  std::string_view keys;
  int status;
};

class WineEndingTest : public WineTest, public ::testing::WithParamInterface<Ending> {};

// A failed statement, the break, and the closing key: the same message or echo, the same
// status.
TEST_P(WineEndingTest, EndsAsHere) {
  const Ending& ending = GetParam();
  if (ending.where != Ending::AtFirstPrompt) {
    Answer(kFirstPrompt, "5 7");
    Answer(kSecondPrompt, "-5 -7");
    Answer(kSaveQuestion, ending.where == Ending::AtNamePrompt ? "1" : "2");
  }
  const std::string& prompt = ending.where == Ending::AtFirstPrompt  ? kFirstPrompt
                              : ending.where == Ending::AtNamePrompt ? kNamePrompt
                                                                     : kClosing;
  ASSERT_TRUE(native->WaitForText(prompt));
  ASSERT_TRUE(windows->WaitForText(prompt, 20)) << Screen(*windows);
  Type(std::string(ending.keys));
  ExpectEndWith(ending.status);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, WineEndingTest,
    ::testing::Values(Ending{"NotANumber", Ending::AtFirstPrompt, "12a 7\r", 106},
                      Ending{"MissingFolder", Ending::AtNamePrompt, "нет/отчёт.txt\r", 3},
                      Ending{"BreakKey", Ending::AtFirstPrompt, "12\x1c", 255},
                      Ending{"AnyOtherKeyCloses", Ending::AtClosingPrompt, "q", 0},
                      Ending{"CtrlAtCloses", Ending::AtClosingPrompt, {"\0", 1}, 0}),
    [](const ::testing::TestParamInfo<Ending>& param) { return std::string(param.param.what); });

TEST_F(WineTest, WarningBlinksByTurningItsColourOff) {
  Answer(kFirstPrompt, "5 7");
  Answer(kSecondPrompt, "-5 -7");
  Answer(kSaveQuestion, "1");
  ASSERT_TRUE(windows->WaitForText("Внимание!", 20)) << Screen(*windows);
  int row = windows->RowWith("Внимание!");
  ASSERT_GT(row, 0) << Screen(*windows);
  // Lit, dark, lit again, while the program waits for the name; never by a bright background.
  for (int colour : {13, 0, 13, 0}) {
    EXPECT_TRUE(windows->WaitFor(
        [&](const VirtualTerminal& t) { return PcForeground(t, 1, row) == colour; }, 5))
        << "waiting for colour " << colour;
    EXPECT_EQ(PcBackground(windows->terminal(), 1, row), 0);
    EXPECT_FALSE(windows->terminal().Blink(1, row));
  }
}

// Whatever way the program ends, the warning is left lit, though it ends in the dark half.
TEST_F(WineTest, EscInTheWarningsDarkHalfLeavesItLit) {
  Answer(kFirstPrompt, "5 7");
  Answer(kSecondPrompt, "-5 -7");
  Answer(kSaveQuestion, "1");
  Answer(kNamePrompt, "r.txt");
  ASSERT_TRUE(native->WaitForText(kClosing));
  ASSERT_TRUE(windows->WaitForText(kClosing, 20)) << Screen(*windows);
  int row = windows->RowWith("Внимание!");
  ASSERT_GT(row, 0) << Screen(*windows);
  ASSERT_TRUE(
      windows->WaitFor([&](const VirtualTerminal& t) { return PcForeground(t, 1, row) == 0; }, 5));
  Type("\x1b");
  ExpectEndWith(0);
  const VirtualTerminal& here = native->terminal();
  for (int r = 1; r <= here.rows(); ++r) {
    std::u32string cells = RowCells(here, r);
    for (int c = 1; c <= here.columns(); ++c) {
      if (!here.Blink(c, r) || cells[static_cast<size_t>(c - 1)] == U' ') continue;
      EXPECT_EQ(PcForeground(windows->terminal(), c, r), PcForeground(here, c, r))
          << "row " << r << " column " << c << " left dark";
    }
  }
}

// The Windows program alone, with keys that only a console sends.
class WineKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RunOptions options;
    options.directory = folder.path();
    windows = std::make_unique<PtyRun>(WineLauncher(), options);
  }

  ScratchFolder folder;
  std::unique_ptr<PtyRun> windows;
};

// Wine's console takes an Esc and a character that come together as Alt with that key.
TEST_F(WineKeysTest, AltWithACharacterKeyTypesNothing) {
  ASSERT_TRUE(AnswerPrompt(*windows, kFirstPrompt,
                           "5\x1b"
                           "a 7",
                           20));
  ASSERT_TRUE(windows->WaitForText(kSecondPrompt, 20)) << windows->terminal().Row(2);
  EXPECT_EQ(windows->terminal().Row(2), "5 7");
  ASSERT_TRUE(AnswerPrompt(*windows, kSecondPrompt, "-5 -7", 20));
  ASSERT_TRUE(AnswerPrompt(*windows, kSaveQuestion, "1", 20));
  ASSERT_TRUE(AnswerPrompt(*windows, kNamePrompt,
                           "n\x1b"
                           "a\x1b"
                           "1m.txt",
                           20));
  ASSERT_TRUE(windows->WaitForText(kClosing, 20));
  EXPECT_EQ(ReadWholeFile(folder / "nm.txt"), Fixture("report-5-7.txt"));
}

// Windows' name of a file of this system, on wine's drive for its root.
std::string WindowsPath(const std::string& path) {
  std::string windows = "Z:" + path;
  for (char& c : windows)
    if (c == '/') c = '\\';
  return windows;
}

// A second program in the console sets its buffer and window to 60 by 20 at the first prompt:
// the part of the screen around the cursor stays in view, the closing prompt with it.
TEST(WineSmallerConsole, ShowsThePartAroundTheCursorToTheClosingPrompt) {
  ScratchFolder folder;
  RunOptions options;
  options.directory = folder.path();
  options.arguments = {"start", "/b",          WindowsPath(DOPKOD_WINDOWS_RESIZER), "60", "20",
                       "&",     "%DOPKOD_EXE%"};
  PtyRun windows(WineLauncher(), options);
  ASSERT_TRUE(windows.WaitForText(kFirstPrompt, 20));
  ASSERT_TRUE(windows.WaitFor(
      [&](const VirtualTerminal&) { return std::filesystem::exists(folder / "resized"); }, 20))
      << "the console was not resized";
  ASSERT_EQ(DrivePass(windows, "5 7", "-5 -7", "1", "r.txt", 20), "");
  // The saving pass has 22 rows: rows 3 to 22 in view, the cursor after the closing prompt.
  int closing = windows.RowWith(kClosing);
  EXPECT_EQ(closing, 20);
  EXPECT_EQ(windows.RowWith(kSecondPrompt), 1);
  int after = static_cast<int>(CodePoints(kClosing).size()) + 1;
  EXPECT_TRUE(windows.WaitFor(
      [&](const VirtualTerminal& t) {
        return t.CursorRow() == closing && t.CursorColumn() == after;
      },
      20))
      << "the cursor at row " << windows.terminal().CursorRow() << ", column "
      << windows.terminal().CursorColumn();
  const VirtualTerminal& t = windows.terminal();
  // A digit listing is cut at the window's 60th column.
  int listing = windows.RowWith("00000000000000000000000000000101");
  ASSERT_GT(listing, 0);
  EXPECT_EQ(CodePoints(t.Row(listing)).size(), 60u);
  windows.Type("\x1b");
  EXPECT_EQ(windows.WaitForExit(20), 0);
}

// Started by cmd after "color 1E", the program clears its first screen to yellow on blue, and
// its prompts are light green on blue.
TEST(WineStartColours, TheFirstScreenIsInTheColoursUnderTheCursor) {
  ScratchFolder folder;
  RunOptions options;
  options.directory = folder.path();
  options.arguments = {"color", "1E", "&", "%DOPKOD_EXE%"};
  PtyRun windows(WineLauncher(), options);
  ASSERT_TRUE(windows.WaitForText(kFirstPrompt, 20));
  constexpr int kBlue = 1;
  constexpr int kLightGreen = 10;
  ASSERT_TRUE(windows.WaitFor(
      [&](const VirtualTerminal& t) {
        for (int r = 1; r <= t.rows(); ++r)
          for (int c = 1; c <= t.columns(); ++c)
            if (PcBackground(t, c, r) != kBlue) return false;
        return true;
      },
      20))
      << "row 25, column 80: background " << PcBackground(windows.terminal(), 80, 25);
  EXPECT_EQ(PcForeground(windows.terminal(), 1, 1), kLightGreen);
  windows.Type("\x1c");  // the break
  EXPECT_EQ(windows.WaitForExit(20), 255);
}

// A Windows program's text ends its lines with CR LF: the number of line ends that are a LF
// alone, and the text with its CR LF line ends made LF, to compare with this system's.
int LoneLineFeeds(const std::string& text) {
  int lone = 0;
  for (size_t i = 0; i < text.size(); ++i)
    lone += text[i] == '\n' && (i == 0 || text[i - 1] != '\r');
  return lone;
}
std::string WithLineFeeds(const std::string& text) {
  std::string lf;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lf += text[i];
  return lf;
}

TEST(WinePipes, KeysFromAPipeGiveTheTranscriptInTheConsolesCodePage) {
  auto result = RunPiped(WineLauncher(), "5 7\n-5 -7\n2\n\x1b", "/tmp", 20);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(LoneLineFeeds(result.output), 0) << "every line ends with CR LF";
  EXPECT_EQ(WithLineFeeds(result.output), Cp866(Fixture("worked-example.txt")));
}

// A report with an empty name, on the standard output that carries the transcript: part of
// the transcript, in its code page and its lines, as this system's program writes it, line
// ends aside.
TEST(WinePipes, AReportWithAnEmptyNameIsPartOfTheTranscript) {
  const std::string keys = "5 7\n-5 -7\n1\n\n\x1b";
  auto windows = RunPiped(WineLauncher(), keys, "/tmp", 20);
  auto here = RunPiped(DOPKOD_PROGRAM, keys, "/tmp");
  EXPECT_EQ(windows.status, 0);
  EXPECT_EQ(here.status, 0);
  EXPECT_EQ(LoneLineFeeds(windows.output), 0) << "every line ends with CR LF";
  EXPECT_EQ(WithLineFeeds(windows.output), Cp866(WithLineFeeds(here.output)));
}

// The command line's answers in a Russian Windows, on standard output and standard error apart
// (cmd's own redirections part them, since wine's own messages take its error stream): the
// bytes this system's program writes in a code page 866 locale, with a Windows program's CR LF
// line ends, and the same statuses.
TEST(WineCommandLine, AnswersAsHereInTheConsolesCodePage) {
  const struct {
    std::vector<std::string> arguments;
    std::string stream;  // cmd's redirections that leave one stream on the pipe
  } cases[] = {
      {{"--version"}, "2>nul"},
      {{"--help"}, "2>nul"},
      {{"-x"}, "2>&1 1>nul"},
      {{"-x"}, "2>nul"},
      {{"--version", "--help"}, "2>&1 1>nul"},
  };
  for (const auto& c : cases) {
    std::string line = "%DOPKOD_EXE%";
    for (const std::string& argument : c.arguments) line += " " + argument;
    line += " " + c.stream;
    CommandResult windows = RunCommand({WineLauncher(), {line}, "/tmp", {}}, 20);
    CommandResult here = RunCommand({DOPKOD_PROGRAM, c.arguments, "", {"LANG=ru_RU.CP866"}});
    EXPECT_EQ(windows.status, here.status) << line;
    std::string expected;
    for (char b : c.stream == "2>nul" ? here.output : here.errors)
      expected += b == '\n' ? std::string("\r\n") : std::string(1, b);
    EXPECT_EQ(windows.output, expected) << line;
  }
}

}  // namespace
}  // namespace testing_support
