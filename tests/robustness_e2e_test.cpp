// The program where a hostile user takes it: keys from scripts, signals from outside, odd
// standard streams and report names that block or lead nowhere. Whatever comes, it ends with
// the right status and message, gives the terminal back, and never hangs.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dialogue_fixture.h"

namespace {

using testing_support::DialogueTest;
using testing_support::kClosing;
using testing_support::kFirstPrompt;
using testing_support::kNamePrompt;
using testing_support::kSaveQuestion;
using testing_support::kSecondPrompt;
using testing_support::PtyRun;
using testing_support::RunPiped;
using testing_support::SameModes;

constexpr const char* kFiveAndSeven = "В десятичной системе 5 + 7 =   12";

void ExpectGivenBack(const PtyRun& run) {
  EXPECT_TRUE(SameModes(run.Modes(), run.modesAtStart)) << "terminal modes restored";
  const std::string& out = run.output();
  EXPECT_GT(out.rfind("\x1b[?7h"), out.rfind("\x1b[?7l")) << "autowrap back on";
  EXPECT_TRUE(run.terminal().PenIsDefault()) << "colours reset";
}

// Keys typed in a terminal, signals sent to the program there.
class RobustnessTest : public DialogueTest {};

// --- Keys from scripts

TEST(ScriptedKeys, EscFromAPipeRemovesTheLineTypedSoFar) {
  // "99", Esc, "5 7": the Esc removes the 99, with no pause to tell it from Alt-5.
  auto result = RunPiped(DOPKOD_PROGRAM,
                         "99\x1b"
                         "5 7\n-5 -7\n2\n\x1b",
                         "/tmp");
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.output.find(kFiveAndSeven), std::string::npos) << result.output;
}

TEST_F(RobustnessTest, EscTypedTogetherWithTheNextKeyRemovesTheLine) {
  Start();
  Answer(kFirstPrompt,
         "99\x1b"
         "5 7");  // one write: the bytes arrive together
  Answer(kSecondPrompt, "-5 -7");
  Answer(kSaveQuestion, "2");
  ASSERT_TRUE(run->WaitForText(kClosing)) << Screen();
  EXPECT_NE(run->RowWith(kFiveAndSeven), 0) << Screen();
  run->Type("\x1b");
  EXPECT_EQ(run->WaitForExit(), 0);
  ExpectGivenBack(*run);
}

TEST_F(RobustnessTest, CtrlJAfterEnterIsAnEnterOfItsOwn) {
  Start();
  ASSERT_TRUE(run->WaitForText(kFirstPrompt));
  int row = run->terminal().CursorRow();
  run->Type("\r");
  ASSERT_TRUE(run->WaitFor([&](const auto& t) { return t.CursorRow() == row + 1; })) << Screen();
  run->Type("\n");
  EXPECT_TRUE(run->WaitFor([&](const auto& t) { return t.CursorRow() == row + 2; }))
      << "the LF came on its own, long after the CR\n"
      << Screen();
  run->Signal(SIGINT);
  EXPECT_EQ(run->WaitForExit(), 255);
}

}  // namespace
