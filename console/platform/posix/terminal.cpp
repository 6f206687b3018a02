// The console's device on a POSIX system: the terminal in raw mode (modes.h), or the standard
// streams when input is a pipe or a file; the signals that end or wake the program (signals.h)
// give the terminal back by the way out (way_out.h).
//
// A terminal that is not the controlling one would signal another session, so there no
// character signals at all, and Ctrl-\ is read as the break key. Autowrap is off where the
// terminal can switch it, since the screen model decides every wrap. A terminal that cannot
// place its cursor gets plain text with its own output processing, and reads each typed line
// with its own line discipline, echo and erase as the user set them. A terminal screen with
// keys from a pipe only stops echoing. What the terminal can do comes from the terminal
// database (terminfo.h). All is given back at every way out.
//
// The terminal is written through a description of the program's own, non-blocking, so that
// every wait for room is a poll that the break and the signals reach (waiting_write.h), and
// that reads the keys typed meanwhile (keys_ahead.h).
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "console/model/iocode.h"
#include "console/model/keys.h"
#include "console/model/screen.h"
#include "console/platform/device.h"
#include "console/platform/posix/console_terminal.h"
#include "console/platform/posix/encoding.h"
#include "console/platform/posix/keys_ahead.h"
#include "console/platform/posix/linux.h"
#include "console/platform/posix/modes.h"
#include "console/platform/posix/own_descriptors.h"
#include "console/platform/posix/signals.h"
#include "console/platform/posix/terminfo.h"
#include "console/platform/posix/way_out.h"

namespace console {

namespace {

// The device's own state, which no signal handler touches: where the keys come from and how
// far they have been read.
struct KeyInput {
  int inputFd = STDIN_FILENO;
  bool inputIsTerminal = false;  // a read of nothing there is a hang-up, not an end of input
  bool readNothingLast = false;  // the last read from that terminal gave nothing
  bool inputEnded = false;
  bool breakIsKey = false;  // no signal characters: Ctrl-\ comes in as a byte
  bool editsLines = false;  // the terminal's own line discipline may read typed lines
  int shownAhead = 0;       // of the keys waiting, those the terminal echoed as they came
};

constinit KeyInput keyInput;

// What the output refused the screen's bytes for, without having gone away; 0 for nothing.
struct OutputRefusal {
  uint16_t code = 0;
};

constinit OutputRefusal outputRefusal;

// The size of the terminal on `fd`, or the usual one where it tells none.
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
  return keyInput.breakIsKey && count > 0 && HoldsBreakKey(bytes, static_cast<int>(count));
}

// The bytes typed and not yet read by the console, those a wait read ahead among them.
int KeysWaiting() {
  int waiting = 0;
  return (ioctl(keyInput.inputFd, FIONREAD, &waiting) == 0 ? waiting : 0) + KeysReadAhead();
}

// `count` keys handed to the console: of those the terminal echoed, these are no longer ahead.
int KeysTaken(int count) {
  keyInput.shownAhead = count < keyInput.shownAhead ? keyInput.shownAhead - count : 0;
  return count;
}

// The break key that a wait read ahead is the break, as if read by the console.
void TakeBreakFromKeysReadAhead() {
  if (TakeBreakKeyReadAhead()) OnBreak(0);
}

// Whether the terminal on `fd` has hung up: it has gone, and nothing will come from it.
bool HungUp(int fd) {
  pollfd one{fd, POLLIN, 0};
  return poll(&one, 1, 0) > 0 && (one.revents & POLLHUP) != 0;
}

// Whether the output on `fd`, which refused a write with `error`, has gone away: its reader
// has (a pipe's, or a terminal that hung up, which a write finds as EIO), or it is closed. Any
// other refusal (a full device) leaves it there.
bool OutputGone(int fd, int error) {
  return error == EPIPE || error == EBADF || HungUp(fd);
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
  if (keyInput.inputIsTerminal) {
    if (n < 0 || keyInput.readNothingLast || HungUp(keyInput.inputFd)) EndAsHangUp();
    keyInput.readNothingLast = true;
    buffer[0] = 0;
    return 1;
  }
  // The end of a pipe or a file.
  keyInput.inputEnded = true;
  return kEndOfInput;
}

struct PosixDevice final : Device {
  int ReadInput(uint8_t* buffer, int capacity, int timeoutMs) override {
    if (keyInput.inputEnded) return kEndOfInput;
    TakeBreakFromKeysReadAhead();
    // A signal whose wake-up an earlier wait took is still the console's to look at.
    if (tty.breakPending != 0 || tty.resizePending != 0) return kInterrupted;
    // Keys that a wait for room read ahead come first.
    if (int ahead = TakeKeysReadAhead(buffer, capacity); ahead > 0) return KeysTaken(ahead);
    pollfd fds[2] = {{keyInput.inputFd, POLLIN, 0}, {WakeUpDescriptor(), POLLIN, 0}};
    int ready = poll(fds, fds[1].fd >= 0 ? 2 : 1, timeoutMs);
    if (ready < 0) return kInterrupted;
    if (ready == 0) return kTimedOut;
    if (fds[1].revents != 0) {
      TakeWakeUps();
      return kInterrupted;
    }
    ssize_t n = read(keyInput.inputFd, buffer, static_cast<size_t>(capacity));
    if (BreakKeyTyped(buffer, n)) {
      OnBreak(0);
      return kInterrupted;
    }
    if (n > 0) keyInput.readNothingLast = false;
    int count = n > 0 ? static_cast<int>(n) : NothingRead(n, buffer);
    return count > 0 ? KeysTaken(count) : count;
  }

