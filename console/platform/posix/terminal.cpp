// The console's device on a POSIX system: the terminal in raw mode, or the standard streams
// when input is a pipe or a file; the signals that end or wake the program.
//
// Modes while the program runs on a terminal: no echo, no line editing, no output
// processing, no flow control; the interrupt character is Ctrl-\ (the keyboard break),
// quit and suspend are off, so Ctrl-C and Ctrl-Z arrive as keys. A terminal that is not the
// controlling one would signal another session, so there no character signals at all, and
// Ctrl-\ is read as the break key. Autowrap is off where the terminal can switch it, since
// the screen model decides every wrap. A terminal that cannot place its cursor gets plain
// text with its own output processing, and reads each typed line with its own line
// discipline, echo and erase as the user set them. A terminal screen with keys from a pipe
// only stops echoing. What the terminal can do comes from the terminal database (terminfo.h).
// All is given back at every way out.
//
// The terminal is written through a description of the program's own, non-blocking, so that
// every wait for room is a poll that the break and the signals reach. Once a break or an
// ending signal has come, a terminal that does not read has what it holds dropped (where the
// system can, as Linux does for a pseudo-terminal) and is waited on for about a second at
// most: what does not fit by then is given up, the restore first of all, so that a terminal
// that reads again later gets its colours and autowrap back; its modes go back at once.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "console/model/keys.h"
#include "console/model/screen.h"
#include "console/platform/device.h"
#include "console/platform/posix/descriptors.h"
#include "console/platform/posix/terminfo.h"

