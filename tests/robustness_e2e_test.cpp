// The program where a hostile user takes it: keys from scripts, signals from outside, odd
// standard streams and report names that block or lead nowhere. Whatever comes, it ends with
// the right status and message, gives the terminal back, and never hangs.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>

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

// The program's process: the one whose working folder is `dir`; -1 while there is none.
pid_t ProgramIn(const std::string& dir) {
  DIR* processes = opendir("/proc");
  pid_t found = -1;
  while (dirent* entry = processes != nullptr ? readdir(processes) : nullptr) {
    pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0 || pid == getpid()) continue;
    char cwd[4096];
    std::string link = "/proc/" + std::string(entry->d_name) + "/cwd";
    ssize_t n = readlink(link.c_str(), cwd, sizeof cwd - 1);
    if (n > 0 && std::string(cwd, static_cast<size_t>(n)) == dir) found = pid;
  }
  if (processes != nullptr) closedir(processes);
  return found;
}

// The first field of /proc/PID/FILE.
std::string ProcField(pid_t pid, const char* file, int field = 0) {
  std::istringstream in(
      testing_support::ReadWholeFile("/proc/" + std::to_string(pid) + "/" + file));
  std::string word;
  for (int i = 0; i <= field && in >> word; ++i) {
  }
  return word;
}

// Waits until the program running in `dir` sits blocked in the system call `number`; its
// process, or -1 when that did not happen within the time.
pid_t WaitUntilBlockedIn(const std::string& dir, long number, double seconds = 10) {
  for (auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
       std::chrono::steady_clock::now() < end; usleep(1000)) {
    pid_t pid = ProgramIn(dir);
    if (pid > 0 && ProcField(pid, "syscall") == std::to_string(number)) return pid;
  }
  return -1;
}

// Keys typed in a terminal, signals sent to the program there.
class RobustnessTest : public DialogueTest {
 protected:
  // Runs the program in the terminal through `sh -c line`, where "$0" is the program: the
  // shell sets up its standard streams, then becomes the program.
  PtyRun& StartThrough(const std::string& line, std::vector<std::string> environment = {}) {
    testing_support::RunOptions options;
    options.directory = dir;
    options.arguments = {"-c", line, DOPKOD_PROGRAM};
    options.environment = std::move(environment);
    run = std::make_unique<PtyRun>("/bin/sh", options);
    return *run;
  }

  // Opens the terminal the program runs in, from the test's side, as another process would.
  int OpenProgramsTerminal() {
    pid_t pid = ProgramIn(dir);
    if (pid <= 0) return -1;
    char name[256];
    std::string link = "/proc/" + std::to_string(pid) + "/fd/0";
    ssize_t n = readlink(link.c_str(), name, sizeof name - 1);
    if (n <= 0) return -1;
    return open(std::string(name, static_cast<size_t>(n)).c_str(), O_RDWR | O_NOCTTY);
  }
};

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

// --- The break while a call blocks

// How the break is given: from outside, or by its key.
struct BreakWay {
  const char* name;
  bool byKey;
};
constexpr BreakWay kBreakWays[] = {{"kill -INT", false}, {"Ctrl-\\", true}};

TEST_F(RobustnessTest, TheBreakEndsAnOpenThatWaitsForAReader) {
  for (const BreakWay& way : kBreakWays) {
    SCOPED_TRACE(way.name);
    std::remove((dir + "/r.fifo").c_str());
    ASSERT_EQ(mkfifo((dir + "/r.fifo").c_str(), 0600), 0);
    Start(true);
    Answer(kFirstPrompt, "5 7");
    Answer(kSecondPrompt, "-5 -7");
    Answer(kSaveQuestion, "1");
    Answer(kNamePrompt, "r.fifo");  // a named pipe nobody reads: the open waits
    ASSERT_GT(WaitUntilBlockedIn(dir, SYS_openat), 0) << Screen();
    if (way.byKey)
      run->Type("\x1c");
    else
      run->Signal(SIGINT);
    EXPECT_EQ(run->WaitForExit(), 255);
    EXPECT_NE(run->RowWith("^C"), 0) << Screen();
    EXPECT_EQ(run->standardOutput(), "") << "a break, not a run-time error";
    ExpectGivenBack(*run);
  }
}

TEST_F(RobustnessTest, TheBreakEndsAWriteToAStoppedTerminal) {
  for (const BreakWay& way : kBreakWays) {
    SCOPED_TRACE(way.name);
    Start();
    ASSERT_TRUE(run->WaitForText(kFirstPrompt));
    int terminal = OpenProgramsTerminal();
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(tcflow(terminal, TCOOFF), 0);  // as XOFF does
    run->Type("5");                          // its echo cannot get out
    EXPECT_GT(WaitUntilBlockedIn(dir, SYS_write), 0) << Screen();
    if (way.byKey)
      run->Type("\x1c");
    else
      run->Signal(SIGINT);
    EXPECT_EQ(run->WaitForExit(), 255);
    EXPECT_NE(run->RowWith("^C"), 0) << Screen();
    ExpectGivenBack(*run);
    close(terminal);
  }
}

}  // namespace
