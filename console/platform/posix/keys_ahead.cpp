#include "console/platform/posix/keys_ahead.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console/model/keys.h"
#include "console/platform/posix/way_out.h"

namespace console {
namespace {

// The terminal the keys come from, and the keys read from it ahead of the console. All zero at
// the start, so that nothing is written before the keys are read ahead: the keys come last.
struct KeysAhead {
  int input = 0;  // meaningful while watching
  bool breakIsKey = false;
  bool watching = false;  // the terminal may bring more keys
  bool breakRead = false;
  int count = 0;
  uint8_t keys[kKeysAheadBound]{};
};

constinit KeysAhead keysAhead;

// Keeps what fits of `count` keys just read after those read ahead already.
void KeepKeys(const uint8_t* typed, int count) {
  int kept = std::min(count, kKeysAheadBound - keysAhead.count);
  std::memcpy(keysAhead.keys + keysAhead.count, typed, static_cast<size_t>(kept));
  keysAhead.count += kept;
}

}  // namespace

void NoteKeyInput(int fd, bool breakIsKey) {
  keysAhead.input = fd;
  keysAhead.breakIsKey = fd >= 0 && breakIsKey;
  keysAhead.watching = fd >= 0;
}

bool BreakComesAsAKey() {
  return keysAhead.breakIsKey;
}

int KeysToWatch() {
  return keysAhead.watching ? keysAhead.input : -1;
}

// A read of nothing is a NUL key, as the console's own read takes it, unless the terminal has
// hung up: then it is watched no more, and the console's read finds why. Keys beyond the bound
// are read all the same, since behind them may come the break.
void ReadKeysAhead() {
  uint8_t typed[512];
  ssize_t n = read(keysAhead.input, typed, sizeof typed);
  if (n < 0) {
    if (errno != EAGAIN && errno != EINTR) keysAhead.watching = false;
    return;
  }
  if (n == 0) {
    pollfd one{keysAhead.input, POLLIN, 0};
    if (poll(&one, 1, 0) > 0 && (one.revents & POLLHUP) != 0) {
      keysAhead.watching = false;
      return;
    }
    typed[0] = 0;
    n = 1;
  }
  if (keysAhead.breakIsKey && HoldsBreakKey(typed, static_cast<int>(n))) {
    keysAhead.count = 0;
    keysAhead.breakRead = true;
    NoteInterruption();
    return;
  }
  KeepKeys(typed, static_cast<int>(n));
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
  int count = std::min(keysAhead.count, capacity);
  std::memcpy(buffer, keysAhead.keys, static_cast<size_t>(count));
  std::memmove(keysAhead.keys, keysAhead.keys + count,
               static_cast<size_t>(keysAhead.count - count));
  keysAhead.count -= count;
  return count;
}

int KeysReadAhead() {
  return keysAhead.count;
}

void DropKeysReadAhead() {
  keysAhead.count = 0;
}

bool TakeBreakKeyReadAhead() {
  bool came = keysAhead.breakRead;
  keysAhead.breakRead = false;
  return came;
}

}  // namespace console
