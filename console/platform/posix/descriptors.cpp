#include "console/platform/posix/descriptors.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/model/keys.h"
#include "console/platform/posix/way_out.h"

namespace console {
namespace {

// The console's terminal, as the system tells terminals apart; none until one is noted.
bool consoleNoted = false;
unsigned consoleDevice = 0;

// The device of the terminal open on `fd`: the terminal itself, also where it was opened by
// the name of the controlling terminal (/dev/tty), whose own device number stands for any.
bool TerminalDevice(int fd, unsigned& device) {
  if (isatty(fd) == 0) return false;
#ifdef TIOCGDEV
  if (ioctl(fd, TIOCGDEV, &device) == 0) return true;
#endif
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  device = static_cast<unsigned>(info.st_rdev);
  return true;
}

// The terminal whose keys bring the break as a byte, or -1; and the keys read from it ahead of
// the console by a wait that had no other way to hear the break.
int breakKeyInput = -1;
bool watchingKeys = false;  // the terminal may bring more keys
uint8_t keysAhead[4096];
int keysAheadCount = 0;
bool breakKeyReadAhead = false;

// The descriptor a wait watches for keys, or -1 (which poll passes over): none once the keys
// read ahead fill their buffer, so that the terminal keeps the rest.
int KeysToWatch() {
  bool room = keysAheadCount < static_cast<int>(sizeof keysAhead);
  return watchingKeys && room ? breakKeyInput : -1;
}

// Reads what was typed, after the keys read ahead already. The break key among them drops
// them all and notes the break. A read of nothing is a NUL key, as the console's own read
// takes it, unless the terminal has hung up: then it is watched no more, and the console's
// read finds why.
void ReadKeysAhead() {
  uint8_t* to = keysAhead + keysAheadCount;
  ssize_t n = read(breakKeyInput, to, sizeof keysAhead - static_cast<size_t>(keysAheadCount));
  if (n < 0) {
    if (errno != EAGAIN && errno != EINTR) watchingKeys = false;
    return;
  }
  if (n == 0) {
    pollfd one{breakKeyInput, POLLIN, 0};
    if (poll(&one, 1, 0) > 0 && (one.revents & POLLHUP) != 0) {
      watchingKeys = false;
      return;
    }
    *to = 0;
    n = 1;
  }
  if (HoldsBreakKey(to, static_cast<int>(n))) {
    keysAheadCount = 0;
    breakKeyReadAhead = true;
    NoteInterruption();
    return;
  }
  keysAheadCount += static_cast<int>(n);
}

// Milliseconds from now until `deadlineMs`, none below 0.
int MsUntil(long long deadlineMs) {
  long long left = deadlineMs - NowMs();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for room on `fd` until `deadlineMs` through every signal; false when none came.
bool RoomBy(int fd, long long deadlineMs) {
  for (;;) {
    pollfd fds[2] = {{fd, POLLOUT, 0}, {WakeUpDescriptor(), POLLIN, 0}};
    int ready = poll(fds, fds[1].fd >= 0 ? 2 : 1, MsUntil(deadlineMs));
    // An error or a hang-up is room too: the write then says what it is.
    if (ready > 0 && fds[0].revents != 0) return true;
    if (ready > 0) TakeWakeUps();
    if (ready == 0 || (ready < 0 && errno != EINTR) || NowMs() >= deadlineMs) return false;
  }
}

// Waits for room on `fd` with no end, until a break or an ending signal has come; the break
// key too, where it comes as a key.
void RoomOrInterruption(int fd) {
  while (!Interrupted()) {
    pollfd fds[3] = {{fd, POLLOUT, 0}, {WakeUpDescriptor(), POLLIN, 0}, {KeysToWatch(), POLLIN, 0}};
    int ready = poll(fds, 3, -1);
    if (ready > 0 && fds[0].revents != 0) return;
    if (ready > 0 && fds[1].revents != 0) TakeWakeUps();
    if (ready > 0 && fds[2].revents != 0) ReadKeysAhead();
    if (ready < 0 && errno != EINTR) return;
  }
}

// Writes what it can of the `count` bytes and adds what went out to `progress`, with the
// `held` signals, where given, waiting meanwhile: a handler they run sees the count whole.
ssize_t WriteCounted(int fd, const char* bytes, size_t count, volatile int* progress,
                     const sigset_t* held) {
  sigset_t before;
  if (held != nullptr) sigprocmask(SIG_BLOCK, held, &before);
  ssize_t n = write(fd, bytes, count);
  int writeErrno = errno;
  if (n > 0 && progress != nullptr) *progress = *progress + static_cast<int>(n);
  if (held != nullptr) sigprocmask(SIG_SETMASK, &before, nullptr);
  errno = writeErrno;
  return n;
}

}  // namespace

int AboveStandardStreams(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  return moved;
}

long long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

WriteOutcome WriteWaiting(int fd, const void* bytes, size_t count, long long deadlineMs,
                          volatile int* progress, const sigset_t* held) {
  const char* from = static_cast<const char*>(bytes);
  WriteOutcome outcome{0, WriteEnd::Written, 0};
  while (outcome.count < count) {
    if (deadlineMs != 0 && !RoomBy(fd, deadlineMs)) {
      outcome.end = WriteEnd::TimedOut;
      break;
    }
    if (deadlineMs == 0 && Interrupted()) {
      outcome.end = WriteEnd::Interrupted;
      break;
    }
    ssize_t n = WriteCounted(fd, from + outcome.count, count - outcome.count, progress, held);
    if (n > 0) {
      outcome.count += static_cast<size_t>(n);
      continue;
    }
    // A signal that cut a blocking write short is looked at above, as one that woke a wait.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      if (deadlineMs == 0) RoomOrInterruption(fd);
      continue;
    }
    outcome.end = WriteEnd::Failed;
    outcome.error = n < 0 ? errno : 0;
    break;
  }
  return outcome;
}

bool HasRoom(int fd) {
  pollfd one{fd, POLLOUT, 0};
  return poll(&one, 1, 0) > 0 && (one.revents & POLLOUT) != 0;
}

void NoteBreakKeyInput(int fd) {
  breakKeyInput = fd;
  watchingKeys = fd >= 0;
}

bool BreakComesAsAKey() {
  return breakKeyInput >= 0;
}

bool InterruptedWithin(int timeoutMs) {
  if (Interrupted()) return true;
  pollfd fds[2] = {{WakeUpDescriptor(), POLLIN, 0}, {KeysToWatch(), POLLIN, 0}};
  int ready = poll(fds, 2, timeoutMs);
  if (ready > 0 && fds[0].revents != 0) TakeWakeUps();
  if (ready > 0 && fds[1].revents != 0) ReadKeysAhead();
  return Interrupted();
}

int TakeKeysReadAhead(uint8_t* buffer, int capacity) {
  int count = keysAheadCount < capacity ? keysAheadCount : capacity;
  std::memcpy(buffer, keysAhead, static_cast<size_t>(count));
  std::memmove(keysAhead, keysAhead + count, static_cast<size_t>(keysAheadCount - count));
  keysAheadCount -= count;
  return count;
}

int KeysReadAhead() {
  return keysAheadCount;
}

void DropKeysReadAhead() {
  keysAheadCount = 0;
}

bool TakeBreakKeyReadAhead() {
  bool came = breakKeyReadAhead;
  breakKeyReadAhead = false;
  return came;
}

void NoteConsoleTerminal(int fd) {
  consoleNoted = TerminalDevice(fd, consoleDevice);
}

bool OnConsoleTerminal(int fd) {
  unsigned device = 0;
  return consoleNoted && TerminalDevice(fd, device) && device == consoleDevice;
}

}  // namespace console
