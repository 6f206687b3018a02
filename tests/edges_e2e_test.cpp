// The program at the terminal's edges: a terminal that stops reading, one that cannot draw
// and edits typed lines itself, one that is not the controlling terminal, and a report sent
// to the console's own terminal by a name of its own.
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "dialogue_fixture.h"

namespace {

using namespace testing_support;

// Fills the output of the terminal that `run` reads with 'x', as another writer would while
// nobody reads it, until not one more byte fits and none will: the reading side's own buffer
// is full as well. The program has written all it had first, and waits for keys, as
// `waitingForKeys` tells (by default, the process started).
bool FillTerminal(const PtyRun& run, const std::function<bool()>& waitingForKeys = {}) {
  auto waiting = waitingForKeys ? waitingForKeys : [&] { return run.WaitingForKeys(); };
  if (!WaitUntil(waiting, 10)) return false;
  int terminal = open(TerminalOf(run.pid()).c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
  if (terminal < 0) return false;
  auto full = [&] {
    const std::string chunk(4096, 'x');
    while (write(terminal, chunk.data(), chunk.size()) > 0) {
    }
    while (write(terminal, "x", 1) == 1) {
    }
    return run.Unread() >= 4095;
  };
  bool filled = WaitUntil(full, 10) && full();
  close(terminal);  // else the terminal stays open after the program, and its end is not seen
  return filled;
}

class EdgesTest : public DialogueTest {
 protected:
  // Starts the program where the system cannot drop what a terminal holds, and fills its
  // terminal once it shows the first prompt.
  void StartOnAFullTerminalWhoseOutputCannotBeDropped() {
    Start(
        {.environment = {std::string(DOPKOD_PRELOAD "=") + DOPKOD_FAULT_INJECT,
                         "DOPKOD_KEEP_QUEUED_OUTPUT=1", "ASAN_OPTIONS=verify_asan_link_order=0"}});
    ASSERT_TRUE(run->WaitForText(kFirstPrompt));
    ASSERT_TRUE(FillTerminal(*run));
  }
};

// --- A terminal that stops reading

struct Ending {
  const char* name;
  std::vector<int> signals;   // sent one after the other
  std::vector<int> statuses;  // the one it ends with, or any of them where the signals race
  // What the terminal gets after its filling, once what it held is dropped and it reads
  // again; any that holds the restore where the signals race.
  const char* after;
};

const Ending kEndings[] = {
    {"the break", {SIGINT}, {255}, "5^C\r\n\x1b[0m\x1b[?7h"},
    // The echo under way is finished, and the restore owes a line end after it.
    {"SIGTERM", {SIGTERM}, {128 + SIGTERM}, "5\x1b[0m\x1b[?7h\r\n"},
    {"SIGHUP", {SIGHUP}, {128 + SIGHUP}, "5\x1b[0m\x1b[?7h\r\n"},
    // The break's way out may be over before SIGTERM comes.
    {"the break, then SIGTERM", {SIGINT, SIGTERM}, {128 + SIGTERM, 255}, nullptr},
};

TEST_F(EdgesTest, ATerminalThatStopsReadingHoldsNoEndAndGetsItsRestoreWhenItReadsAgain) {
  for (const Ending& ending : kEndings) {
    SCOPED_TRACE(ending.name);
    Start();
    ASSERT_TRUE(run->WaitForText(kFirstPrompt));
    pid_t pid = run->pid();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(FillTerminal(*run));
    // From here on nothing is read until the program has ended.
    ASSERT_TRUE(TypeKeyWhoseEchoWaits("5")) << "the key is read, and its echo waits for room";
    for (int sig : ending.signals) run->Signal(sig);
    EXPECT_TRUE(WaitUntil([&] { return ProcField(pid, "stat", 2) == "Z"; }, 2))
        << "ended within 2 s, with the terminal still not reading";
    // Reading again: what the terminal kept of the filling, then what the program wrote last.
    int status = run->WaitForExit();
    EXPECT_NE(std::find(ending.statuses.begin(), ending.statuses.end(), status),
              ending.statuses.end())
        << "status " << status;
    const std::string& out = run->output();
    std::string after = out.substr(out.find_last_of('x') + 1);
    if (ending.after != nullptr)
      EXPECT_EQ(after, ending.after);
    else
      EXPECT_NE(after.find("\x1b[0m\x1b[?7h"), std::string::npos) << testing::PrintToString(after);
    ExpectGivenBack(*run);
  }
}

// Waits until the program `pid` has ended, with its terminal still not read, running
// `meanwhile` between two looks; false when it had not ended after a few seconds.
bool EndsUnread(pid_t pid, const std::function<void()>& meanwhile = PauseBriefly) {
  return WaitUntil([&] { return ProcField(pid, "stat", 2) == "Z"; }, 3, meanwhile);
}

// Resizes the terminal that `run` does not read until the program has written to it once
// more (and been refused: the terminal is full) and waits for room again.
bool ResizeUntilTheRedrawWaits(PtyRun& run) {
  pid_t pid = run.pid();
  std::string writesBefore = ProcField(pid, "io", 7);  // its write calls so far
  int rows = run.terminal().rows();
  for (int columns : {100, 90, 80}) run.ResizeUnread(rows, columns);
  return WaitUntil(
      [&] { return ProcField(pid, "io", 7) != writesBefore && BlockedIn(pid, Blocking::Poll); },
      10);
}

TEST_F(EdgesTest, OneBreakAfterResizesFilledATerminalThatDoesNotReadEndsIt) {
  struct Case {
    const char* name;
    DialogueOptions options;
  } cases[] = {{"80 by 25", {}},
               // Each redraw paints every cell: far more than the terminal holds.
               {"320 by 120 without background erase",
                {.rows = 120, .columns = 320, .environment = {"TERM=tmux"}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.options);
    ASSERT_TRUE(run->WaitForText(kFirstPrompt));
    ASSERT_TRUE(FillTerminal(*run));
    ASSERT_TRUE(ResizeUntilTheRedrawWaits(*run)) << "the redraw waits for room";
    run->Signal(SIGINT);  // once
    EXPECT_TRUE(EndsUnread(run->pid())) << "the break was taken, with the terminal not reading";
    EXPECT_EQ(run->WaitForExit(), 255);
    ExpectGivenBack(*run);
  }
}

// A redraw far larger than the terminal holds, waiting for room when an ending signal comes:
// the way out lets the terminal's output go, the redraw fills it again and is given up, and
// what it holds is dropped once more, so that the restore comes last and whole.
TEST_F(EdgesTest, ARedrawLargerThanAStalledTerminalHoldsIsGivenUpForTheRestore) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(sig));
    // Each redraw of the pass's screen paints every cell: far more than the terminal holds.
    Start({.rows = 120, .columns = 320, .environment = {"TERM=tmux"}});
    Pass("5 7", "-5 -7", "2");
    ASSERT_TRUE(run->WaitForText(kClosing));
    ASSERT_TRUE(FillTerminal(*run));
    ASSERT_TRUE(ResizeUntilTheRedrawWaits(*run));
    run->Signal(sig);
    EXPECT_TRUE(EndsUnread(run->pid()));
    EXPECT_EQ(run->WaitForExit(), 128 + sig);
    const std::string& out = run->output();
    EXPECT_EQ(out.substr(out.find_last_of('x') + 1), "\x1b[0m\r\n");
    ExpectGivenBack(*run);
  }
}

