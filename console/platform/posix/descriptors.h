// What the POSIX terminal and file system both need of a descriptor: one of the program's own
// kept off the standard streams' numbers, the wake-up that lets a signal reach every wait, the
// one write that waits for room, and whether a file is the console's own terminal.
#pragma once

#include <signal.h>
#include <stddef.h>

namespace console {

// Moves a descriptor of the program's own off 0, 1 and 2, which belong to the standard
// streams even when those are closed; a negative one (a failed open) is passed on as it is.
int AboveStandardStreams(int fd);

// --- Waking the waits

// Opens the pipe through which a signal wakes whatever wait is under way. Once, at start.
void OpenWakeUp();

// Async-signal-safe: wakes the wait under way, or the next one if none is.
void WakeUp();

// The descriptor that a wait watches beside its own, readable once a signal has come; -1
// when none could be opened.
int WakeUpDescriptor();

// Async-signal-safe: empties the wake-up pipe. A wait that takes its wake-ups looks at the
// flags the signals set before it waits again, so that no signal goes unseen.
void TakeWakeUps();

// --- The way out

// Async-signal-safe: a break or an ending signal has come. From now on the way out is under
// way, and its waits end about a second after the first such signal, whatever comes later.
void NoteInterruption();

// Whether a break or an ending signal has come.
bool Interrupted();

// The monotonic time in milliseconds by which the way out stops waiting for room; 0 before
// a break or an ending signal has come.
long long WayOutDeadline();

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
// goes on through every signal but a break or an ending signal. A write with a deadline asks
// for room before it writes, so that it never blocks, not even on a descriptor that blocks.
// `progress`, where given, grows by the bytes sent, for a signal handler that comes meanwhile;
// the `held` signals, where given, wait from before each write until its bytes are counted.
WriteOutcome WriteWaiting(int fd, const void* bytes, size_t count, long long deadlineMs,
                          volatile int* progress = nullptr, const sigset_t* held = nullptr);

// Async-signal-safe: whether `fd` takes at least one byte now.
bool HasRoom(int fd);

// --- The console's terminal

// Notes the terminal that the console shows on, open on `fd`.
void NoteConsoleTerminal(int fd);

// Whether `fd` is open on the console's own terminal, by whatever name it was opened.
bool OnConsoleTerminal(int fd);

}  // namespace console
