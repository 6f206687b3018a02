// The console's one contact with the terminal: keys in, the screen out (as bytes, or as cells
// where the device takes cells), the break and the size, and the facts found when the
// terminal was opened.
//
// One implementation per platform folder under console/platform/ (posix, web, windows); the
// unit tests put a fake in its place, so everything above it runs without a terminal. What
// only some devices can do is a capability with a default that does without it, named for
// what it does, so that a device that lacks it writes nothing for it.
#pragma once

#include <cstdint>

#include "console/model/capabilities.h"
#include "console/model/screen.h"

namespace console {

// How the screen reaches the user.
enum class OutputStyle {
  Drawn,  // a terminal: cells, colours and cursor by escape sequences
  Cells,  // a console that takes cells: the device puts the screen model on it itself
  Plain,  // a pipe, a file or a terminal without cursor addressing: characters and line ends
};

// What ReadInput found, besides a number of bytes.
inline constexpr int kTimedOut = 0;      // nothing came within the time
inline constexpr int kEndOfInput = -1;   // the input has ended, for good
inline constexpr int kInterrupted = -2;  // woken early: look for a break or resize

struct Device {
  virtual ~Device() = default;
  // Waits at most `timeoutMs` (forever when negative) for key bytes; returns their number,
  // kTimedOut, kInterrupted, or kEndOfInput once the input has ended.
  virtual int ReadInput(uint8_t* buffer, int capacity, int timeoutMs) = 0;
  // The screen as bytes (the Drawn and Plain styles). Adds the bytes of one output operation
  // after those the device holds, to be written when the program next waits; `count` fits in
  // a frame with what is held, since the caller writes what is held first when it would not.
  // Held bytes are the device's own: a way out by an ending signal writes those not yet
  // written before giving the terminal back, or, where the terminal does not read, drops them
  // after the restore, since their colours would undo it.
  virtual void HoldBytes(const uint8_t* bytes, int count) = 0;
  // Writes what the device holds, in one write where the system allows, waiting as long as
  // the output is full, and holds nothing afterwards; once a break has come (it stays to be
  // taken), a terminal that does not read is waited on for about a second and what does not
  // fit is dropped. An output that has gone away ends the process as a hang-up does.
  virtual void WriteHeldBytes() = 0;
  // Once per refusal, the program's code for an output that refused the held bytes without
  // having gone away (a full device: kDiskFull); 0 when none did. A device whose output refuses
  // nothing but by going away keeps this default.
  virtual uint16_t TakeOutputFailure() { return 0; }
  // The screen as cells (the Cells style): makes the console show `screen` (its cells,
  // colours, cursor and bells), sending only what changed since the last call, or all of it
  // after a clear or a resize the device reported. A device that takes no cells keeps this
  // default.
  virtual void ShowCells(const ScreenModel& screen) { (void)screen; }
  // Drops the keys typed ahead and not yet read.
  virtual void DiscardInput() = 0;
  // True once per keyboard break (the interrupt signal, or the break key where it comes as a
  // key) since the last call.
  virtual bool BreakSignalled() = 0;
  // True once per change of the terminal's size since the last call, with the new size.
  virtual bool ResizeSignalled(int& columns, int& rows) = 0;
  // Notes whether the terminal's cursor stands in column 1 once what is held is shown, so
  // that giving the terminal back (from any way out) knows whether a fresh line is owed.
  virtual void NoteCursorAtLineStart(bool atLineStart) = 0;
  // Lets the terminal's own line discipline read the line about to be typed, editing and
  // echoing it as the terminal is set to (on), or takes that back so that keys come one by
  // one without echo (off); true while the terminal edits. Only a terminal that shows plain
  // text does, and not for keys typed ahead; a device whose terminal never does keeps this
  // default.
  virtual bool LetTerminalEditLines(bool on) {
    (void)on;
    return false;
  }
  // Gives the terminal back as it was found: colours, autowrap, a fresh line when owed, then
  // the modes, waiting about a second at most for a terminal that does not read (which gets
  // the rest when it reads again). Safe to call twice.
  virtual void Release() = 0;
};

// What the platform found when it opened its terminal: the facts the console starts from.
struct TerminalFacts {
  Device* device;
  OutputStyle style;
  int columns;  // the screen's size
  int rows;
  const char* codeset;  // the terminal's character set, as the C library names it
  const OutputCapabilities* capabilities;
  // The screen goes out on the process's standard output itself (as a transcript in a pipe or
  // a file, say), so that standard output shows what the console shows and nothing else.
  bool screenOnStandardOutput;
  // The colours of the cell under the cursor, blink bit clear, where the terminal can tell;
  // light grey on black where it cannot.
  TextAttribute startAttribute = kStartAttribute;
};

// Opens the platform's terminal and reports what it found; from then on the terminal is given
// back on every way out of the process.
TerminalFacts OpenTerminal();

}  // namespace console
