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
#include <initializer_list>
#include <sstream>
#include <vector>

#include "dialogue_fixture.h"

namespace {

using namespace testing_support;

constexpr const char* kFiveAndSeven = "В десятичной системе 5 + 7 =   12";

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Keys typed in a terminal, signals sent to the program there.
class RobustnessTest : public DialogueTest {
 protected:
  // Runs the program in the terminal with `output` as its standard output, which this side
  // then closes.
  PtyRun& StartWithOutput(int output) {
    EXPECT_EQ(fcntl(9, F_GETFD), -1) << "descriptor 9 free for the program's standard output";
    dup2(output, 9);
    close(output);
    StartThrough("exec \"$0\" >&9 9>&-");
    close(9);
    return *run;
  }

  // Waits until the program waits for a reader of the named pipe it opens: blocked in the
  // open, or, where the break may come as a key, between looks at the keys; the terminal is
  // read meanwhile.
  bool WaitsForAReader() {
    pid_t pid = run->pid();
    auto waiting = [&] {
      return BlockedIn(pid, Blocking::FifoOpen) ||
             (BlockedIn(pid, Blocking::Poll) && !BlockedIn(pid, Blocking::PollForever));
    };
    return WaitUntil(waiting, 10, [&] { run->WaitFor([](const auto&) { return false; }, 0.001); });
  }

