// What the POSIX terminal and file system both need of a descriptor: one of the program's own
// kept off the standard streams' numbers, the one write that waits for room (which the
// wake-up of way_out.h reaches), and whether a file is the console's own terminal.
#pragma once

#include <signal.h>
#include <stddef.h>
#include <stdint.h>

namespace console {

// Moves a descriptor of the program's own off 0, 1 and 2, which belong to the standard
// streams even when those are closed; a negative one (a failed open) is passed on as it is.
int AboveStandardStreams(int fd);

// Async-signal-safe: the monotonic clock, in milliseconds.
long long NowMs();

// --- The waiting write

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
// goes on through every signal but a break or an ending signal, and reads the keys ahead where
// the break may come as one (not async-signal-safe then). A write with a deadline asks
// for room before it writes, so that it never blocks, not even on a descriptor that blocks.
// `progress`, where given, grows by the bytes sent, for a signal handler that comes meanwhile;
// the `held` signals, where given, wait from before each write until its bytes are counted.
WriteOutcome WriteWaiting(int fd, const void* bytes, size_t count, long long deadlineMs,
                          volatile int* progress = nullptr, const sigset_t* held = nullptr);

// Async-signal-safe: whether `fd` takes at least one byte now.
bool HasRoom(int fd);

// --- The break key

// Notes `fd` as the terminal whose keys bring the break as a byte, since it signals nothing
// (one that is not the controlling terminal): the waits that have no end of their own read
// its keys ahead from then on, so that the break key ends them as the break signal does.
void NoteBreakKeyInput(int fd);

// Whether the break may come as a key (NoteBreakKeyInput).
bool BreakComesAsAKey();

// Waits at most `timeoutMs` for keys on the break key's terminal, or for a signal, and reads
// the keys ahead; true once a break or an ending signal has come.
bool InterruptedWithin(int timeoutMs);

// Takes the keys read ahead, at most `capacity` of them; 0 when there are none.
int TakeKeysReadAhead(uint8_t* buffer, int capacity);

// How many keys are read ahead and not yet taken.
int KeysReadAhead();

// Drops the keys read ahead, as the terminal drops those typed ahead.
void DropKeysReadAhead();

// True once per break key read ahead; the keys before it went with it, as they do where the
// terminal signals it.
bool TakeBreakKeyReadAhead();

// --- The console's terminal

// Notes the terminal that the console shows on, open on `fd`.
void NoteConsoleTerminal(int fd);

// Whether `fd` is open on the console's own terminal, by whatever name it was opened.
bool OnConsoleTerminal(int fd);

}  // namespace console
