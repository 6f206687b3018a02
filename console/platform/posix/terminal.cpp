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
// every wait for room is a poll that the break and the signals reach (descriptors.h). Once a
// break or an ending signal has come, the way out waits about a second at most, counted from
// the first of them. A terminal without room then has its output let go (a stop by XOFF
// released, what it holds dropped where the system can, as Linux does for a pseudo-terminal);
// where it has none even so, or the screen's bytes do not fit in their share of the second,
// it is stalled: the screen's bytes are given up, what it holds is dropped once more, and the
// restore goes first, with a line end, so that a terminal that reads again later gets its
// colours and autowrap back on a line of their own. Its modes go back at once.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "console/model/frame.h"
#include "console/model/keys.h"
#include "console/model/screen.h"
#include "console/platform/device.h"
#include "console/platform/posix/descriptors.h"
#include "console/platform/posix/encoding.h"
#include "console/platform/posix/terminfo.h"

namespace console {

namespace {

constexpr cc_t kBreakCharacter = kBreakKey;
// How long giving the terminal back for a stop waits for a terminal that does not read.
constexpr long long kStopGiveBackMs = 1000;
// The end of the way out's second that is kept for the restore: the screen's bytes may wait
// for room until then.
constexpr long long kRestoreShareMs = 250;

// Everything the signal handlers touch: plain values set before any handler is installed.
struct PosixTerminal {
  int inputFd = STDIN_FILENO;
  int outputFd = STDOUT_FILENO;
  int modesFd = STDIN_FILENO;  // the terminal whose modes the program changes
  // The status flags of a terminal description shared with other processes, which is
  // non-blocking only while the program holds it; -1 when the description is the program's.
  int sharedFlags = -1;
  bool drawn = false;
  bool inputIsTerminal = false;  // a read of nothing there is a hang-up, not an end of input
  bool readNothingLast = false;  // the last read from that terminal gave nothing
  bool rawMode = false;          // termios changed, `saved` to be put back
  bool breakIsKey = false;       // no signal characters: Ctrl-\ comes in as a byte
  bool editsLines = false;       // the terminal's own line discipline may read typed lines
  int shownAhead = 0;            // of the keys waiting, those the terminal echoed as they came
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
  volatile sig_atomic_t outputLetGo = 0;      // the way out has let the terminal's output go
  volatile sig_atomic_t stalled = 0;          // on the way out: no room, the restore goes first
  sigset_t endingSignals{};                   // the signals that end the process through OnFatal
  // Where the console holds the screen's bytes not yet written, and how far a write of them
  // has gone: a signal that ends the process meanwhile writes the rest. The console empties
  // the held frame before it hands its bytes to WriteOutput.
  const Frame* held = nullptr;
  volatile sig_atomic_t heldInFlight = 0;  // WriteOutput is writing bytes of the held frame
  volatile int heldCount = 0;              // the bytes that write was given
  volatile int heldSent = 0;               // of those, the ones that went out
  bool inputEnded = false;
  const OutputCapabilities* can = &kEcma48Terminal;
};

PosixTerminal t;

// Async-signal-safe: lets the terminal's output go, so that the way out gets through: a stop
// by XOFF is released and what the terminal holds is dropped, where the system allows. TCOON
// alone restarts only output that TCOOFF stopped, not an XOFF the terminal received; a stop
// and a start of the program's own restart both. The stop is released once; what the terminal
// holds is dropped each time.
void LetOutputGo(int fd) {
  if (isatty(fd) == 0) return;
  tcflush(fd, TCOFLUSH);
  if (t.outputLetGo != 0) return;
  t.outputLetGo = 1;
  tcflow(fd, TCOOFF);
  tcflow(fd, TCOON);
}

// Async-signal-safe: the terminal takes nothing more on the way out: what it holds is dropped
// (the screen's bytes that did not get through), and the restore goes first.
void NoteStall() {
  if (t.stalled != 0) return;
  t.stalled = 1;
  LetOutputGo(t.outputFd);
}

// Async-signal-safe: whether the way out finds the terminal stalled; one without room has
// its output let go first, and is stalled only when it has none even then.
bool Stalled() {
  if (t.stalled != 0 || HasRoom(t.outputFd)) return t.stalled != 0;
  LetOutputGo(t.outputFd);
  if (!HasRoom(t.outputFd)) NoteStall();
  return t.stalled != 0;
}

// Which bytes a write on the way out carries: the screen's give way to the restore.
enum class Share { Screen, Restore };

// Async-signal-safe (with nothing `ahead`): writes the bytes to the terminal, after the
// `ahead` ones in the same write, waiting for room with no end until a break or an ending
// signal has come, then as the way out allows: the screen's bytes until their share of its
// second is up, and not at all on a stalled terminal; the restore until its end. False when
// the terminal refused them: it has gone.
bool Send(const char* bytes, size_t count, Share share, volatile int* progress = nullptr,
          const char* ahead = nullptr, size_t aheadCount = 0) {
  size_t done = 0;
  if (!Interrupted()) {
    WriteOutcome outcome = WriteWaiting(t.outputFd, bytes, count, 0, progress, ahead, aheadCount);
    if (outcome.end != WriteEnd::Interrupted) return outcome.end != WriteEnd::Failed;
    // Whatever was ahead went out before any of the bytes did.
    if (outcome.count > 0) aheadCount = 0;
    done = outcome.count;
  }
  if (Stalled() && share == Share::Screen) return true;
  long long by = WayOutDeadline() - (share == Share::Screen ? kRestoreShareMs : 0);
  WriteOutcome outcome =
      WriteWaiting(t.outputFd, bytes + done, count - done, by, progress, ahead, aheadCount);
  if (outcome.end == WriteEnd::TimedOut && share == Share::Screen) NoteStall();
  return outcome.end != WriteEnd::Failed;
}

// Async-signal-safe: taking the terminal over owes it autowrap off, before the next screen
// bytes, in a write of its own; false when the terminal refused it.
bool SendOwedAutowrapOff() {
  if (t.autowrapOffOwed == 0) return true;
  t.autowrapOffOwed = 0;
  return Send(t.can->autowrapOff, strlen(t.can->autowrapOff), Share::Screen);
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

// Async-signal-safe: in one write, the colours, autowrap and a fresh line when owed or when
// the terminal is stalled, its cursor then anywhere (each only where the program changed it);
// then the saved modes. The write waits for room until `stopBy` when one is given (a stop),
// else as Send allows the restore. An ending signal that comes meanwhile does it all again,
// within the way out's moment.
void GiveBack(long long stopBy) {
  int savedErrno = errno;
  if (t.active != 0) {
    // Whether it is stalled is known before the restore is put together.
    bool stalled = stopBy == 0 && Interrupted() && Stalled();
    size_t size = 0;
    if (t.drawn) {
      size = Append(restore, size, t.can->attributesOff);
      size = Append(restore, size, t.can->autowrapOn);
    }
    if (t.freshLineOwed != 0 || stalled) size = Append(restore, size, t.drawn ? "\r\n" : "\n");
    restoreSize = static_cast<sig_atomic_t>(size);
    t.givingBack = 1;
    t.active = 0;
    t.freshLineOwed = 0;
  } else if (t.givingBack == 0) {
    return;
  }
  auto size = static_cast<size_t>(restoreSize);
  if (stopBy != 0)
    WriteWaiting(t.outputFd, restore, size, stopBy);
  else
    Send(restore, size, Share::Restore);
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

void OnBreak(int) {
  t.breakPending = 1;
  NoteInterruption();
}

// Only a drawn screen is redrawn; a plain one has nothing to follow.
void OnResize(int) {
  if (t.drawn) t.resizePending = 1;
  WakeUp();
}

// Async-signal-safe: on the way out by an ending signal, the console's screen bytes not yet
// written: the rest of a write of them that the signal cut short, or what is held.
void SendHeldOutput() {
  if (t.held == nullptr || t.active == 0) return;
  int from = t.heldInFlight != 0 ? t.heldSent : 0;
  int to = t.heldInFlight != 0 ? t.heldCount : t.held->size;
  const char* bytes = reinterpret_cast<const char*>(t.held->bytes);
  if (from >= to || !SendOwedAutowrapOff()) return;
  Send(bytes + from, static_cast<size_t>(to - from), Share::Screen);
  // The console noted the cursor as it stands before a write it handed over, not after it.
  if (t.heldInFlight != 0) t.freshLineOwed = 1;
}

// A signal that ends the process: the screen's held bytes and the terminal given back, then
// the signal takes its course.
void OnFatal(int sig) {
  NoteInterruption();
  SendHeldOutput();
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
  if (t.givenBackForGood == 0 && InForeground()) GiveBack(NowMs() + kStopGiveBackMs);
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
// terminal the input ends only when the terminal does. Control keys echo as themselves, not
// as pictures: the keys the line ignores (Ctrl-C, Ctrl-Z) then show nothing, and the break
// shows only the program's own "^C". Without signal characters the break key ends the line,
// so that it is read at once.
termios LineModes(const termios& saved, const termios& raw) {
  termios line = saved;
  line.c_iflag &= ~static_cast<tcflag_t>(ISTRIP);
  line.c_lflag =
      (line.c_lflag & ~static_cast<tcflag_t>(ISIG | ECHOCTL)) | ICANON | (raw.c_lflag & ISIG);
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

// Whether the terminal on `fd` has hung up: it has gone, and nothing will come from it.
bool HungUp(int fd) {
  pollfd one{fd, POLLIN, 0};
  return poll(&one, 1, 0) > 0 && (one.revents & POLLHUP) != 0;
}

// What a read from the input that gave `n` (0 or less, with errno) comes to.
int NothingRead(ssize_t n, uint8_t* buffer) {
  if (n < 0 && errno == EINTR) return kInterrupted;
  if (n < 0 && errno == EAGAIN) return kTimedOut;
  // A terminal that gives nothing has gone away, whether or not it is the controlling one
  // (which signals a hang-up as well): the program ends as a hang-up does. Only its line
  // discipline gives nothing without having gone, for a NUL left last in what was typed
  // ahead when it took over editing the line: that NUL is a key. It gives nothing once for
  // each such NUL, and then waits for more, never twice in a row.
  if (t.inputIsTerminal) {
    if (n < 0 || t.readNothingLast || HungUp(t.inputFd)) EndAsHangUp();
    t.readNothingLast = true;
    buffer[0] = 0;
    return 1;
  }
  // The end of a pipe or a file.
  t.inputEnded = true;
  return kEndOfInput;
}

struct PosixDevice final : Device {
  int ReadInput(uint8_t* buffer, int capacity, int timeoutMs) override {
    if (t.inputEnded) return kEndOfInput;
    // A signal whose wake-up an earlier wait took is still the console's to look at.
    if (t.breakPending != 0 || t.resizePending != 0) return kInterrupted;
    pollfd fds[2] = {{t.inputFd, POLLIN, 0}, {WakeUpDescriptor(), POLLIN, 0}};
    int ready = poll(fds, fds[1].fd >= 0 ? 2 : 1, timeoutMs);
    if (ready < 0) return kInterrupted;
    if (ready == 0) return kTimedOut;
    if (fds[1].revents != 0) {
      TakeWakeUps();
      return kInterrupted;
    }
    ssize_t n = read(t.inputFd, buffer, static_cast<size_t>(capacity));
    if (BreakKeyTyped(buffer, n)) {
      OnBreak(0);
      return kInterrupted;
    }
    if (n > 0) t.readNothingLast = false;
    int count = n > 0 ? static_cast<int>(n) : NothingRead(n, buffer);
    if (count > 0) t.shownAhead = count < t.shownAhead ? t.shownAhead - count : 0;
    return count;
  }

  void WriteOutput(const uint8_t* bytes, int count) override {
    // The held bytes are followed as they go, for an ending signal that comes meanwhile.
    bool held = t.held != nullptr && bytes == t.held->bytes;
    if (held) {
      t.heldCount = count;
      t.heldSent = 0;
      t.heldInFlight = 1;
    }
    // Taking the terminal over owes it autowrap off, which goes out in the same write.
    const char* ahead = t.autowrapOffOwed != 0 ? t.can->autowrapOff : nullptr;
    t.autowrapOffOwed = 0;
    bool sent =
        Send(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count), Share::Screen,
             held ? &t.heldSent : nullptr, ahead, ahead != nullptr ? strlen(ahead) : 0);
    if (held) t.heldInFlight = 0;
    // A write cut short by the break leaves it pending, and the console takes it next.
    if (!sent) EndAsHangUp();
  }

  void HoldOutputIn(const Frame& held) override { t.held = &held; }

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
    // The terminal's echo of what is typed may leave its cursor anywhere, until the console
    // notes where it stands again.
    if (on) t.freshLineOwed = 1;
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
  OpenWakeUp();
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
    t.inputIsTerminal = true;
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
  return {&device,
          t.drawn ? OutputStyle::Drawn : OutputStyle::Plain,
          columns,
          rows,
          codeset,
          t.can,
          t.outputFd == STDOUT_FILENO};
}

}  // namespace console
