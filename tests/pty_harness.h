// Runs a program in a pseudo-terminal of its own and reads what it shows through a real
// terminal emulator. Every wait is for a condition, bounded by a deadline, never a sleep.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <vector>

#include "virtual_terminal.h"

namespace testing_support {

// Looks at `condition` until it holds; between two looks runs `between` (by default a pause of
// a millisecond). False when `seconds` passed first.
bool WaitUntil(const std::function<bool()>& condition, double seconds,
               const std::function<void()>& between = {});

// A pause of a millisecond between two looks at a condition; never a wait in itself.
void PauseBriefly();

// A program to start: its arguments, where it runs and its own settings.
struct Command {
  std::string program;
  std::vector<std::string> arguments;
  std::string directory;                 // empty: the test's own
  std::vector<std::string> environment;  // NAME=value; the locale, TERM and PATH when not named
};

// The descriptors a started program gets as its standard streams; kClosed leaves one closed.
inline constexpr int kClosed = -1;
struct StandardStreams {
  int input = kClosed;
  int output = kClosed;
  int errors = kClosed;
  int controllingTerminal = kClosed;  // a terminal to take as its own, or none
};

// Starts `command` in a session of its own with `streams` as its standard streams, SIGINT and
// SIGPIPE at their defaults, and LANG=C.UTF-8, TERM=xterm and PATH=/usr/bin:/bin unless the
// command names them. Every other descriptor open without close-on-exec reaches it too.
// Returns its process, or -1 when none could be started.
pid_t Spawn(const Command& command, const StandardStreams& streams);

// The kinds of blocking call that a test waits for the program to sit in.
enum class Blocking {
  Poll,         // a poll for room or keys, with a time limit or none
  PollForever,  // a poll with no time limit
  FifoOpen,     // an open of a named pipe that waits for the other end
  SignalWait,   // a wait for a signal (sigsuspend)
};

// The exit status of the started process `pid` once it has ended (128 plus the signal that
// ended it), taken without waiting; -1 while it runs.
int EndedStatus(pid_t pid);

// The program the end-to-end tests start: the one DOPKOD_E2E_PROGRAM names (the static file
// handed out, say), or else `built`, the build's own.
const char* ProgramUnderTest(const char* built);

// Whether a library preloaded into the program under test reaches it: not where
// DOPKOD_E2E_PROGRAM names another program, the static file that loads no library at all;
// the tests that preload one then start the build's own.
bool PreloadReachesProgram();

#ifdef DOPKOD_BUILT_PROGRAM
#define DOPKOD_PROGRAM ::testing_support::ProgramUnderTest(DOPKOD_BUILT_PROGRAM)
#endif

struct RunOptions {
  int rows = 25;
  int columns = 80;
  bool standardOutputToPipe = false;  // keep standard output apart from the terminal
  std::string directory;              // where it runs; empty: the test's own
  std::vector<std::string> arguments;
  std::vector<std::string> environment;  // NAME=value; the locale, TERM and PATH when not named
  bool standardInputFromPipe = false;    // keys from a pipe instead of the terminal
  std::string standardInput;             // what that pipe carries before it ends
  bool standardInputStaysOpen = false;   // the pipe ends only with the run
  bool controllingTerminal = true;       // the terminal is the program's controlling one
  std::string terminalCharset;           // the terminal's character set (iconv's name); UTF-8
};

class PtyRun {
 public:
  explicit PtyRun(const std::string& program, RunOptions options = {});
  ~PtyRun();
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  void Type(const std::string& bytes);
  // Reads output until `condition` holds; false when the deadline passed first.
  bool WaitFor(const std::function<bool(const VirtualTerminal&)>& condition, double seconds = 10);
  // Waits until `text` stands on some row of the screen.
  bool WaitForText(const std::string& text, double seconds = 10);
  // Waits for the program to end and takes the rest of its output: its exit status, or 128
  // plus the signal that ended it; -1 when it did not end in time.
  int WaitForExit(double seconds = 10);
  // True when the program waits for keys with nothing typed left to read, blocked with no
  // time limit.
  bool WaitingForKeys() const;
  // Waits until the program has ended (its status then taken, as WaitForExit does) or waits
  // for keys; false when neither came in time.
  bool EndedOrWaitingForKeys(double seconds = 20);
  // Waits until the program is blocked in a call of kind `call`, reading the terminal
  // meanwhile; false when it did not get there in time.
  bool WaitForSystemCall(Blocking call, double seconds = 10);
  // The exit status once taken, else -1.
  int status() const { return status_; }
  // The process started: the program itself, or what was started to run it.
  pid_t pid() const { return pid_; }
  void Signal(int sig);
  // Gives the terminal a new size, as a user dragging its window would: the program gets
  // SIGWINCH, and the emulator keeps what fits.
  void Resize(int rows, int columns);
  // Gives the terminal a new size without reading what it holds, as a terminal that has
  // stopped reading would; the emulator keeps its own size.
  void ResizeUnread(int rows, int columns);
  // Closes this side of the terminal, as a terminal window that is closed does: the program's
  // side has hung up.
  void HangUp();
  // The pseudo-terminal's modes as the program would find them now, or as it left them.
  termios Modes() const;
  // How many bytes sent to the terminal wait for this side to read them; -1 when it cannot
  // tell.
  int Unread() const;
  // Whether the program's side of the terminal takes output now: not while it is stopped
  // (XOFF) or full.
  bool TakesOutput() const;
  // The row that holds `text`, or 0.
  int RowWith(const std::string& text) const;

