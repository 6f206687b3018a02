#include "console/platform/posix/waiting_write.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "console/platform/posix/keys_ahead.h"
#include "console/platform/posix/way_out.h"

namespace console {
namespace {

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
// key too, where it comes as a key. The keys typed meanwhile are read ahead, so that the
// terminal's input never fills.
void RoomOrInterruption(int fd) {
  OpenWakeUp();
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

}  // namespace console
