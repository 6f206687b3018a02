// What the signal handlers share with the rest of the device, and the way out: what gives the
// terminal back, takes it over again, wakes the waits and writes to the terminal from inside a
// signal handler. Everything declared here is async-signal-safe, but where a contract says
// otherwise.
#pragma once

#include <signal.h>
#include <stddef.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <type_traits>

#include "console/model/capabilities.h"
#include "console/model/frame.h"

namespace console {

// Room before the held bytes for the autowrap off that taking the terminal over owes them.
inline constexpr int kOwedRoom = 64;

// Everything the signal handlers touch, and nothing else. The plain values are set before any
// handler is installed. A value that a handler or the device changes later is published
// after what it stands for: the bytes, then a release fence, then the flag or count that
// announces them (Publish); a reader looks at the flag or count first.
//
// Every value starts as zero, so that the structure takes no room in the program's file and no
// code runs for it before the start: a page of it is touched only once it is used. The small
// values come first, together; the held bytes, which fill a page only as they grow, last.
struct PosixTerminal {
  int outputFd = 0;  // the terminal written to, set by the device at its start
  int modesFd = 0;   // the terminal whose modes the program changes
  // A terminal description shared with other processes, which is non-blocking only while the
  // program holds it, with its status flags.
  bool shared = false;
  int sharedFlags = 0;
  bool drawn = false;
  bool rawMode = false;  // termios changed, `saved` to be put back
  bool utf8 = false;     // the terminal's encoding is UTF-8, whose characters span bytes
  const OutputCapabilities* can = nullptr;  // set by the device at its start
  termios saved{};
  termios raw{};
  termios line{};                              // the modes while the terminal edits a line
  sigset_t endingSignals{};                    // the signals that end the process through OnFatal
  volatile sig_atomic_t lineEditing = 0;       // the terminal edits the line being typed
  volatile sig_atomic_t active = 0;            // taken over and not yet given back
  volatile sig_atomic_t givingBack = 0;        // being given back, not yet done
  volatile sig_atomic_t givenBackForGood = 0;  // on the way out: never taken over again
  volatile sig_atomic_t breakPending = 0;
  volatile sig_atomic_t resizePending = 0;
  volatile sig_atomic_t freshLineOwed = 0;    // the terminal's cursor is not in column 1
  volatile sig_atomic_t autowrapOffOwed = 0;  // taken over: autowrap goes off before the screen
  volatile sig_atomic_t outputLetGo = 0;      // the way out has let the terminal's output go
  volatile sig_atomic_t stalled = 0;          // on the way out: no room, the restore goes first
  // What the terminal held was dropped after the last byte written to it: the start of a
  // character that byte may have ended inside is gone.
  volatile sig_atomic_t tailDropped = 0;
  // A break or an ending signal has come; the way out's waits end by `wayOutDeadline`, about a
  // second after the first of them (0 before), which the first to come sets, whichever
  // handler it runs in.
  volatile sig_atomic_t interrupted = 0;
  std::atomic<long long> wayOutDeadline{0};
  // The self-pipe that a signal writes to, so that a wait sees it even when the signal came
  // just before the wait began; 0 (never one of its ends, which are kept off the standard
  // streams) where there is none.
  volatile int wakeRead = 0;
  volatile int wakeWrite = 0;
  // The held screen bytes not yet written are heldBytes[kOwedRoom + heldBegin, kOwedRoom +
  // heldEnd): after room for what a take-over owes them, into which heldBegin goes below 0
  // once it is placed. A write of them moves heldBegin on as they go out, so that a signal
  // that ends the process meanwhile writes only the rest.
  volatile int heldBegin = 0;
  volatile int heldEnd = 0;
  // The rest of a character that the screen's bytes were given up in, where a write had sent
  // only its first bytes: the restore finishes it before its own bytes, which the terminal's
  // decoder would else take into the character.
  volatile sig_atomic_t cutRestSize = 0;
  char cutRest[3]{};
  // The bytes that give the terminal back, put together once for each giving back, so that an
  // ending signal that comes while they are being written writes the same again.
  volatile sig_atomic_t restoreSize = 0;
  char restore[64]{};
  char heldBytes[kOwedRoom + kFrameCapacity]{};
};
static_assert(std::atomic<long long>::is_always_lock_free, "written by signal handlers");

// The program's terminal, or its standard streams where there is none, as the handlers see it.
extern constinit PosixTerminal tty;

// Sets `flag` to `value` once everything written before it is in place, for a handler that
// comes at any moment, or for the device once a handler has run.
template <typename Flag>
void Publish(volatile Flag& flag, std::type_identity_t<Flag> value) {
  std::atomic_signal_fence(std::memory_order_release);
  flag = value;
}

// --- Waking the waits

// Opens the pipe through which a signal wakes whatever wait is under way. Once, at start.
void OpenWakeUp();

// Wakes the wait under way, or the next one if none is.
void WakeUp();

// The descriptor that a wait watches beside its own, readable once a signal has come; -1
// when none could be opened.
int WakeUpDescriptor();

// Empties the wake-up pipe. A wait that takes its wake-ups looks at the flags the signals set
// before it waits again, so that no signal goes unseen.
void TakeWakeUps();

// --- The way out

// A break or an ending signal has come. From now on the way out is under way, and its waits
// end about a second after the first such signal, whatever comes later.
void NoteInterruption();

// Whether a break or an ending signal has come.
bool Interrupted();

// The monotonic time in milliseconds by which the way out stops waiting for room; 0 before
// a break or an ending signal has come.
long long WayOutDeadline();

// Which bytes a write on the way out carries: the screen's give way to the restore.
enum class Share { Screen, Restore };

// Writes the bytes to the terminal, waiting for room with no end until a break or an ending
// signal has come, then as the way out allows: the screen's bytes until their share of its
// second is up, and not at all on a stalled terminal; the restore until its end. `progress`,
// where given, grows by the bytes sent. False when the terminal refused them: it has gone.
bool Send(const char* bytes, size_t count, Share share, volatile int* progress = nullptr);

// Gives the terminal back: in one write, the rest of a character that the screen's bytes were
// given up in, the colours, autowrap and a fresh line when owed or when the terminal is
// stalled (each only where the program changed it); then the saved modes.
// The write waits for room until `stopBy` when one is given (a stop), else as Send allows the
// restore. Does nothing where the terminal is not held; an ending signal that comes meanwhile
// does it all again.
void GiveBack(long long stopBy);

// The way out of the process: the terminal given back, and from here on no continue takes it
// over again.
void GiveBackForGood();

// The program's modes again, owed their give-back before they change; autowrap goes off before
// the next screen bytes, written where a wait for room is safe.
void TakeOver();

// Not async-signal-safe (the device's own, outside the handlers): adds `count` bytes after
// those held, which leaves them within a frame.
void HoldScreenBytes(const char* bytes, int count);

// Writes the held screen bytes, after the autowrap off a take-over owes them, in one write, as
// Send writes the screen's; nothing is held afterwards. False when the terminal refused them.
bool SendHeldScreenBytes();

// On the way out by an ending signal, the held screen bytes not yet written: the rest of a
// write of them that the signal cut short, or all of them.
void SendHeldOutput();

}  // namespace console
