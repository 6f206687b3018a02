// What runs inside the signal handlers: the wake-up, the note of a break or an ending signal,
// giving the terminal back and taking it over again, and the writes that go with them. All of
// it runs outside the handlers as well, so all of it is async-signal-safe (holding screen
// bytes, which only the device does, is the one exception), and of the program's state it
// touches only `tty`.
//
// Once a break or an ending signal has come, the way out waits about a second at most, counted
// from the first of them. A terminal without room then has its output let go (a stop by XOFF
// released; where that gives no room, what it holds dropped where the system can, as Linux
// does for a pseudo-terminal); where it has none even so, or the screen's bytes do not fit in
// their share of the second, it is stalled: the screen's bytes are given up, what it holds is
// dropped once more, and the restore goes first, with a line end, so that a terminal that
// reads again later gets its colours and autowrap back on a line of their own. Its modes go
// back at once. What is given up, dropped or not sent, ends where a character does: the
// terminal never gets the rest of a character without its start.
#include "console/platform/posix/way_out.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "console/model/charset.h"
#include "console/platform/posix/linux.h"
#include "console/platform/posix/own_descriptors.h"
#include "console/platform/posix/waiting_write.h"

namespace console {

constinit PosixTerminal tty;

namespace {

// How long the way out waits for a terminal that does not read.
constexpr long long kWayOutMs = 1000;

// The end of the way out's second that is kept for the restore: the screen's bytes may wait
// for room until then.
constexpr long long kRestoreShareMs = 250;

// Lets the terminal's output go, so that the way out gets through: a stop by XOFF is released
// (once), and where the terminal has no room even so, what it holds is dropped, where the
// system allows. TCOON alone restarts only output that TCOOFF stopped, not an XOFF the
// terminal received; a stop and a start of the program's own restart both. A released stop
// keeps what the terminal holds; a drop that makes room has taken the last bytes written.
void LetOutputGo(int fd) {
  if (isatty(fd) == 0) return;
  if (tty.outputLetGo == 0) {
    tty.outputLetGo = 1;
    tcflow(fd, TCOOFF);
    tcflow(fd, TCOON);
    if (HasRoom(fd)) return;
  }
  tcflush(fd, TCOFLUSH);
  if (HasRoom(fd)) Publish(tty.tailDropped, 1);
}

// The terminal takes nothing more on the way out: what it holds is dropped (the screen's bytes
// that did not get through), and the restore goes first.
void NoteStall() {
  if (tty.stalled != 0) return;
  tty.stalled = 1;
  LetOutputGo(tty.outputFd);
}

// Whether the way out finds the terminal stalled; one without room has its output let go
// first, and is stalled only when it has none even then.
bool Stalled() {
  if (tty.stalled != 0 || HasRoom(tty.outputFd)) return tty.stalled != 0;
  LetOutputGo(tty.outputFd);
  if (!HasRoom(tty.outputFd)) NoteStall();
  return tty.stalled != 0;
}

// Where the held byte `at` lies.
char* HeldAt(int at) {
  return tty.heldBytes + kOwedRoom + at;
}

// Taking the terminal over owes it autowrap off before the next screen bytes: it goes just
// before the held bytes not yet written, so that one write carries both and a write cut short
// goes on from the byte where it stopped, inside the autowrap off or after it. A handler that
// comes between the placing and the mark finds it owed still and places it once more, which
// the terminal takes as once.
void PutOwedAutowrapOff() {
  if (tty.autowrapOffOwed == 0) return;
  auto n = static_cast<int>(strlen(tty.can->autowrapOff));
  int begin = tty.heldBegin;
  if (kOwedRoom + begin < n) return;
  memcpy(HeldAt(begin) - n, tty.can->autowrapOff, static_cast<size_t>(n));
  Publish(tty.heldBegin, begin - n);
  tty.autowrapOffOwed = 0;
}

// Notes the rest of the character that the screen's bytes are given up in after the first
// `sent` of `count`, for the terminal that has its start: none once that start was dropped.
void NoteCutCharacter(const char* bytes, size_t sent, size_t count) {
  size_t n = ContinuingBytes(bytes + sent, count - sent, tty.utf8);
  if (n == 0 || tty.tailDropped != 0) return;
  memcpy(tty.cutRest, bytes + sent, n);
  Publish(tty.cutRestSize, static_cast<sig_atomic_t>(n));
}

// Where what the terminal held was dropped, the screen's bytes go on at the next character
// after the first `done`: the rest of one whose start was dropped is given up with it, and
// `progress` grows past it. Returns where they go on.
size_t PastDroppedCharacter(const char* bytes, size_t done, size_t count, volatile int* progress) {
  if (tty.tailDropped == 0) return done;
  size_t n = ContinuingBytes(bytes + done, count - done, tty.utf8);
  if (progress != nullptr) *progress = *progress + static_cast<int>(n);
  return done + n;
}

// Notes that bytes went out after what the terminal held was last dropped.
void NoteWritten(size_t count) {
  if (count > 0) tty.tailDropped = 0;
}

// Appends `text` to the restore's bytes.
size_t Append(char* bytes, size_t size, const char* text) {
  size_t n = strlen(text);
  memcpy(bytes + size, text, n);
  return size + n;
}

}  // namespace

void OpenWakeUp() {
  int fds[2];
  if (!OpenNonBlockingPipe(fds)) return;
  tty.wakeRead = AboveStandardStreams(fds[0]);
  tty.wakeWrite = AboveStandardStreams(fds[1]);
}

void WakeUp() {
  int savedErrno = errno;
  char b = 1;
  if (tty.wakeWrite > STDERR_FILENO) (void)!write(tty.wakeWrite, &b, 1);
  errno = savedErrno;
}

int WakeUpDescriptor() {
  int fd = tty.wakeRead;
  return fd > STDERR_FILENO ? fd : -1;
}

void TakeWakeUps() {
  int savedErrno = errno;
  char scratch[64];
  int fd = WakeUpDescriptor();
  while (fd >= 0 && read(fd, scratch, sizeof scratch) > 0) {
  }
  errno = savedErrno;
}

// The deadline is set before the flag that announces it; a handler that comes in between
// and finds it set leaves it as it is.
void NoteInterruption() {
  long long none = 0;
  tty.wayOutDeadline.compare_exchange_strong(none, NowMs() + kWayOutMs);
  Publish(tty.interrupted, 1);
  WakeUp();
}

bool Interrupted() {
  return tty.interrupted != 0;
}

long long WayOutDeadline() {
  return tty.wayOutDeadline.load();
}

bool Send(const char* bytes, size_t count, Share share, volatile int* progress) {
  // Followed bytes are written with the ending signals held, so that a handler never comes
  // between a write and the count of what it wrote.
  const sigset_t* held = progress != nullptr ? &tty.endingSignals : nullptr;
  size_t done = 0;
  if (!Interrupted()) {
    WriteOutcome outcome = WriteWaiting(tty.outputFd, bytes, count, 0, progress, held);
    NoteWritten(outcome.count);
    if (outcome.end != WriteEnd::Interrupted) return outcome.end != WriteEnd::Failed;
    done = outcome.count;
  }
  if (Stalled() && share == Share::Screen) {
    NoteCutCharacter(bytes, done, count);
    return true;
  }
  if (share == Share::Screen) done = PastDroppedCharacter(bytes, done, count, progress);
  long long by = WayOutDeadline() - (share == Share::Screen ? kRestoreShareMs : 0);
  WriteOutcome outcome = WriteWaiting(tty.outputFd, bytes + done, count - done, by, progress, held);
  NoteWritten(outcome.count);
  if (outcome.end == WriteEnd::TimedOut && share == Share::Screen) {
    NoteStall();
    NoteCutCharacter(bytes, done + outcome.count, count);
  }
  return outcome.end != WriteEnd::Failed;
}

// The stalled terminal's cursor is anywhere, so it gets a fresh line too.
void GiveBack(long long stopBy) {
  int savedErrno = errno;
  if (tty.active != 0) {
    // Whether it is stalled is known before the restore is put together.
    bool stalled = stopBy == 0 && Interrupted() && Stalled();
    // The rest of a cut character goes only to a terminal that still has its start.
    auto size = tty.tailDropped != 0 ? 0 : static_cast<size_t>(tty.cutRestSize);
    memcpy(tty.restore, tty.cutRest, size);
    tty.cutRestSize = 0;
    if (tty.drawn) {
      size = Append(tty.restore, size, tty.can->attributesOff);
      size = Append(tty.restore, size, tty.can->autowrapOn);
    }
    if (tty.freshLineOwed != 0 || stalled)
      size = Append(tty.restore, size, tty.drawn ? "\r\n" : "\n");
    Publish(tty.restoreSize, static_cast<sig_atomic_t>(size));
    Publish(tty.givingBack, 1);
    tty.active = 0;
    tty.freshLineOwed = 0;
  } else if (tty.givingBack == 0) {
    return;
  }
  auto size = static_cast<size_t>(tty.restoreSize);
  if (stopBy != 0)
    WriteWaiting(tty.outputFd, tty.restore, size, stopBy);
  else
    Send(tty.restore, size, Share::Restore);
  if (tty.rawMode) SetTerminalModes(tty.modesFd, tty.saved);
  if (tty.shared) fcntl(tty.outputFd, F_SETFL, tty.sharedFlags);
  tty.givingBack = 0;
  errno = savedErrno;
}

void GiveBackForGood() {
  tty.givenBackForGood = 1;
  GiveBack(0);
}

// The terminal is owed its give-back before anything of it changes: an ending signal or a stop
// that comes in the middle then gives back what changed, where one that found it not yet
// taken would leave it raw.
void TakeOver() {
  tty.active = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (tty.shared) fcntl(tty.outputFd, F_SETFL, tty.sharedFlags | O_NONBLOCK);
  if (tty.rawMode) SetTerminalModes(tty.modesFd, tty.lineEditing != 0 ? tty.line : tty.raw);
  if (tty.drawn) tty.autowrapOffOwed = 1;
}

void HoldScreenBytes(const char* bytes, int count) {
  int end = tty.heldEnd;
  memcpy(HeldAt(end), bytes, static_cast<size_t>(count));
  Publish(tty.heldEnd, end + count);
}

bool SendHeldScreenBytes() {
  PutOwedAutowrapOff();
  int begin = tty.heldBegin;
  bool sent =
      Send(HeldAt(begin), static_cast<size_t>(tty.heldEnd - begin), Share::Screen, &tty.heldBegin);
  // Emptied from the end: a handler that comes in between finds nothing left to write.
  tty.heldEnd = 0;
  Publish(tty.heldBegin, 0);
  return sent;
}

void SendHeldOutput() {
  if (tty.active == 0 || tty.heldBegin >= tty.heldEnd) return;
  PutOwedAutowrapOff();
  int begin = tty.heldBegin;
  Send(HeldAt(begin), static_cast<size_t>(tty.heldEnd - begin), Share::Screen);
}

}  // namespace console