  // Opens the terminal the program runs in, from the test's side, as another process would.
  int OpenProgramsTerminal() {
    std::string name = TerminalOf(run->pid());
    return name.empty() ? -1 : open(name.c_str(), O_RDWR | O_NOCTTY);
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

// How the break is given: from outside, or by its key; on the program's controlling terminal,
// or on one that is not, which signals nothing, so that the program reads the key itself.
struct BreakWay {
  const char* name;
  bool byKey;
  bool controlling;
};
constexpr BreakWay kBreakWays[] = {{"kill -INT", false, true},
                                   {"Ctrl-\\", true, true},
                                   {"kill -INT, not the controlling terminal", false, false},
                                   {"Ctrl-\\, not the controlling terminal", true, false}};

class BreakTest : public RobustnessTest {
 protected:
  // Gives the break `way`'s way and expects its end: status 255 and "^C" on the screen.
  void BreakAndExpectItsEnd(const BreakWay& way) {
    if (way.byKey)
      run->Type("\x1c");
    else
      run->Signal(SIGINT);
    EXPECT_EQ(run->WaitForExit(), 255);
    EXPECT_NE(run->RowWith("^C"), 0) << Screen();
  }
};

TEST_F(BreakTest, TheBreakEndsAnOpenThatWaitsForAReader) {
  for (const BreakWay& way : kBreakWays) {
    SCOPED_TRACE(way.name);
    std::remove((dir + "/r.fifo").c_str());
    ASSERT_EQ(mkfifo((dir + "/r.fifo").c_str(), 0600), 0);
    Start({.standardOutputApart = true, .controllingTerminal = way.controlling});
    AnswerSavingPass("r.fifo");  // a named pipe nobody reads: the open waits
    ASSERT_TRUE(WaitsForAReader()) << Screen();
    BreakAndExpectItsEnd(way);
    EXPECT_EQ(run->standardOutput(), "") << "a break, not a run-time error";
    ExpectGivenBack(*run);
  }
}

TEST_F(RobustnessTest, AReportToANamedPipeReachesAReaderThatComesLater) {
  for (bool controlling : {true, false}) {
    SCOPED_TRACE(controlling ? "the controlling terminal" : "not the controlling terminal");
    const std::string fifo = dir + "/r.fifo";
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Start({.standardOutputApart = true, .controllingTerminal = controlling});
    AnswerSavingPass("r.fifo");
    ASSERT_TRUE(WaitsForAReader()) << Screen();
    int reader = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    // Each record opens the pipe again: the reader stays until the pass is over.
    fcntl(reader, F_SETFL, O_NONBLOCK);
    std::string received;
    ASSERT_TRUE(run->WaitFor([&](const auto&) {
      Drain(reader, received);
      return run->RowWith(kClosing) != 0;
    })) << Screen();
    Drain(reader, received);
    close(reader);
    EXPECT_EQ(received, Fixture("report-5-7.txt"));
    run->Type("\x1b");
    EXPECT_EQ(run->WaitForExit(), 0);
  }
}

TEST_F(BreakTest, TheBreakEndsAWriteToAStoppedTerminal) {
  for (const BreakWay& way : kBreakWays) {
    SCOPED_TRACE(way.name);
    Start({.controllingTerminal = way.controlling});
    ASSERT_TRUE(run->WaitForText(kFirstPrompt));
    int terminal = OpenProgramsTerminal();
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(tcflow(terminal, TCOOFF), 0);  // as XOFF does; the terminal keeps it
    close(terminal);  // else the terminal never closes after the program, and its end is not seen
    EXPECT_TRUE(TypeKeyWhoseEchoWaits("5")) << Screen();
    BreakAndExpectItsEnd(way);
    ExpectGivenBack(*run);
  }
}

// Keys typed while the terminal takes nothing fill neither the system's input queue nor the
// program's keys read ahead so far that the break behind them goes unheard: the wait for room
// goes on reading them, and drops those beyond its bound.
TEST_F(BreakTest, TheBreakKeyEndsAWriteToAStoppedTerminalWhateverWasTypedAhead) {
  for (const BreakWay& way : kBreakWays) {
    if (!way.byKey) continue;
    for (size_t typedAhead : {4200, 12000}) {
      SCOPED_TRACE(std::string(way.name) + ", keys typed ahead: " + std::to_string(typedAhead));
      Start({.controllingTerminal = way.controlling});
      ASSERT_TRUE(run->WaitForText(kFirstPrompt));
      int terminal = OpenProgramsTerminal();
      ASSERT_GE(terminal, 0);
      ASSERT_EQ(tcflow(terminal, TCOOFF), 0);
      close(terminal);
      ASSERT_TRUE(TypeKeyWhoseEchoWaits("5")) << Screen();
      run->Type(std::string(typedAhead, '1'));
      BreakAndExpectItsEnd(way);
      ExpectGivenBack(*run);
    }
  }
}

// Where the break comes as a key, a wait for room reads the keys typed meanwhile: they are the
// console's still, once the terminal takes output again.
TEST_F(RobustnessTest, KeysTypedWhileOutputIsStoppedAreKeptWhereTheBreakIsAKey) {
  Start({.controllingTerminal = false});
  ASSERT_TRUE(run->WaitForText(kFirstPrompt));
  int terminal = OpenProgramsTerminal();
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(tcflow(terminal, TCOOFF), 0);
  ASSERT_TRUE(TypeKeyWhoseEchoWaits("5")) << Screen();
  pid_t pid = run->pid();
  std::string readBefore = ProcField(pid, "io", 1);
  run->Type(" 7\r");
  EXPECT_TRUE(WaitUntil(
      [&] { return ProcField(pid, "io", 1) != readBefore && BlockedIn(pid, Blocking::Poll); }, 10))
      << "read while the echo waits";
  ASSERT_EQ(tcflow(terminal, TCOON), 0);
  close(terminal);
  ASSERT_TRUE(run->WaitForText(kSecondPrompt)) << Screen();
  EXPECT_EQ(run->terminal().Row(2), "5 7");
  run->Type("\x1c");
  EXPECT_EQ(run->WaitForExit(), 255);
  ExpectGivenBack(*run);
}

// --- Standard streams that are closed, gone or shared

TEST_F(RobustnessTest, AReportToAStandardOutputWhoseReaderHasGoneIsARuntimeError) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  close(out[0]);
  StartWithOutput(out[1]);
  AnswerSavingPass("");  // an empty name: the report goes to standard output
  EXPECT_EQ(run->WaitForExit(), 109) << Screen();
  ExpectGivenBack(*run);
}

TEST(GoneOutput, AConsoleWithoutItsOutputEndsAsAHangUp) {
  for (PipedOutput how : {PipedOutput::ReaderGone, PipedOutput::Closed}) {
    PipedResult ended = RunPiped(DOPKOD_PROGRAM, "5 7\n-5 -7\n2\n\x1b", how, "/tmp", 20);
    EXPECT_EQ(ended.status, 128 + SIGHUP)
        << (how == PipedOutput::Closed ? "closed" : "reader gone");
  }
}

// A standard output that takes no more without having gone (a full device, a file at the size
// limit) is no gone reader: the screen's write fails as a report's does on a full disk, and the
// run-time error's message, which standard output cannot take, goes to standard error. An
// output that gives out late in the pass is found out at the closing prompt's wait, and the
// program still stops with the error, not with the normal end.
TEST(FullOutput, AConsoleWhoseOutputTakesNoMoreStopsWithTheDiskFullError) {
  struct Case {
    const char* name;
    const char*
        output;  // the file that standard output is, where a relative one is in the run's folder
    const char* limit;  // the file size limit, in blocks of 512 bytes (ulimit -f)
    const char* keys;
  };
  const Case cases[] = {
      {"a full device, at the first wait", "/dev/full", "unlimited", "5 7\n-5 -7\n1\nr.txt\n"},
      {"a file at the size limit, at the closing prompt", "screen.txt", "1", "5 7\n-5 -7\n2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    int in[2];
    int errors[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(errors, O_CLOEXEC), 0);
    // The keys are in the pipe before the program starts, so that no write meets a closed end.
    const std::string keys = c.keys;
    ASSERT_EQ(write(in[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    close(in[1]);
    const std::string path = c.output[0] == '/' ? c.output : folder / c.output;
    int output = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(output, 0);
    Command limited{"/bin/sh",
                    {"-c", "ulimit -f \"$1\" && exec \"$0\"", DOPKOD_PROGRAM, c.limit},
                    folder.path(),
                    {}};
    pid_t pid = Spawn(limited, {in[0], output, errors[1]});
    close(in[0]);
    close(output);
    close(errors[1]);
    fcntl(errors[0], F_SETFL, O_NONBLOCK);
    std::string message;
    int status = -1;
    bool ended = WaitUntil([&] { return (status = EndedStatus(pid)) >= 0; }, 10,
                           [&] {
                             Drain(errors[0], message);
                             PauseBriefly();
                           });
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    Drain(errors[0], message);
    close(errors[0]);
    EXPECT_EQ(status, 101);
    EXPECT_EQ(message.rfind("Runtime error 101 at ", 0), 0u) << message;
    EXPECT_EQ(message.size(), std::strlen("Runtime error 101 at 0000:0000.\r\n")) << message;
    EXPECT_FALSE(std::filesystem::exists(folder / "r.txt")) << "no report after the stop";
  }
}

TEST_F(RobustnessTest, AClosedStandardInputIsAnEndedInput) {
  StartThrough("exec \"$0\" <&-");
  EXPECT_EQ(run->WaitForExit(), 100) << Screen();
  EXPECT_NE(run->RowWith("Runtime error 100 at "), 0) << Screen();
  ExpectGivenBack(*run);
}

TEST_F(RobustnessTest, AClosedStandardOutputTakesNoneOfTheProgramsOwnFiles) {
  StartThrough("exec \"$0\" >&-");
  AnswerSavingPass("");  // the report to a standard output that is not there
  EXPECT_EQ(run->WaitForExit(), 6) << Screen();
  EXPECT_EQ(run->RowWith("1-ая"), 0) << "nothing of the report on the terminal\n" << Screen();
  ExpectGivenBack(*run);
}

TEST(SharedOutput, ANonBlockingStandardOutputLosesNothing) {
  constexpr int kPasses = 20;
  std::string keys;
  for (int i = 0; i < kPasses; ++i) keys += "5 7\n-5 -7\n2\n\r";
  PipedResult ended =
      RunPiped(DOPKOD_PROGRAM, keys + "\x1b", PipedOutput::ReadWhenFull, "/tmp", 20);
  EXPECT_EQ(ended.status, 100) << "the last pass asks for numbers that never come";
  EXPECT_EQ(Count(ended.output, kFiveAndSeven), static_cast<size_t>(kPasses));
  EXPECT_EQ(Count(ended.output, kFirstPrompt), static_cast<size_t>(kPasses + 1));
}

// What comes while a report waits for room on standard output; none of it changes the report.
struct WhileWaiting {
  const char* name;
  std::vector<int> signals;  // sent one after the other, each taken before the next
};
const WhileWaiting kWhileWaiting[] = {
    {"nothing", {}}, {"a resize", {SIGWINCH}}, {"a stop and a continue", {SIGSTOP, SIGCONT}}};

TEST_F(RobustnessTest, AReportToANonBlockingStandardOutputWaitsForRoomWhateverComesMeanwhile) {
  for (const WhileWaiting& meanwhile : kWhileWaiting) {
    SCOPED_TRACE(meanwhile.name);
    int out[2];
    ASSERT_EQ(pipe2(out, O_NONBLOCK), 0);
    fcntl(out[1], F_SETPIPE_SZ, 4096);
    std::string before;
    while (write(out[1], "x", 1) == 1) before += 'x';  // full before the program starts
    StartWithOutput(out[1]);
    AnswerSavingPass("");  // the report to standard output, which has no room
    ASSERT_TRUE(run->WaitForText("Число    7")) << Screen();
    EXPECT_TRUE(run->WaitForSystemCall(Blocking::Poll)) << "waiting for room";
    pid_t pid = run->pid();
    for (int sig : meanwhile.signals) {
      std::string readsBefore = ProcField(pid, "io", 5);  // its read calls so far
      run->Signal(sig);
      if (sig == SIGSTOP) {
        ASSERT_TRUE(WaitUntil([&] { return ProcField(pid, "stat", 2) == "T"; }, 10));
        continue;
      }
      // Woken (it takes the wake-up from its pipe), then waiting for room again.
      EXPECT_TRUE(WaitUntil(
          [&] { return ProcField(pid, "io", 5) != readsBefore && BlockedIn(pid, Blocking::Poll); },
          10));
    }
    // Once room is made the program writes on, perhaps while this is still reading: what
    // arrives is the filling, then the records, whole and in order.
    std::string received;
    Drain(out[0], received);
    ASSERT_TRUE(run->WaitForText(kClosing)) << Screen();
    run->Type("\x1b");
    EXPECT_EQ(run->WaitForExit(), 0);
    Drain(out[0], received);
    EXPECT_EQ(received, before + Fixture("report-5-7.txt"));
    close(out[0]);
  }
}

// --- Signals from outside

TEST_F(RobustnessTest, ContinuedAfterAStopItTakesTheTerminalOverAndRedraws) {
  Start();
  ASSERT_TRUE(run->WaitForText(kFirstPrompt));
  pid_t pid = run->pid();
  ASSERT_GT(pid, 0);
  run->Signal(SIGSTOP);
  ASSERT_TRUE(WaitUntil([&] { return ProcField(pid, "stat", 2) == "T"; }, 10)) << "stopped";
  // Meanwhile the shell has the terminal: its line mode, and its prompt on the screen.
  int terminal = OpenProgramsTerminal();
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(tcsetattr(terminal, TCSANOW, &run->modesAtStart), 0);
  ASSERT_EQ(write(terminal, "\r\nshell$ ", 9), 9);
  close(terminal);  // else the terminal never closes after the program, and its end is not seen
  ASSERT_TRUE(run->WaitForText("shell$"));
  run->Signal(SIGCONT);
  EXPECT_TRUE(run->WaitFor([&](const auto&) {
    termios modes = run->Modes();
    return (modes.c_lflag & (ECHO | ICANON)) == 0 && run->RowWith("shell$") == 0;
  })) << "raw modes again and the screen redrawn\n"
      << Screen();
  EXPECT_EQ(run->terminal().Row(1), kFirstPrompt);
  Answer(kFirstPrompt, "5 7");
  ASSERT_TRUE(run->WaitForText(kSecondPrompt)) << Screen();
  EXPECT_EQ(run->terminal().Row(2), "5 7") << "echoed once";
  run->Type("\x1c");
  EXPECT_EQ(run->WaitForExit(), 255);
  ExpectGivenBack(*run);
}

// An ending signal that comes while the program takes the terminal over, just after its modes
// have changed (the fault library holds the program there until a signal comes): at the start,
// after a stop that the system drops (the program leads a session of its own, so its process
// group has no shell to continue it), and when a shell's job control continues it.
TEST_F(RobustnessTest, AnEndingSignalWhileTakingTheTerminalOverGivesItBack) {
  struct Case {
    const char* name;
    bool underAShell;   // run as a job of a shell that continues it (fg) once it stops
    bool stopped;       // stopped by the suspend signal once the first prompt shows
    int rawModeChange;  // the one the program is held after
  } cases[] = {{"at the start", false, false, 1},
               {"after a dropped stop", false, true, 2},
               {"continued by the shell", true, true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> environment = {
        std::string(DOPKOD_PRELOAD "=") + DOPKOD_FAULT_INJECT,
        "DOPKOD_HOLD_RAW_MODES_AT=" + std::to_string(c.rawModeChange),
        "ASAN_OPTIONS=verify_asan_link_order=0"};
    if (c.underAShell) {
      std::string settings;
      for (const std::string& setting : environment) settings += setting + " ";
      StartThrough("set -m; " + settings + "\"$0\"; fg");
    } else {
      Start({.environment = environment});
    }
    if (c.stopped) {
      ASSERT_TRUE(run->WaitForText(kFirstPrompt)) << Screen();
    }
    // The program itself, the shell's one child where a shell runs it.
    pid_t pid = run->pid();
    if (c.underAShell)
      pid = std::stoi(ProcField(pid, ("task/" + std::to_string(pid) + "/children").c_str()));
    if (c.stopped) {
      // Once it waits for keys: a stop inside a write of the prompt would hold the program with
      // the ending signals held back for that write, where no SIGTERM could reach it.
      ASSERT_TRUE(WaitUntil([&] { return BlockedIn(pid, Blocking::PollForever); }, 10,
                            [&] { run->WaitFor([](const auto&) { return false; }, 0.001); }))
          << "waiting for keys";
      kill(pid, SIGTSTP);
    }
    ASSERT_TRUE(WaitUntil([&] { return BlockedIn(pid, Blocking::SignalWait); }, 10,
                          [&] { run->WaitFor([](const auto&) { return false; }, 0.001); }))
        << "held, the modes raw";
    kill(pid, SIGTERM);
    EXPECT_EQ(run->WaitForExit(), 128 + SIGTERM);
    ExpectGivenBack(*run);
  }
}

// A signal the program was started with ignored (as nohup starts it) stays ignored: the program
// reads on, and the next ending signal still gives the terminal back.
TEST_F(RobustnessTest, SignalsIgnoredAtTheStartStayIgnored) {
  std::vector<int> ignored{SIGHUP, SIGUSR1};
  // The emulator maps the real-time signals onto its own, so one ignored is tried natively only.
  if (!DOPKOD_UNDER_EMULATION) ignored.push_back(SIGRTMIN);
  std::string trap = "trap ''";
  for (int sig : ignored) trap += " " + std::to_string(sig);
  StartThrough(trap + "; exec \"$0\"");
  ASSERT_TRUE(run->WaitForText(kFirstPrompt)) << Screen();
  for (int sig : ignored) run->Signal(sig);
  Answer(kFirstPrompt, "5 7");
  ASSERT_TRUE(run->WaitForText(kSecondPrompt)) << "still running\n" << Screen();
  run->Signal(SIGTERM);
  EXPECT_EQ(run->WaitForExit(), 128 + SIGTERM);
  ExpectGivenBack(*run);
}

TEST_F(RobustnessTest, EverySignalThatEndsTheProgramGivesTheTerminalBack) {
  std::vector<int> signals{SIGSTKFLT, SIGPWR, SIGIO, SIGRTMIN, SIGRTMIN + 5};
  // The emulator keeps one real-time signal for itself, and the last cannot reach the program.
  if (!DOPKOD_UNDER_EMULATION) signals.push_back(SIGRTMAX);
  for (int sig : signals) {
    SCOPED_TRACE("signal " + std::to_string(sig));
    Start();
    ASSERT_TRUE(run->WaitForText(kFirstPrompt));
    run->Signal(sig);
    EXPECT_EQ(run->WaitForExit(), 128 + sig);
    ExpectGivenBack(*run);
  }
}

// --- Where the report goes

TEST(ReportPaths, ADanglingLinkGivesTheCodeOfWhereItLeads) {
  ScratchFolder scratch;
  const std::string& dir = scratch.path();
  ASSERT_EQ(symlink("missing/report.txt", (dir + "/into-missing").c_str()), 0);
  ASSERT_EQ(symlink("into-missing", (dir + "/chain").c_str()), 0);
  for (const char* name : {"into-missing", "chain"}) {
    auto result = RunPiped(DOPKOD_PROGRAM, std::string("5 7\n-5 -7\n1\n") + name + "\n", dir);
    EXPECT_EQ(result.status, 3) << name;
    EXPECT_NE(result.output.find("Runtime error 003 at "), std::string::npos) << name;
  }
}

TEST_F(RobustnessTest, WithoutAControllingTerminalRecordsStillShowReadably) {
  StartInASessionOfItsOwn();
  Pass("5 7", "-5 -7", "1", "");
  EXPECT_NE(run->RowWith("1-ая суммa:5+7="), 0) << Screen();
  run->Type("\x1b");
  EXPECT_EQ(run->WaitForExit(), 0);
  ExpectGivenBack(*run);
}

}  // namespace