// The time limit in milliseconds of the poll that process `pid` sits blocked in, or -1 where it
// sits in none or the system does not tell. A poll's limit is its third argument; a ppoll's (as
// the C library of arm64 and the emulator make it) is a time that the third points to. The
// call's number is the kernel's own, also for a program the emulator runs.
long PollTimeLimitMs(pid_t pid) {
  if (!BlockedIn(pid, Blocking::Poll)) return -1;
  std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  std::string first, second, third;
  if (!(call >> number >> first >> second >> third)) return -1;
  unsigned long argument = std::stoul(third, nullptr, 16);
  constexpr long kPoll = 7, kPpoll = 271, kArm64Ppoll = 73;
  if (number == kPoll) return static_cast<int>(argument);
  if ((number != kPpoll && number != kArm64Ppoll) || argument == 0) return -1;
  timespec limit{};
  int memory = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
  bool read = memory >= 0 && pread(memory, &limit, sizeof limit, static_cast<off_t>(argument)) ==
                                 static_cast<ssize_t>(sizeof limit);
  if (memory >= 0) close(memory);
  return read ? limit.tv_sec * 1000 + limit.tv_nsec / 1000000 : -1;
}

// A terminal whose output was stopped (as Scroll Lock stops it) while a redraw larger than it
// has room for waits, where the system cannot drop what it holds: the way out releases the
// stop, the redraw fills the terminal until its share of the second is up and is given up,
// and the restore has the rest of the second: a terminal that reads again then gets it.
TEST_F(EdgesTest, TheRestoreKeepsTheEndOfTheWayOutsSecondForItself) {
  Start({.rows = 120,
         .columns = 320,
         .environment = {std::string(DOPKOD_PRELOAD "=") + DOPKOD_FAULT_INJECT,
                         "DOPKOD_KEEP_QUEUED_OUTPUT=1", "ASAN_OPTIONS=verify_asan_link_order=0",
                         "TERM=tmux"}});
  Pass("5 7", "-5 -7", "2");
  ASSERT_TRUE(run->WaitForText(kClosing));
  pid_t pid = run->pid();
  ASSERT_TRUE(WaitUntil([&] { return run->WaitingForKeys(); }, 10));
  // Half full, as another writer would leave it, then stopped: the stop released, the redraw
  // fills what is left.
  int terminal = open(TerminalOf(pid).c_str(), O_WRONLY | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  const std::string half(6000, 'x');
  ASSERT_EQ(write(terminal, half.data(), half.size()), static_cast<ssize_t>(half.size()));
  ASSERT_EQ(tcflow(terminal, TCOOFF), 0);
  close(terminal);  // else the terminal stays open after the program, and its end is not seen
  ASSERT_TRUE(ResizeUntilTheRedrawWaits(*run));
  run->Signal(SIGTERM);
  // The screen's bytes wait until a quarter of a second before the end; the restore's wait
  // that follows has that quarter.
  auto ended = [&] { return ProcField(pid, "stat", 2) == "Z"; };
  auto waitingForTheRestore = [&] {
    long limit = PollTimeLimitMs(pid);
    return limit >= 0 && limit <= 400;
  };
  ASSERT_TRUE(WaitUntil([&] { return waitingForTheRestore() || ended(); }, 10));
  ASSERT_FALSE(ended()) << "ended with no wait for room for the restore";
  EXPECT_EQ(run->WaitForExit(), 128 + SIGTERM);
  EXPECT_TRUE(run->output().ends_with("\x1b[0m\r\n"))
      << testing::PrintToString(run->output().substr(run->output().size() - 40));
  ExpectGivenBack(*run);
}

// Where the system cannot drop what a terminal holds, the way out still ends within about a
// second of its first signal, however many signals come after it.
TEST_F(EdgesTest, ATerminalWhoseOutputCannotBeDroppedEndsWithinASecondWhileResizesKeepComing) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig == SIGINT ? "the break" : "SIGTERM");
    ASSERT_NO_FATAL_FAILURE(StartOnAFullTerminalWhoseOutputCannotBeDropped());
    ASSERT_TRUE(ResizeUntilTheRedrawWaits(*run));
    run->Signal(sig);
    int columns = 80;
    EXPECT_TRUE(EndsUnread(run->pid(), [&] {
      run->ResizeUnread(25, columns = columns == 80 ? 81 : 80);
      PauseBriefly();
    })) << "ended within about a second, the resizes still coming";
    EXPECT_EQ(run->WaitForExit(), sig == SIGINT ? 255 : 128 + sig);
    EXPECT_TRUE(SameModes(run->Modes(), run->modesAtStart)) << "the modes go back at once";
  }
}

