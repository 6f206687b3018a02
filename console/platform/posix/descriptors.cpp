#include "console/platform/posix/descriptors.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace console {
namespace {

// How long the way out waits for a terminal that does not read.
constexpr long long kWayOutMs = 1000;

// The self-pipe that a signal writes to, so that a wait sees it even when the signal came
// just before the wait began.
int wakeRead = -1;
int wakeWrite = -1;

volatile sig_atomic_t interrupted = 0;
std::atomic<long long> wayOutDeadline{0};
static_assert(std::atomic<long long>::is_always_lock_free, "written by signal handlers");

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

// Milliseconds from now until `deadlineMs`, none below 0.
int MsUntil(long long deadlineMs) {
  long long left = deadlineMs - NowMs();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for room on `fd` until `deadlineMs` through every signal; false when none came.
bool RoomBy(int fd, long long deadlineMs) {
  for (;;) {
    pollfd fds[2] = {{fd, POLLOUT, 0}, {wakeRead, POLLIN, 0}};
    int ready = poll(fds, wakeRead >= 0 ? 2 : 1, MsUntil(deadlineMs));
    // An error or a hang-up is room too: the write then says what it is.
    if (ready > 0 && fds[0].revents != 0) return true;
    if (ready > 0) TakeWakeUps();
    if (ready == 0 || (ready < 0 && errno != EINTR) || NowMs() >= deadlineMs) return false;
  }
}

// Waits for room on `fd` with no end, until a break or an ending signal has come.
void RoomOrInterruption(int fd) {
  while (interrupted == 0) {
    pollfd fds[2] = {{fd, POLLOUT, 0}, {wakeRead, POLLIN, 0}};
    int ready = poll(fds, wakeRead >= 0 ? 2 : 1, -1);
    if (ready > 0 && fds[0].revents != 0) return;
    if (ready > 0) TakeWakeUps();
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

void OpenWakeUp() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  wakeRead = AboveStandardStreams(fds[0]);
  wakeWrite = AboveStandardStreams(fds[1]);
}

void WakeUp() {
  int savedErrno = errno;
  char b = 1;
  if (wakeWrite >= 0) (void)!write(wakeWrite, &b, 1);
  errno = savedErrno;
}

int WakeUpDescriptor() {
  return wakeRead;
}

void TakeWakeUps() {
  int savedErrno = errno;
  char scratch[64];
  while (wakeRead >= 0 && read(wakeRead, scratch, sizeof scratch) > 0) {
  }
  errno = savedErrno;
}

void NoteInterruption() {
  long long none = 0;
  wayOutDeadline.compare_exchange_strong(none, NowMs() + kWayOutMs);
  interrupted = 1;
  WakeUp();
}

bool Interrupted() {
  return interrupted != 0;
}

long long WayOutDeadline() {
  return wayOutDeadline.load();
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
    if (deadlineMs == 0 && interrupted != 0) {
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

void NoteConsoleTerminal(int fd) {
  consoleNoted = TerminalDevice(fd, consoleDevice);
}

bool OnConsoleTerminal(int fd) {
  unsigned device = 0;
  return consoleNoted && TerminalDevice(fd, device) && device == consoleDevice;
}

}  // namespace console