namespace console {

namespace {

constexpr cc_t kBreakCharacter = kBreakKey;
// How long the way out waits for a terminal that does not read.
constexpr long long kGiveUpMs = 1000;

// Everything the signal handlers touch: plain values set before any handler is installed.
struct PosixTerminal {
  int inputFd = STDIN_FILENO;
  int outputFd = STDOUT_FILENO;
  int modesFd = STDIN_FILENO;  // the terminal whose modes the program changes
  // The status flags of a terminal description shared with other processes, which is
  // non-blocking only while the program holds it; -1 when the description is the program's.
  int sharedFlags = -1;
  int wakeRead = -1;  // the self-pipe that wakes a wait on a signal
  int wakeWrite = -1;
  bool drawn = false;
  bool rawMode = false;     // termios changed, `saved` to be put back
  bool breakIsKey = false;  // no signal characters: Ctrl-\ comes in as a byte
  bool editsLines = false;  // the terminal's own line discipline may read typed lines
  int shownAhead = 0;       // of the keys waiting, those the terminal echoed as they came
  termios saved{};
  termios raw{};
  termios line{};                              // the modes while the terminal edits a line
  volatile sig_atomic_t lineEditing = 0;       // the terminal edits the line being typed
  volatile sig_atomic_t active = 0;            // taken over and not yet given back
  volatile sig_atomic_t givingBack = 0;        // being given back, not yet done
  volatile sig_atomic_t givenBackForGood = 0;  // on the way out: never taken over again
  volatile sig_atomic_t breakPending = 0;
  volatile sig_atomic_t resizePending = 0;
  volatile sig_atomic_t freshLineOwed = 0;    // the terminal's cursor is not in column 1
  volatile sig_atomic_t autowrapOffOwed = 0;  // taken over: autowrap goes off before the screen
  volatile sig_atomic_t interrupted = 0;      // a break or an ending signal: waits are short
  volatile sig_atomic_t outputLetGo = 0;      // the way out has flushed the terminal's output
  std::atomic<long long> giveUpAt{0};         // when the way out stops waiting for room; 0: not yet
  sigset_t endingSignals{};                   // the signals that end the process through OnFatal
  bool inputEnded = false;
  const OutputCapabilities* can = &kEcma48Terminal;
};

PosixTerminal t;
static_assert(std::atomic<long long>::is_always_lock_free, "read and written by signal handlers");

long long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

void DrainWakePipe() {
  char scratch[64];
  while (read(t.wakeRead, scratch, sizeof scratch) > 0) {
  }
}

// A break or an ending signal found the terminal without room: output stopped by XOFF is
// let go and what the terminal holds is dropped, where the terminal allows, so that the way
// out gets through. Once.
void LetOutputGo(int fd) {
  if (t.outputLetGo != 0 || isatty(fd) == 0) return;
  t.outputLetGo = 1;
  tcflush(fd, TCOFLUSH);
  tcflow(fd, TCOON);
}

// When the way out stops waiting for room: a moment after the first write that had a limit.
long long GiveUpTime() {
  long long at = t.giveUpAt.load();
  if (at != 0) return at;
  at = NowMs() + kGiveUpMs;
  t.giveUpAt.store(at);
  return at;
}

// Whether the way out has given up waiting for the terminal: the screen's bytes are dropped
// from then on, and only the restore is still offered.
bool GaveUp() {
  long long at = t.giveUpAt.load();
  return at != 0 && NowMs() >= at;
}

// How long a write may still wait for room, in milliseconds: until `limitAt` when one is
// given, else with no end (-1) until a break or an ending signal has come, then until the
// way out's time is up.
int WaitLimitMs(long long limitAt) {
  if (limitAt == 0 && t.interrupted == 0) return -1;
  if (limitAt == 0) limitAt = GiveUpTime();
  long long left = limitAt - NowMs();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits up to `limitMs` for room on `fd`; false when none came.
bool RoomWithin(int fd, int limitMs) {
  if (WaitForRoom(fd, -1, 0) == Room::Made) return true;
  if (t.interrupted != 0) LetOutputGo(fd);
  for (;;) {
    Room room = WaitForRoom(fd, t.wakeRead, limitMs);
    if (room != Room::Interrupted) return room == Room::Made;
    DrainWakePipe();
  }
}

// What a write came to: the bytes that went out, and whether the descriptor refused them.
struct Sent {
  size_t count;
  bool failed;
};

// Async-signal-safe: writes the bytes, waiting for room as long as WaitLimitMs allows, even
// on a descriptor that someone else made non-blocking; gives up on the rest after that. A
// write with a limit asks for room before it writes, so that it never blocks, not even on a
// pipe that blocks.
Sent SendWaiting(int fd, const char* bytes, size_t count, long long limitAt = 0) {
  Sent sent{0, false};
  while (sent.count < count) {
    int limitMs = WaitLimitMs(limitAt);
    if (limitMs >= 0 && !RoomWithin(fd, limitMs)) break;
    ssize_t n = write(fd, bytes + sent.count, count - sent.count);
    if (n > 0) {
      sent.count += static_cast<size_t>(n);
      continue;
    }
    // A blocking pipe or file that the break cut short gives up the rest.
    if (n < 0 && errno == EINTR) {
      if (t.interrupted != 0) break;
      continue;
    }
    if (n == 0 || errno != EAGAIN) {
      sent.failed = true;
      break;
    }
    if (limitMs < 0 && WaitForRoom(fd, t.wakeRead, -1) == Room::Interrupted) DrainWakePipe();
  }
  return sent;
}

// Appends `text` to the restore's bytes.
size_t Append(char* bytes, size_t size, const char* text) {
  size_t n = strlen(text);
  memcpy(bytes + size, text, n);
  return size + n;
}

// The bytes that give the terminal back, put together once for each giving back, so that an
// ending signal that comes while they are being written writes the same again.
char restore[64];
volatile sig_atomic_t restoreSize = 0;

// Async-signal-safe: in one write, the colours, autowrap and a fresh line when owed (each
// only where the program changed it), waiting for room as SendWaiting does with `limitAt`;
// then the saved modes. An ending signal that comes meanwhile does it all again, within the
// way out's moment.
void GiveBack(long long limitAt) {
  int savedErrno = errno;
  if (t.active != 0) {
    size_t size = 0;
    if (t.drawn) {
      size = Append(restore, size, t.can->attributesOff);
      size = Append(restore, size, t.can->autowrapOn);
    }
    if (t.freshLineOwed != 0) size = Append(restore, size, t.drawn ? "\r\n" : "\n");
    restoreSize = static_cast<sig_atomic_t>(size);
    t.givingBack = 1;
    t.active = 0;
    t.freshLineOwed = 0;
  } else if (t.givingBack == 0) {
    return;
  }
  SendWaiting(t.outputFd, restore, static_cast<size_t>(restoreSize), limitAt);
  if (t.rawMode) tcsetattr(t.modesFd, TCSANOW, &t.saved);
  if (t.sharedFlags >= 0) fcntl(t.outputFd, F_SETFL, t.sharedFlags);
  t.givingBack = 0;
  errno = savedErrno;
}

// The way out of the process: from here on no continue takes the terminal over again.
void GiveBackForGood() {
  t.givenBackForGood = 1;
  GiveBack(0);
}

// Async-signal-safe: the program's modes again; autowrap goes off before the next screen
// bytes, written where a wait for room is safe.
void TakeOver() {
  if (t.sharedFlags >= 0) fcntl(t.outputFd, F_SETFL, t.sharedFlags | O_NONBLOCK);
  if (t.rawMode) tcsetattr(t.modesFd, TCSANOW, t.lineEditing != 0 ? &t.line : &t.raw);
  if (t.drawn) t.autowrapOffOwed = 1;
  t.active = 1;
}

// Lets `sig` take its default course now, from inside its own handler.
void RaiseWithDefault(int sig) {
  signal(sig, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
}

void Wake() {
  int savedErrno = errno;
  char b = 1;
  if (t.wakeWrite >= 0) (void)!write(t.wakeWrite, &b, 1);
  errno = savedErrno;
}

void OnBreak(int) {
  t.breakPending = 1;
  t.interrupted = 1;
  Wake();
}

void OnResize(int) {
  t.resizePending = 1;
  Wake();
}

// A signal that ends the process: give the terminal back, then let it take its course.
void OnFatal(int sig) {
  t.interrupted = 1;
  GiveBackForGood();
  RaiseWithDefault(sig);
}

// The terminal's output or the standard output has gone away: end as a hang-up does.
void EndAsHangUp() {
  OnFatal(SIGHUP);
}

// Whether the program's process group owns its terminal: always, without one, and on a
// terminal that is not the controlling one, where there is no job control.
bool InForeground() {
  pid_t owner = t.rawMode || t.drawn ? tcgetpgrp(t.outputFd) : -1;
  return owner == -1 || owner == getpgrp();
}

// Continued, whatever stopped it (SIGSTOP cannot be caught, and the shell has had the
// terminal meanwhile): take it over again, unless the way out has begun or the program now
// runs in the background, and redraw all of the screen.
void OnContinue(int) {
  if (t.givenBackForGood != 0) return;
  int savedErrno = errno;
  if (InForeground()) TakeOver();
  errno = savedErrno;
  OnResize(0);
}

// Stopped from outside (the suspend key, or a background read or write): the shell gets
// its terminal back until the program continues. In the background the shell has it already.
void OnStop(int sig) {
  int savedErrno = errno;
  if (t.givenBackForGood == 0 && InForeground()) GiveBack(NowMs() + kGiveUpMs);
  errno = savedErrno;
  struct sigaction mine {};
  sigaction(sig, nullptr, &mine);
  RaiseWithDefault(sig);
  sigaction(sig, &mine, nullptr);
  // A stop the system dropped (an orphaned process group) brings no continue.
  OnContinue(SIGCONT);
}

// The signals whose default action is other than ending the process.
bool EndsProcessByDefault(int sig) {
  for (int other : {SIGCHLD, SIGCONT, SIGURG, SIGWINCH, SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU})
    if (sig == other) return false;
  return true;
}

// What each signal the program takes did before, to be put back on the way out.
struct sigaction previousActions[NSIG];
bool taken[NSIG];

// `flags` without SA_RESTART lets the signal cut short a call that blocks.
void Handle(int sig, void (*handler)(int), int flags, const sigset_t& mask) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  action.sa_mask = mask;
  taken[sig] = sigaction(sig, &action, &previousActions[sig]) == 0;
}

// After the terminal is given back on the way out: the signals do what they did before, all
// but SIGPIPE, since a run-time error's message may still go to a pipe whose reader has gone.
void PutBackSignals() {
  for (int sig = 1; sig < NSIG; ++sig)
    if (taken[sig] && sig != SIGPIPE) sigaction(sig, &previousActions[sig], nullptr);
}

void InstallSignals() {
  sigset_t none;
  sigemptyset(&none);
  // Stop and continue never run inside each other.
  sigset_t stopAndContinue = none;
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT}) sigaddset(&stopAndContinue, sig);
  // The break interrupts a file operation that blocks.
  Handle(SIGINT, OnBreak, 0, none);
  Handle(SIGWINCH, OnResize, SA_RESTART, none);
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) Handle(sig, OnStop, SA_RESTART, stopAndContinue);
  Handle(SIGCONT, OnContinue, SA_RESTART, stopAndContinue);
  // A pipe without a reader and a file too large are the write's errors, not kills.
  Handle(SIGPIPE, SIG_IGN, 0, none);
  Handle(SIGXFSZ, SIG_IGN, 0, none);
  // Every other signal that would end the process gives the terminal back first, one at a
  // time; one that the process was started with ignored (nohup) stays ignored.
  sigemptyset(&t.endingSignals);
  for (int sig = 1; sig <= SIGRTMAX; ++sig) {
    struct sigaction current {};
    if (sig == SIGINT || sig == SIGPIPE || sig == SIGXFSZ || sig == SIGKILL) continue;
    if (!EndsProcessByDefault(sig) || sigaction(sig, nullptr, &current) != 0) continue;
    if (current.sa_handler == SIG_IGN) continue;
    sigaddset(&t.endingSignals, sig);
  }
  for (int sig = 1; sig <= SIGRTMAX; ++sig)
    if (sigismember(&t.endingSignals, sig) == 1) Handle(sig, OnFatal, 0, t.endingSignals);
}

void OpenWakePipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  t.wakeRead = AboveStandardStreams(fds[0]);
  t.wakeWrite = AboveStandardStreams(fds[1]);
}

termios RawModes(const termios& saved, bool signalCharacters) {
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN | ISIG);
  if (signalCharacters) raw.c_lflag |= ISIG;
  raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  raw.c_cc[VINTR] = kBreakCharacter;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

// The terminal's own line discipline as the user set it (echo, erase, kill, flow control),
// with the program's break and eight-bit bytes; no end-of-file character, since on the
// terminal the input ends only when the terminal does. Without signal characters the break
// key ends the line, so that it is read at once.
termios LineModes(const termios& saved, const termios& raw) {
  termios line = saved;
  line.c_iflag &= ~static_cast<tcflag_t>(ISTRIP);
  line.c_lflag = (line.c_lflag & ~static_cast<tcflag_t>(ISIG)) | ICANON | (raw.c_lflag & ISIG);
  line.c_cflag = raw.c_cflag;
  for (int c : {VINTR, VQUIT, VSUSP}) line.c_cc[c] = raw.c_cc[c];
  line.c_cc[VEOF] = _POSIX_VDISABLE;
  if ((raw.c_lflag & ISIG) == 0) line.c_cc[VEOL] = kBreakCharacter;
  return line;
}