// A terminal that takes nothing even once let go, and reads again before the way out's second
// is up: the first thing it gets is the restore, on a line of its own.
TEST_F(EdgesTest, AStalledTerminalThatReadsAgainGetsTheRestoreFirstAndALineEnd) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig == SIGINT ? "the break" : "SIGTERM");
    ASSERT_NO_FATAL_FAILURE(StartOnAFullTerminalWhoseOutputCannotBeDropped());
    pid_t pid = run->pid();
    ASSERT_TRUE(TypeKeyWhoseEchoWaits("5")) << "the echo waits for room, mid-row";
    run->Signal(sig);
    // The echo's wait has no end; the way out's wait for room for its restore has one.
    ASSERT_TRUE(WaitUntil(
        [&] { return BlockedIn(pid, Blocking::Poll) && !BlockedIn(pid, Blocking::PollForever); },
        10));
    EXPECT_EQ(run->WaitForExit(), sig == SIGINT ? 255 : 128 + sig);
    const std::string& out = run->output();
    EXPECT_EQ(out.substr(out.find_last_of('x') + 1), "\x1b[0m\x1b[?7h\r\n");
    ExpectGivenBack(*run);
  }
}

// A terminal that stalls in the middle of a character (its output stopped after the first
// byte of a Cyrillic letter) and starts again before the way out's second is up: the letter
// is finished before the restore, which the terminal's decoder would else take into it.
TEST_F(EdgesTest, AStalledTerminalGetsTheCharacterItWasCutInFinishedBeforeTheRestore) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig == SIGINT ? "the break" : "SIGTERM");
    Start({.environment = {std::string(DOPKOD_PRELOAD "=") + DOPKOD_FAULT_INJECT,
                           "DOPKOD_KEEP_QUEUED_OUTPUT=1", "DOPKOD_STALL_WRITE_WITH=отрицательных",
                           "ASAN_OPTIONS=verify_asan_link_order=0"}});
    Answer(kFirstPrompt, "5 7");
    const std::string cut = "\xd0";  // the first byte of "о" (U+043E), whose second is \xbe
    ASSERT_TRUE(run->WaitFor([&](const auto&) { return run->output().ends_with(cut); }))
        << Screen();
    pid_t pid = run->pid();
    ASSERT_TRUE(WaitUntil([&] { return BlockedIn(pid, Blocking::PollForever); }, 10));
    size_t at = run->output().size();
    run->Signal(sig);
    // The way out waits for room for its restore, with an end; the terminal starts again.
    ASSERT_TRUE(WaitUntil(
        [&] { return BlockedIn(pid, Blocking::Poll) && !BlockedIn(pid, Blocking::PollForever); },
        10));
    int terminal = open(TerminalOf(pid).c_str(), O_WRONLY | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(tcflow(terminal, TCOON), 0);
    close(terminal);  // else the terminal stays open after the program, and its end is not seen
    EXPECT_EQ(run->WaitForExit(), sig == SIGINT ? 255 : 128 + sig);
    EXPECT_EQ(run->output().substr(at), "\xbe\x1b[0m\x1b[?7h\r\n");
    ExpectGivenBack(*run);
  }
}

