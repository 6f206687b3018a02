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
  // Where the console holds the screen's bytes not yet written, and how far a write of them
  // has gone: a signal that ends the process meanwhile writes the rest. The console empties
  // the held frame before it hands its bytes to WriteOutput.
  const Frame* held = nullptr;
  volatile sig_atomic_t heldInFlight = 0;  // WriteOutput is writing bytes of the held frame
  volatile int heldCount = 0;              // the bytes that write was given
  volatile int heldSent = 0;               // of those, the ones that went out
  bool inputEnded = false;
  const OutputCapabilities* can = &kEcma48Terminal;
};

// The program's terminal, or its standard streams where there is none.
extern PosixTerminal tty;

// Which bytes a write on the way out carries: the screen's give way to the restore.
enum class Share { Screen, Restore };

// Writes the bytes to the terminal, after the `ahead` ones in the same write (not
// async-signal-safe then), waiting for room with no end until a break or an ending signal has
// come, then as the way out allows: the screen's bytes until their share of its second is up,
// and not at all on a stalled terminal; the restore until its end. False when the terminal
// refused them: it has gone.
bool Send(const char* bytes, size_t count, Share share, volatile int* progress = nullptr,
          const char* ahead = nullptr, size_t aheadCount = 0);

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

// On the way out by an ending signal, the console's screen bytes not yet written: the rest of
// a write of them that the signal cut short, or what is held.
void SendHeldOutput();

}  // namespace console