void ScreenSize(int fd, int& columns, int& rows) {
  winsize size{};
  columns = kDefaultColumns;
  rows = kDefaultRows;
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    columns = size.ws_col;
    rows = size.ws_row;
  }
}

// Whether the bytes hold the break key, where it comes as a key; the keys before it are gone
// with it, as they are where the terminal signals it.
bool BreakKeyTyped(const uint8_t* bytes, ssize_t count) {
  return t.breakIsKey && count > 0 && HoldsBreakKey(bytes, static_cast<int>(count));
}

// The bytes typed and not yet read.
int KeysWaiting() {
  int waiting = 0;
  return ioctl(t.inputFd, FIONREAD, &waiting) == 0 ? waiting : 0;
}

struct PosixDevice final : Device {
  int ReadInput(uint8_t* buffer, int capacity, int timeoutMs) override {
    if (t.inputEnded) return kEndOfInput;
    pollfd fds[2] = {{t.inputFd, POLLIN, 0}, {t.wakeRead, POLLIN, 0}};
    int ready = poll(fds, t.wakeRead >= 0 ? 2 : 1, timeoutMs);
    if (ready < 0) return kInterrupted;
    if (ready == 0) return kTimedOut;
    if (fds[1].revents != 0) {
      DrainWakePipe();
      return kInterrupted;
    }
    ssize_t n = read(t.inputFd, buffer, static_cast<size_t>(capacity));
    if (n > 0) t.shownAhead = n < t.shownAhead ? t.shownAhead - static_cast<int>(n) : 0;
    if (BreakKeyTyped(buffer, n)) {
      OnBreak(0);
      return kInterrupted;
    }
    if (n > 0) return static_cast<int>(n);
    if (n < 0 && errno == EINTR) return kInterrupted;
    if (n < 0 && errno == EAGAIN) return kTimedOut;
    // End of a pipe or file, or a terminal hung up.
    t.inputEnded = true;
    return kEndOfInput;
  }