// A terminal whose user stopped its output with XOFF (Ctrl-S) gets its restore when it shows
// output again, for an ending signal that came meanwhile.
TEST_F(EdgesTest, AnEndingSignalUnderXoffGivesTheRestoreOnceTheTerminalReads) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(sig));
    RunOptions options;
    options.directory = dir;
    options.standardInputFromPipe = true;  // the terminal keeps its flow control
    options.standardInputStaysOpen = true;
    PtyRun piped(DOPKOD_PROGRAM, options);
    ASSERT_TRUE(piped.WaitForText(kFirstPrompt));
    // All of the prompt written first: a write that the stop cuts short is finished on the
    // way out, with a line end after it.
    ASSERT_TRUE(WaitUntil([&] { return piped.WaitingForKeys(); }, 10));
    piped.Type("\x13");  // XOFF
    ASSERT_TRUE(WaitUntil([&] { return !piped.TakesOutput(); }, 10)) << "output stopped";
    piped.Signal(sig);
    EXPECT_EQ(piped.WaitForExit(), 128 + sig);
    EXPECT_TRUE(piped.output().ends_with("\x1b[0m\x1b[?7h"))
        << testing::PrintToString(piped.output().substr(piped.output().size() - 20));
    EXPECT_EQ(WhatIsNotGivenBack(piped), "");
  }
}

// --- As the first process of a PID namespace

// How `unshare` makes a PID namespace here: as root, or as root of a user namespace of its
// own; empty where neither can be had.
std::string NamespaceOptions() {
  for (const char* options : {"--pid --fork --mount-proc", "--user --map-root-user --pid --fork"})
    if (std::system(("unshare " + std::string(options) + " true 2>/dev/null").c_str()) == 0)
      return options;
  return "";
}

