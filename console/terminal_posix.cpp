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

#include "console/device.h"
#include "console/screen.h"
#include "console/terminfo.h"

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
  volatile sig_atomic_t active = 0;  // taken over and not yet given back
  volatile sig_atomic_t breakPending = 0;
  volatile sig_atomic_t resizePending = 0;
  volatile sig_atomic_t freshLineOwed = 0;  // the terminal's cursor is not in column 1
  bool inputEnded = false;
  const OutputCapabilities* can = &kEcma48Terminal;
};

PosixTerminal t;

void WriteAll(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    ssize_t n = write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    count -= static_cast<size_t>(n);
  }
}

void WriteText(int fd, const char* text) {
  WriteAll(fd, text, strlen(text));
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

void TakeOver() {
  if (t.rawMode) tcsetattr(t.modesFd, TCSANOW, &t.raw);
  if (t.drawn) WriteText(t.outputFd, t.can->autowrapOff);
  t.active = 1;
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
  GiveBack();
  signal(sig, SIG_DFL);
  raise(sig);
}

// Stopped from outside: the shell gets its terminal back until the program continues.
void OnStop(int) {
  GiveBack();
  signal(SIGTSTP, SIG_DFL);
  // The signal is blocked inside its own handler: let the stop happen now.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  signal(SIGTSTP, OnStop);
  TakeOver();
  OnResize(0);  // redraw what the shell may have overwritten
}

// What each signal the program takes did before, to be put back on the way out.
struct sigaction previousActions[NSIG];
bool taken[NSIG];

void Handle(int sig, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  taken[sig] = sigaction(sig, &action, &previousActions[sig]) == 0;
}

// After the terminal is given back on the way out: the signals do what they did before.
void PutBackSignals() {
  for (int sig = 1; sig < NSIG; ++sig)
    if (taken[sig]) sigaction(sig, &previousActions[sig], nullptr);
}

void InstallSignals() {
  Handle(SIGINT, OnBreak, SA_RESTART);
  Handle(SIGWINCH, OnResize, SA_RESTART);
  Handle(SIGTSTP, OnStop, SA_RESTART);
  Handle(SIGXFSZ, SIG_IGN, 0);  // a file too large is the write's error, not a kill
  for (int sig :
       {SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU})
    Handle(sig, OnFatal, 0);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS})
    Handle(sig, OnFatal, SA_RESETHAND | SA_NODEFER);
}

void OpenWakePipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  t.wakeRead = fds[0];
  t.wakeWrite = fds[1];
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

// Whether `fd` is this process's controlling terminal, which the console opened as /dev/tty.
bool IsControllingTerminal(int fd) {
  pid_t session = tcgetsid(fd);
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
    WriteAll(t.outputFd, reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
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
    GiveBack();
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
    int in = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    int out = in >= 0 ? open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    t.inputFd = in >= 0 ? in : STDIN_FILENO;
    t.outputFd = out >= 0 ? out : STDOUT_FILENO;
    t.drawn = true;
    t.modesFd = t.inputFd;
    t.rawMode = tcgetattr(t.inputFd, &t.saved) == 0;
    t.raw = RawModes(t.saved);
    standardOutputIsConsole = IsControllingTerminal(STDOUT_FILENO);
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
  std::atexit(GiveBack);
  TakeOver();
  return {&device, t.drawn ? OutputStyle::Drawn : OutputStyle::Plain,
          columns, rows,
          codeset, standardOutputIsConsole,
          t.can};
}

}  // namespace console
