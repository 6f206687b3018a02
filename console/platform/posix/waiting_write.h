// The one write that waits for room, which the device and the file system share: a terminal
// that does not read, or a pipe that someone made non-blocking, holds it up only until the
// break or an ending signal (the wake-up of way_out.h reaches its waits) or its deadline.
#pragma once

#include <signal.h>
#include <stddef.h>

namespace console {

// Async-signal-safe: the monotonic clock, in milliseconds, which the deadlines are on.
long long NowMs();

// How a waiting write ended.
enum class WriteEnd {
  Written,      // every byte went out
  Interrupted,  // a write with no deadline met a break or an ending signal
  TimedOut,     // the deadline passed first
  Failed,       // the descriptor refused the bytes: `error` says why
};

struct WriteOutcome {
  size_t count;  // the bytes that went out
  WriteEnd end;
  int error;  // the system's error number when Failed
};

// Async-signal-safe: writes the bytes to `fd`, waiting for room where the descriptor is full
// (a terminal that does not read, a pipe that someone made non-blocking). The wait goes on
// until `deadlineMs` on the monotonic clock, through every signal; with no deadline (0) it
// goes on through every signal but a break or an ending signal, and reads the keys typed
// meanwhile ahead of the console (keys_ahead.h; not async-signal-safe then). A write with a
// deadline asks for room before it writes, so that it never blocks, not even on a descriptor that
// blocks. `progress`, where given, grows by the bytes sent, for a signal handler that comes
// meanwhile; the `held` signals, where given, wait from before each write until its bytes are
// counted.
WriteOutcome WriteWaiting(int fd, const void* bytes, size_t count, long long deadlineMs,
                          volatile int* progress = nullptr, const sigset_t* held = nullptr);

// Async-signal-safe: whether `fd` takes at least one byte now.
bool HasRoom(int fd);

}  // namespace console