// The only child of process `parent`, or 0 while it has none.
pid_t ChildOf(pid_t parent) {
  std::string id = std::to_string(parent);
  std::string children = ReadWholeFile("/proc/" + id + "/task/" + id + "/children");
  return static_cast<pid_t>(std::atoi(children.c_str()));
}

// Whether process `pid` is the first process of its PID namespace: its number there is 1.
bool FirstOfItsNamespace(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("NSpid:")) return line.ends_with("\t1");
  return false;
}

class FirstProcessTest : public EdgesTest {
 protected:
  // Starts the program as the first process of a PID namespace of its own, as a container
  // started without an init does, with every signal at its default, and waits until it
  // waits for keys at the first prompt. The starter ignores the hang-up, so that it outlives
  // the program and ends with its status; should it end first, it takes the program along.
  void StartAsFirstProcess() {
    static const std::string options = NamespaceOptions();
    if (options.empty()) GTEST_SKIP() << "no PID namespace can be made here";
    StartThrough("trap '' HUP; exec unshare " + options +
                 " --kill-child env --default-signal \"$0\"");
    ASSERT_TRUE(run->WaitForText(kFirstPrompt)) << Screen();
    program = ChildOf(run->pid());
    ASSERT_GT(program, 0);
    ASSERT_TRUE(FirstOfItsNamespace(program));
    ASSERT_TRUE(WaitUntil([&] { return WaitingForKeys(); }, 10));
  }

  bool WaitingForKeys() const { return BlockedIn(program, Blocking::PollForever); }

  // The program ended with `status`, all of its terminal given back where the terminal is still
  // there, and nothing of it left.
  void ExpectEndedWith(int status, bool terminalThere = true) {
    EXPECT_EQ(run->WaitForExit(), status) << Screen();
    if (terminalThere) ExpectGivenBack(*run);
    EXPECT_NE(kill(program, 0), 0) << "the program is still there";
  }

  pid_t program = 0;
};

TEST_F(FirstProcessTest, EveryWayOutEndsTheProgram) {
  struct Case {
    const char* name;
    std::function<void()> end;
    int status;
    bool terminalThere = true;
  } cases[] = {
      {"SIGTERM", [this] { kill(program, SIGTERM); }, 128 + SIGTERM},
      {"SIGHUP", [this] { kill(program, SIGHUP); }, 128 + SIGHUP},
      {"SIGQUIT", [this] { kill(program, SIGQUIT); }, 128 + SIGQUIT},
      // Nothing more comes from a terminal that has gone: no read of nothing for ever.
      {"the terminal closed", [this] { run->HangUp(); }, 128 + SIGHUP, false},
      {"the break signal", [this] { kill(program, SIGINT); }, 255},
      {"the break key", [this] { run->Type("\x1c"); }, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(StartAsFirstProcess());
    if (IsSkipped()) return;
    c.end();
    ExpectEndedWith(c.status, c.terminalThere);
  }
}

TEST_F(FirstProcessTest, AnEndingSignalOnAStalledTerminalEndsTheProgram) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(sig));
    ASSERT_NO_FATAL_FAILURE(StartAsFirstProcess());
    if (IsSkipped()) return;
    ASSERT_TRUE(FillTerminal(*run, [&] { return WaitingForKeys(); }));
    kill(program, sig);
    EXPECT_TRUE(WaitUntil([&] { return kill(program, 0) != 0; }, 3))
        << "ended within about a second, with the terminal still not reading";
    ExpectEndedWith(128 + sig);
  }
}

// --- A terminal that cannot draw: its own line discipline reads the lines

struct LineDiscipline {
  const char* name;
  const char* term;
  const char* stty;    // how the user set the terminal up
  char erase;          // the key that erases there
  bool echo;           // whether the terminal echoes
  const char* echoed;  // what the terminal shows of "5x", the erase and " 7"
};

