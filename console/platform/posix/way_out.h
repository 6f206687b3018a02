// The terminal as the program holds it, and the way out: what gives the terminal back, takes it
// over again, and writes to it from inside a signal handler. Everything declared here is
// async-signal-safe, but where a contract says otherwise.
#pragma once

#include <signal.h>
#include <stddef.h>
#include <termios.h>
#include <unistd.h>

#include "console/model/capabilities.h"
#include "console/model/frame.h"

namespace console {

// Room before the held bytes for the autowrap off that taking the terminal over owes them.
inline constexpr int kOwedRoom = 64;

// Everything the signal handlers touch: plain values set before any handler is installed.
struct PosixTerminal {
  int inputFd = STDIN_FILENO;
  int outputFd = STDOUT_FILENO;
  int modesFd = STDIN_FILENO;  // the terminal whose modes the program changes
  // The status flags of a terminal description shared with other processes, which is
  // non-blocking only while the program holds it; -1 when the description is the program's.
  int sharedFlags = -1;
  bool drawn = false;
  bool inputIsTerminal = false;  // a read of nothing there is a hang-up, not an end of input
  bool readNothingLast = false;  // the last read from that terminal gave nothing
  bool rawMode = false;          // termios changed, `saved` to be put back
  bool breakIsKey = false;       // no signal characters: Ctrl-\ comes in as a byte
  bool editsLines = false;       // the terminal's own line discipline may read typed lines
  int shownAhead = 0;            // of the keys waiting, those the terminal echoed as they came
  termios saved{};
  termios raw{};
  termios line{};                              // the modes while the terminal edits a line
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
  sigset_t endingSignals{};                   // the signals that end the process through OnFatal
  // The screen's bytes held and not yet written: heldBytes[heldBegin, heldEnd). A write of
  // them moves heldBegin on as they go out, so that a signal that ends the process meanwhile
  // writes only the rest.
  volatile int heldBegin = kOwedRoom;
  volatile int heldEnd = kOwedRoom;
  bool inputEnded = false;
  const OutputCapabilities* can = &kEcma48Terminal;
};

// The program's terminal, or its standard streams where there is none.
extern PosixTerminal tty;

// The held screen bytes, after room for what is owed before them.
extern char heldBytes[kOwedRoom + kFrameCapacity];

// Which bytes a write on the way out carries: the screen's give way to the restore.
enum class Share { Screen, Restore };

// Writes the bytes to the terminal, waiting for room with no end until a break or an ending
// signal has come, then as the way out allows: the screen's bytes until their share of its
// second is up, and not at all on a stalled terminal; the restore until its end. `progress`,
// where given, grows by the bytes sent. False when the terminal refused them: it has gone.
bool Send(const char* bytes, size_t count, Share share, volatile int* progress = nullptr);

// Gives the terminal back: in one write, the colours, autowrap and a fresh line when owed or
// when the terminal is stalled (each only where the program changed it); then the saved modes.
// The write waits for room until `stopBy` when one is given (a stop), else as Send allows the
// restore. Does nothing where the terminal is not held; an ending signal that comes meanwhile
// does it all again.
void GiveBack(long long stopBy);

// The way out of the process: the terminal given back, and from here on no continue takes it
// over again.
void GiveBackForGood();

// The program's modes again; autowrap goes off before the next screen bytes, written where a
// wait for room is safe.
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