  void WriteOutput(const uint8_t* bytes, int count) override {
    if (t.interrupted != 0 && GaveUp()) return;
    // Taking the terminal over owes it autowrap off, in a write of its own.
    if (t.autowrapOffOwed != 0) {
      t.autowrapOffOwed = 0;
      if (SendWaiting(t.outputFd, t.can->autowrapOff, strlen(t.can->autowrapOff)).failed)
        EndAsHangUp();
    }
    // A write cut short leaves the break pending, and the console takes it next.
    Sent sent =
        SendWaiting(t.outputFd, reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
    if (sent.failed) EndAsHangUp();
  }

  void DiscardInput() override {
    if (isatty(t.inputFd)) tcflush(t.inputFd, TCIFLUSH);
  }

  bool BreakSignalled() override {
    if (t.breakPending == 0) return false;
    t.breakPending = 0;
    return true;
  }

  bool ResizeSignalled(int& columns, int& rows) override {
    if (t.resizePending == 0) return false;
    t.resizePending = 0;
    ScreenSize(t.outputFd, columns, rows);
    return true;
  }

  void NoteCursorAtLineStart(bool atLineStart) override { t.freshLineOwed = atLineStart ? 0 : 1; }

  bool EditLinesOnTerminal(bool on) override {
    if (!t.editsLines) return false;
    // Keys typed while the terminal did not echo them: the console edits their line itself.
    if (on && KeysWaiting() > t.shownAhead) return false;
    t.lineEditing = on ? 1 : 0;
    if (t.active != 0) tcsetattr(t.modesFd, TCSANOW, on ? &t.line : &t.raw);
    // What is typed ahead now the terminal has shown.
    if (!on) t.shownAhead = KeysWaiting();
    return on;
  }

  void Release() override {
    GiveBackForGood();
    PutBackSignals();
  }
};

PosixDevice device;

// The terminal's character set, as the locale names it. Loading the locale (setlocale, then
// nl_langinfo) costs about 230 microseconds, an eighth of the program's whole start-up, so
// the two answers that need no locale data are taken from the name itself: the C and POSIX
// locales (ASCII, shown as UTF-8) and a name that spells out its UTF-8 codeset.
const char* LocaleCodeset() {
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    name = getenv(variable);
    if (name != nullptr && name[0] != '\0') break;
  }
  if (name == nullptr || name[0] == '\0' || strcmp(name, "C") == 0 || strcmp(name, "POSIX") == 0)
    return "UTF-8";
  const char* dot = strchr(name, '.');
  if (dot != nullptr && (strncasecmp(dot, ".UTF-8", 6) == 0 || strncasecmp(dot, ".utf8", 5) == 0))
    return "UTF-8";
  setlocale(LC_CTYPE, "");
  return nl_langinfo(CODESET);
}