const LineDiscipline kLineDisciplines[] = {
    {"as it was set up", "dumb", "true", '\x7f', true, "5x\b \b 7"},
    {"an entry that is not ECMA-48", "vt52", "true", '\x7f', true, "5x\b \b 7"},
    {"Ctrl-H to erase", "dumb", "stty erase '^H'", '\b', true, "5x\b \b 7"},
    {"echo off in the front end", "dumb", "stty -echo", '\x7f', false, ""},
};

TEST_F(EdgesTest, WhereNothingCanBeDrawnTheTerminalEchoesAndErasesTypedLines) {
  for (const LineDiscipline& c : kLineDisciplines) {
    SCOPED_TRACE(c.name);
    StartThrough(std::string(c.stty) + "; TERM=" + c.term + " exec \"$0\"");
    ASSERT_TRUE(run->WaitForText(kFirstPrompt));
    // Keys typed before the line is asked for are the program's to show: these come after.
    ASSERT_TRUE(run->WaitFor([&](const auto&) { return (run->Modes().c_lflag & ICANON) != 0; }));
    run->Type("5x");
    if (c.echo) {
      ASSERT_TRUE(run->WaitForText("5x")) << "shown as typed, before Enter\n" << Screen();
    }
    run->Type(std::string(1, c.erase) + " 7\r");
    // The line the program read is 5 7: the erase was the terminal's.
    ASSERT_TRUE(run->WaitForText(kSecondPrompt)) << Screen();
    EXPECT_NE(run->output().find(c.echoed), std::string::npos);
    EXPECT_EQ(run->terminal().Row(2), c.echo ? "5 7" : kSecondPrompt)
        << "the line is shown once, by the terminal";
    EXPECT_EQ(run->RowWith(kSecondPrompt), c.echo ? 3 : 2) << Screen();
    run->Type("-5\x1c");  // the program's break, in the middle of a line
    EXPECT_EQ(run->WaitForExit(), 255);
    EXPECT_EQ(run->output().find('\x1b'), std::string::npos);
    // Given back as the user set it.
    termios modes = run->Modes();
    EXPECT_EQ(modes.c_lflag & (ICANON | ISIG | ECHO), ICANON | ISIG | (c.echo ? ECHO : 0u));
    EXPECT_EQ(modes.c_cc[VERASE], c.erase);
    EXPECT_EQ(modes.c_cc[VINTR], run->modesAtStart.c_cc[VINTR]);
    EXPECT_EQ(modes.c_cc[VEOF], run->modesAtStart.c_cc[VEOF]);
  }
}

TEST_F(EdgesTest, WhereNothingCanBeDrawnLinesTypedAheadShowOnceAndTheLastKeyIsRaw) {
  Start({.environment = {"TERM=dumb"}});
  ASSERT_TRUE(run->WaitForText(kFirstPrompt));
  ASSERT_TRUE(run->WaitFor([&](const auto&) { return (run->Modes().c_lflag & ICANON) != 0; }));
  run->Type("5 7\r-5 -7\r2\r");  // the terminal shows all three as they come
  ASSERT_TRUE(run->WaitForText(kClosing)) << Screen();
  const std::string rows[] = {kFirstPrompt,          "5 7",        "-5 -7", "2", kSecondPrompt,
                              PromptRow("complete"), kSaveQuestion};
  for (int r = 1; r <= 7; ++r) EXPECT_EQ(run->terminal().Row(r), rows[r - 1]) << Screen();
  run->Type("q");  // one key, taken without echo and without Enter
  EXPECT_EQ(run->WaitForExit(), 0);
  EXPECT_TRUE(run->output().ends_with("Esc\r\n"));
  ExpectGivenBack(*run);
}

TEST_F(EdgesTest, WhereTheTerminalEditsTheLineIgnoredKeysShowNothingAndTheBreakOnlyItsMark) {
  Start({.environment = {"TERM=dumb"}});
  ASSERT_TRUE(run->WaitForText(kFirstPrompt));
  ASSERT_TRUE(run->WaitFor([&](const auto&) { return (run->Modes().c_lflag & ICANON) != 0; }));
  run->Type("5\x03\x1a 7");  // Ctrl-C and Ctrl-Z, which the line ignores
  ASSERT_TRUE(run->WaitForText("5 7")) << Screen();
  run->Type("\x1c");  // the break, in the middle of the line
  EXPECT_EQ(run->WaitForExit(), 255);
  const std::string& out = run->output();
  EXPECT_EQ(out.find('^'), out.rfind("^C")) << "only the break's own mark\n"
                                            << testing::PrintToString(out);
  EXPECT_EQ(run->terminal().Row(2), "5 7^C") << Screen();
}