  void HoldBytes(const uint8_t* bytes, int count) override {
    HoldScreenBytes(reinterpret_cast<const char*>(bytes), count);
  }

  // A write cut short by the break leaves it pending, and the console takes it next. A refused
  // write leaves errno as the write did.
  void WriteHeldBytes() override {
    if (SendHeldScreenBytes()) return;
    if (OutputGone(tty.outputFd, errno)) EndAsHangUp();
    outputRefusal.code = kDiskFull;
  }

  uint16_t TakeOutputFailure() override {
    uint16_t failure = outputRefusal.code;
    outputRefusal.code = 0;
    return failure;
  }

  void DiscardInput() override {
    if (isatty(keyInput.inputFd)) tcflush(keyInput.inputFd, TCIFLUSH);
    DropKeysReadAhead();
  }

  bool BreakSignalled() override {
    TakeBreakFromKeysReadAhead();
    if (tty.breakPending == 0) return false;
    tty.breakPending = 0;
    return true;
  }

  bool ResizeSignalled(int& columns, int& rows) override {
    if (tty.resizePending == 0) return false;
    tty.resizePending = 0;
    ScreenSize(tty.outputFd, columns, rows);
    return true;
  }

  void NoteCursorAtLineStart(bool atLineStart) override { tty.freshLineOwed = atLineStart ? 0 : 1; }

  bool LetTerminalEditLines(bool on) override {
    if (!keyInput.editsLines) return false;
    // Keys typed while the terminal did not echo them: the console edits their line itself.
    if (on && KeysWaiting() > keyInput.shownAhead) return false;
    tty.lineEditing = on ? 1 : 0;
    if (tty.active != 0) SetTerminalModes(tty.modesFd, on ? tty.line : tty.raw);
    // The terminal's echo of what is typed may leave its cursor anywhere, until the console
    // notes where it stands again.
    if (on) tty.freshLineOwed = 1;
    // What is typed ahead now the terminal has shown.
    if (!on) keyInput.shownAhead = KeysWaiting();
    return on;
  }

  void Release() override {
    GiveBackForGood();
    PutBackSignals();
  }
};

constinit PosixDevice device;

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
  tty.outputFd = own >= 0 ? own : fd;
  if (own >= 0) return;
  tty.sharedFlags = fcntl(fd, F_GETFL);
  tty.shared = tty.sharedFlags >= 0;
}

}  // namespace

TerminalFacts OpenTerminal() {
  const char* codeset = LocaleCodeset();
  tty.utf8 = std::strcmp(codeset, "UTF-8") == 0;
  tty.outputFd = STDOUT_FILENO;
  tty.can = &kEcma48Terminal;
  OpenWakeUp();
  int columns = kDefaultColumns;
  int rows = kDefaultRows;
  if (isatty(STDIN_FILENO)) {
    // The console is the controlling terminal itself, whatever the standard streams are, or
    // standard input's terminal where there is none. Keys are read without blocking: the
    // break flushes what the terminal holds, so keys that poll announced may be gone by the
    // time they are read.
    int own = AboveStandardStreams(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    keyInput.breakIsKey = own < 0;
    if (own < 0) own = OpenOwnDescription(STDIN_FILENO, O_RDWR);
    if (own >= 0) {
      keyInput.inputFd = tty.outputFd = own;
    } else {
      OutputTo(STDOUT_FILENO);
    }
    NoteKeyInput(keyInput.inputFd, keyInput.breakIsKey);
    tty.drawn = true;
    keyInput.inputIsTerminal = true;
    tty.modesFd = keyInput.inputFd;
    tty.rawMode = tcgetattr(keyInput.inputFd, &tty.saved) == 0;
    tty.raw = RawModes(tty.saved, !keyInput.breakIsKey);
    NoteConsoleTerminal(tty.outputFd);
  } else {
    tty.drawn = isatty(STDOUT_FILENO) != 0;
    // Keys from elsewhere: the screen's terminal keeps its line mode but echoes nothing.
    if (tty.drawn) {
      OutputTo(STDOUT_FILENO);
      NoteConsoleTerminal(tty.outputFd);
    }
    if (tty.drawn && tcgetattr(tty.outputFd, &tty.saved) == 0) {
      tty.modesFd = tty.outputFd;
      tty.rawMode = true;
      tty.raw = QuietModes(tty.saved);
    }
  }
  if (tty.drawn) {
    ScreenSize(tty.outputFd, columns, rows);
    if (const OutputCapabilities* known = ReadTerminalDatabase()) tty.can = known;
  }
  // A terminal that cannot place its cursor gets the screen as plain text, a pipe's style,
  // with the terminal's own output processing; a line typed there is the terminal's to edit
  // and echo, a key the program's to read raw.
  if (tty.drawn && !tty.can->cursorAddress) {
    tty.drawn = false;
    tty.raw = WithOwnOutputProcessing(tty.raw, tty.saved);
    keyInput.editsLines = tty.rawMode && tty.modesFd == keyInput.inputFd;
    tty.line = LineModes(tty.saved, tty.raw);
  }
  InstallSignals();
  std::atexit(GiveBackForGood);
  TakeOver();
  // Keys typed before the start were echoed by the terminal's line mode of then.
  if (keyInput.editsLines) keyInput.shownAhead = KeysWaiting();
  return {&device,
          tty.drawn ? OutputStyle::Drawn : OutputStyle::Plain,
          columns,
          rows,
          codeset,
          tty.can,
          tty.outputFd == STDOUT_FILENO};
}

}  // namespace console
