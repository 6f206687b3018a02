// What the console's own files share and no other folder needs.
#pragma once

#include <cstdint>

#include "console/charset.h"

namespace console::internal {

// Puts bytes on the screen model (and into the plain-text stream).
void PutConsoleBytes(const uint8_t* bytes, int count);
// Shows the output operation just ended and takes a pending keyboard break.
void EndConsoleOutput();
// True when standard output is where the console shows itself.
bool StandardOutputIsConsole();
// The terminal's encoding, for file names.
const Charset& TerminalCharset();
// Whether the terminal's cursor stands in column 1; read by the signal handlers that give the
// terminal back, to know whether a fresh line is owed.
extern volatile int cursorAtLineStart;
// The console's part of every way out: show what is pending, give the terminal back.
void CloseConsole();

}  // namespace console::internal
