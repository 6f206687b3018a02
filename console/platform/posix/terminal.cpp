// The console's device on a POSIX system: the controlling terminal in raw mode, or the
// standard streams when input is a pipe or a file; the signals that end or wake the program.
//
// Modes while the program runs on a terminal: no echo, no line editing, no output
// processing, no flow control; the interrupt character is Ctrl-\ (the keyboard break),
// quit and suspend are off, so Ctrl-C and Ctrl-Z arrive as keys. Autowrap is off where the
// terminal can switch it, since the screen model decides every wrap. A terminal that cannot
// place its cursor keeps its output processing; a terminal screen with keys from a pipe only
// stops echoing. What the terminal can do comes from the terminal database (terminfo.h).
// All is given back at every way out.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "console/model/screen.h"
#include "console/platform/device.h"
#include "console/platform/posix/descriptors.h"
#include "console/platform/posix/terminfo.h"

namespace console {

namespace {

constexpr cc_t kBreakCharacter = 0x1C;  // Ctrl-backslash

// Everything the signal handlers touch: plain values set before any handler is installed.
struct PosixTerminal {
  int inputFd = STDIN_FILENO;
  int outputFd = STDOUT_FILENO;
  int modesFd = STDIN_FILENO;  // the terminal whose modes the program changes
  int wakeRead = -1;           // the self-pipe that wakes a waiting read on a signal
  int wakeWrite = -1;
  bool drawn = false;
  bool rawMode = false;  // termios changed, `saved` to be put back
  termios saved{};
  termios raw{};
  volatile sig_atomic_t active = 0;            // taken over and not yet given back
  volatile sig_atomic_t givenBackForGood = 0;  // on the way out: never taken over again
  volatile sig_atomic_t breakPending = 0;
  volatile sig_atomic_t resizePending = 0;
  volatile sig_atomic_t freshLineOwed = 0;  // the terminal's cursor is not in column 1
  bool inputEnded = false;
  const OutputCapabilities* can = &kEcma48Terminal;
};

PosixTerminal t;

// A write to the terminal that blocks (output stopped, nobody reading) gives way to the
// break: what it still holds is dropped, and output is let go, so that "^C" and the giving
// back get through.
void LetOutputGo(int fd) {
  if (isatty(fd) == 0) return;
  tcflush(fd, TCOFLUSH);
  tcflow(fd, TCOON);
}

enum class Written { All, CutByBreak, Failed };

// Writes all the bytes, waiting while the descriptor is full, even when someone else made it
// non-blocking; only the break or a failure stops it.
Written WriteAll(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    ssize_t n = write(fd, bytes, count);
    if (n > 0) {
      bytes += n;
      count -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EAGAIN) {
      if (WaitForRoom(fd, -1, -1) != Room::Interrupted) continue;
    } else if (n == 0 || errno != EINTR) {
      return Written::Failed;
    }
    if (t.breakPending != 0) {
      LetOutputGo(fd);
      return Written::CutByBreak;
    }
  }
  return Written::All;
}

void WriteString(int fd, const char* text) {
  (void)WriteAll(fd, text, strlen(text));
}

// Appends `text` to the restore's bytes.
size_t Append(char* bytes, size_t size, const char* text) {
  size_t n = strlen(text);
  memcpy(bytes + size, text, n);
  return size + n;
}

// Async-signal-safe: in one write, the colours, autowrap and a fresh line when owed (each only
// where the program changed it); then the saved modes.
void GiveBack() {
  if (t.active == 0) return;
  t.active = 0;
  int savedErrno = errno;
  char bytes[64];
  size_t size = 0;
  if (t.drawn) {
    size = Append(bytes, size, t.can->attributesOff);
    size = Append(bytes, size, t.can->autowrapOn);
  }
  if (t.freshLineOwed != 0) size = Append(bytes, size, t.drawn ? "\r\n" : "\n");
  WriteAll(t.outputFd, bytes, size);
  t.freshLineOwed = 0;
  if (t.rawMode) tcsetattr(t.modesFd, TCSANOW, &t.saved);
  errno = savedErrno;
}

// The way out of the process: from here on no continue takes the terminal over again.
void GiveBackForGood() {
  t.givenBackForGood = 1;
  GiveBack();
}

void TakeOver() {
  if (t.rawMode) tcsetattr(t.modesFd, TCSANOW, &t.raw);
  if (t.drawn) WriteString(t.outputFd, t.can->autowrapOff);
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
  Wake();
}

void OnResize(int) {
  t.resizePending = 1;
  Wake();
}

// A signal that ends the process: give the terminal back, then let it take its course.
void OnFatal(int sig) {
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
  pid_t owner = t.drawn ? tcgetpgrp(t.outputFd) : -1;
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
  if (t.givenBackForGood == 0 && InForeground()) GiveBack();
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
  // The break interrupts a file operation or a terminal write that blocks.
  Handle(SIGINT, OnBreak, 0, none);
  Handle(SIGWINCH, OnResize, SA_RESTART, none);
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) Handle(sig, OnStop, SA_RESTART, stopAndContinue);
  Handle(SIGCONT, OnContinue, SA_RESTART, stopAndContinue);
  // A pipe without a reader and a file too large are the write's errors, not kills.
  Handle(SIGPIPE, SIG_IGN, 0, none);
  Handle(SIGXFSZ, SIG_IGN, 0, none);
  // Every other signal that would end the process gives the terminal back first; one that
  // the process was started with ignored (nohup) stays ignored.
  for (int sig = 1; sig <= SIGRTMAX; ++sig) {
    struct sigaction current {};
    if (sig == SIGINT || sig == SIGPIPE || sig == SIGXFSZ || sig == SIGKILL) continue;
    if (!EndsProcessByDefault(sig) || sigaction(sig, nullptr, &current) != 0) continue;
    if (current.sa_handler == SIG_IGN) continue;
    Handle(sig, OnFatal, 0, none);
  }
}

void OpenWakePipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  t.wakeRead = AboveStandardStreams(fds[0]);
  t.wakeWrite = AboveStandardStreams(fds[1]);
}

void DrainWakePipe() {
  char scratch[64];
  while (read(t.wakeRead, scratch, sizeof scratch) > 0) {
  }
}

termios RawModes(const termios& saved) {
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_lflag |= ISIG;
  raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  raw.c_cc[VINTR] = kBreakCharacter;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

// Whether standard output is the terminal that the console writes to, controlling or not.
bool StandardOutputOnConsole() {
  if (isatty(STDOUT_FILENO) == 0) return false;
  // Without a controlling terminal the console writes to standard output itself.
  if (t.outputFd == STDOUT_FILENO) return true;
  // Else the console opened the controlling terminal as /dev/tty.
  pid_t session = tcgetsid(STDOUT_FILENO);
  return session != -1 && session == getsid(0);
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
    if (n > 0) return static_cast<int>(n);
    if (n < 0 && errno == EINTR) return kInterrupted;
    if (n < 0 && errno == EAGAIN) return kTimedOut;
    // End of a pipe or file, or a terminal hung up.
    t.inputEnded = true;
    return kEndOfInput;
  }

  void WriteOutput(const uint8_t* bytes, int count) override {
    // A cut write leaves the break pending, and the console takes it next.
    Written done =
        WriteAll(t.outputFd, reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
    if (done == Written::Failed) EndAsHangUp();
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

}  // namespace

TerminalFacts OpenTerminal() {
  const char* codeset = LocaleCodeset();
  OpenWakePipe();
  bool standardOutputIsConsole = true;
  int columns = kDefaultColumns;
  int rows = kDefaultRows;
  if (isatty(STDIN_FILENO)) {
    // The console is the controlling terminal itself, whatever the standard streams are.
    // Keys are read without blocking: the break flushes what the terminal holds, so keys
    // that poll announced may be gone by the time they are read.
    int in = AboveStandardStreams(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    int out = in >= 0 ? AboveStandardStreams(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) : -1;
    t.inputFd = in >= 0 ? in : STDIN_FILENO;
    t.outputFd = out >= 0 ? out : STDOUT_FILENO;
    t.drawn = true;
    t.modesFd = t.inputFd;
    t.rawMode = tcgetattr(t.inputFd, &t.saved) == 0;
    t.raw = RawModes(t.saved);
    standardOutputIsConsole = StandardOutputOnConsole();
  } else {
    t.drawn = isatty(STDOUT_FILENO) != 0;
    // Keys from elsewhere: the screen's terminal keeps its line mode but echoes nothing, so
    // that its interrupt character shows only as the break's own "^C".
    if (t.drawn && tcgetattr(STDOUT_FILENO, &t.saved) == 0) {
      t.modesFd = STDOUT_FILENO;
      t.rawMode = true;
      t.raw = t.saved;
      t.raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL);
    }
  }
  if (t.drawn) {
    ScreenSize(t.outputFd, columns, rows);
    if (const OutputCapabilities* known = ReadTerminalDatabase(t.outputFd)) t.can = known;
  }
  // A terminal that cannot place its cursor gets the screen as plain text, a pipe's style;
  // its keys still come raw, and its line ends keep the terminal's own output processing.
  if (t.drawn && !t.can->cursorAddress) {
    t.drawn = false;
    t.raw.c_oflag = t.saved.c_oflag;
  }
  InstallSignals();
  std::atexit(GiveBackForGood);
  TakeOver();
  return {&device, t.drawn ? OutputStyle::Drawn : OutputStyle::Plain,
          columns, rows,
          codeset, standardOutputIsConsole,
          t.can};
}

}  // namespace console