// A description of the terminal on `fd` that is the program's alone, so that making it
// non-blocking changes nothing for the processes that share `fd`; -1 when none opens.
int OpenOwnDescription(int fd, int flags) {
  char name[256];
  if (ttyname_r(fd, name, sizeof name) != 0) return -1;
  return AboveStandardStreams(open(name, flags | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
}

// Writes the screen to the terminal on `fd` through a description of the program's own, or
// through `fd` itself, non-blocking while the program holds it, where none can be had.
void OutputTo(int fd) {
  int own = OpenOwnDescription(fd, O_WRONLY);
  t.outputFd = own >= 0 ? own : fd;
  if (own < 0) t.sharedFlags = fcntl(fd, F_GETFL);
}

}  // namespace

TerminalFacts OpenTerminal() {
  const char* codeset = LocaleCodeset();
  OpenWakePipe();
  int columns = kDefaultColumns;
  int rows = kDefaultRows;
  if (isatty(STDIN_FILENO)) {
    // The console is the controlling terminal itself, whatever the standard streams are, or
    // standard input's terminal where there is none. Keys are read without blocking: the
    // break flushes what the terminal holds, so keys that poll announced may be gone by the
    // time they are read.
    int own = AboveStandardStreams(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    t.breakIsKey = own < 0;
    if (own < 0) own = OpenOwnDescription(STDIN_FILENO, O_RDWR);
    if (own >= 0) {
      t.inputFd = t.outputFd = own;
    } else {
      OutputTo(STDOUT_FILENO);
    }
    t.drawn = true;
    t.modesFd = t.inputFd;
    t.rawMode = tcgetattr(t.inputFd, &t.saved) == 0;
    t.raw = RawModes(t.saved, !t.breakIsKey);
    NoteConsoleTerminal(t.outputFd);
  } else {
    t.drawn = isatty(STDOUT_FILENO) != 0;
    // Keys from elsewhere: the screen's terminal keeps its line mode but echoes nothing, so
    // that its interrupt character shows only as the break's own "^C".
    if (t.drawn) {
      OutputTo(STDOUT_FILENO);
      NoteConsoleTerminal(t.outputFd);
    }
    if (t.drawn && tcgetattr(t.outputFd, &t.saved) == 0) {
      t.modesFd = t.outputFd;
      t.rawMode = true;
      t.raw = t.saved;
      t.raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL);
    }
  }
  if (t.drawn) {
    ScreenSize(t.outputFd, columns, rows);
    if (const OutputCapabilities* known = ReadTerminalDatabase(t.outputFd)) t.can = known;
  }
  // A terminal that cannot place its cursor gets the screen as plain text, a pipe's style,
  // with the terminal's own output processing; a line typed there is the terminal's to edit
  // and echo, a key the program's to read raw.
  if (t.drawn && !t.can->cursorAddress) {
    t.drawn = false;
    t.raw.c_oflag = t.saved.c_oflag;
    t.editsLines = t.rawMode && t.modesFd == t.inputFd;
    t.line = LineModes(t.saved, t.raw);
  }
  InstallSignals();
  std::atexit(GiveBackForGood);
  TakeOver();
  // Keys typed before the start were echoed by the terminal's line mode of then.
  if (t.editsLines) t.shownAhead = KeysWaiting();
  return {&device, t.drawn ? OutputStyle::Drawn : OutputStyle::Plain, columns, rows, codeset,
          t.can};
}

}  // namespace console