TEST_F(EdgesTest, WhereTheTerminalEditsTheLineANulTypedRightAfterEnterIsAKey) {
  Start({.environment = {"TERM=dumb"}});
  ASSERT_TRUE(run->WaitForText(kFirstPrompt));
  ASSERT_TRUE(run->WaitFor([&](const auto&) { return (run->Modes().c_lflag & ICANON) != 0; }));
  run->Type(std::string("5 7\r\0", 5));  // the NUL waits while the line is read
  Answer(kSecondPrompt, "-5 -7");
  EXPECT_TRUE(run->WaitForText(kSaveQuestion)) << "the input has not ended\n" << Screen();
  run->Type("\x1c");
  EXPECT_EQ(run->WaitForExit(), 255);
}

// --- A terminal that is not the controlling one

// A terminal that goes away is a hang-up, also where it signals none: it is not the
// program's controlling terminal.
TEST_F(EdgesTest, ATerminalThatIsNotTheControllingOneGoingAwayIsAHangUp) {
  struct Case {
    const char* name;
    const char* term;
    bool toTheClosingPrompt;
  } cases[] = {{"at the first prompt", "xterm", false},
               {"at the closing prompt", "xterm", true},
               {"where the terminal edits the line", "dumb", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start({.environment = {std::string("TERM=") + c.term}, .controllingTerminal = false});
    if (c.toTheClosingPrompt) Pass("5 7", "-5 -7", "2");
    ASSERT_TRUE(run->WaitForText(c.toTheClosingPrompt ? kClosing : kFirstPrompt)) << Screen();
    ASSERT_TRUE(WaitUntil([&] { return run->WaitingForKeys(); }, 10));
    run->HangUp();
    EXPECT_EQ(run->WaitForExit(), 128 + SIGHUP);
  }
}

TEST_F(EdgesTest, OnATerminalThatIsNotTheControllingOneTheBreakKeyIsReadAsAKey) {
  for (const char* term : {"xterm", "dumb"}) {
    SCOPED_TRACE(term);
    StartInASessionOfItsOwn({std::string("TERM=") + term});
    ASSERT_TRUE(run->WaitForText(kFirstPrompt));
    EXPECT_EQ(run->Modes().c_lflag & ISIG, 0u) << "no character signals the terminal's session";
    run->Type("5\x1c");
    EXPECT_EQ(run->WaitForExit(), 255) << Screen();
    EXPECT_NE(run->RowWith("^C"), 0) << Screen();
    ExpectGivenBack(*run);
  }
}

// --- A report to the console's own terminal

TEST_F(EdgesTest, AReportToTheConsolesOwnTerminalByAnyNameGoesThroughTheConsole) {
  if (DOPKOD_UNDER_EMULATION)
    GTEST_SKIP() << "the emulator does not tell which terminal /dev/tty is (TIOCGDEV), so the "
                    "program cannot see that standard output is the console's own terminal";
  // What the screen shows from the typed name on, where the name is empty and the report
  // goes to standard output, which is the console's terminal.
  auto rowsFromTheName = [&] {
    std::string rows;
    for (int r = run->RowWith(PromptRow("warning2")) + 2; r <= 25; ++r)
      rows += run->terminal().Row(r) + "\n";
    return rows;
  };
  Start();
  Pass("5 7", "-5 -7", "1", "");
  std::string expected = rowsFromTheName();
  ASSERT_NE(expected.find("1-ая суммa:5+7="), std::string::npos) << expected;
  for (const char* name : {"/dev/tty", "/dev/stdout", "its own name"}) {
    SCOPED_TRACE(name);
    Start();
    ASSERT_TRUE(run->WaitForText(kFirstPrompt));
    std::string path = name[0] == '/' ? name : TerminalOf(run->pid());
    Pass("5 7", "-5 -7", "1", path);
    EXPECT_EQ(rowsFromTheName(), expected);
    run->Type("\x1b");
    EXPECT_EQ(run->WaitForExit(), 0);
  }
}

}  // namespace