  const VirtualTerminal& terminal() const { return terminal_; }
  const std::string& output() const { return output_; }  // every byte sent to the terminal
  // How many reads on this side have brought the terminal's output so far: each wait reads as
  // soon as there is something, as a quick reader (a remote shell's server) does.
  int reads() const { return reads_; }
  const std::string& standardOutput() const { return stdout_; }  // when kept apart
  termios modesAtStart;

 private:
  void Pump(int timeoutMs);
  bool Ended();
  void DrainAfterExit();
  VirtualTerminal terminal_;
  std::vector<std::string> decoded_;  // each byte's character in UTF-8; empty for UTF-8 itself
  termios modesAtExit_{};
  std::string output_;
  std::string stdout_;
  int master_ = -1;
  int slave_ = -1;
  int stdoutPipe_ = -1;
  int stdinPipe_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  int reads_ = 0;
};

// True when two sets of terminal modes are the same in every flag and control character.
bool SameModes(const termios& a, const termios& b);

// Field `field` (from 0) of /proc/PID/FILE, split at blanks; empty when there is none.
std::string ProcField(pid_t pid, const char* file, int field = 0);

// The name of the terminal that process `pid` reads its keys from (its standard input), or an
// empty text.
std::string TerminalOf(pid_t pid);

// Whether process `pid` sits blocked in a call of kind `call`, told by the kernel function it
// waits in, not by a call's number, so that it holds on any architecture, and under an
// emulator that makes the program's calls itself. Where the system does not tell where a
// process waits, any wait counts.
bool BlockedIn(pid_t pid, Blocking call);

// What the program left changed on its terminal: the modes, autowrap (on again after the last
// time it went off) and the colours; empty when it gave everything back.
std::string WhatIsNotGivenBack(const PtyRun& run);

}  // namespace testing_support

namespace testing_support {

struct PipedResult {
  int status;
  std::string output;
};

// What a command run from pipes left: its exit status (-1 when it did not end in time), and
// what it wrote on standard output and on standard error, kept apart.
struct CommandResult {
  int status;
  std::string output;
  std::string errors;
};

// Runs `command` with no terminal, an input that has already ended, and its standard output
// and error each a pipe of its own, read until the command has closed both.
CommandResult RunCommand(const Command& command, double seconds = 10);

// Empties the non-blocking `fd` into `out`, as far as it holds anything now.
void Drain(int fd, std::string& out);

// What a piped run's standard output is.
enum class PipedOutput {
  Read,          // a pipe read as the program fills it, its standard errors with it
  ReaderGone,    // a pipe whose reading end is closed
  Closed,        // no descriptor 1 at all
  ReadWhenFull,  // a small pipe set non-blocking on the program's side too, read only while the
                 // program waits for room in it
};

// Runs `program` with standard input a pipe that carries `input` and then ends, and standard
// output as `output` says (standard errors to nowhere, but with Read). The run is over when the
// output ends (Read) or the program does; `output` is what was read of it. The input may find
// the program gone before it is all written: that ends nothing but the writing.
PipedResult RunPiped(const std::string& program, const std::string& input, PipedOutput output,
                     const std::string& directory = "", double seconds = 10);

// Runs `program` with standard input and output both pipes: `input` in, all of its output out.
inline PipedResult RunPiped(const std::string& program, const std::string& input,
                            const std::string& directory = "", double seconds = 10) {
  return RunPiped(program, input, PipedOutput::Read, directory, seconds);
}

}  // namespace testing_support
