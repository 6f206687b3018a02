// Reads and writes on streams: ConsoleInput's typed line, the screen, and open text files.
// Each write is one output operation: the value, right-aligned in its width (blanks before
// it, nothing cut), then shown on the console or passed on to a device or standard output.
// On a failure PendingIoError is set, the rest does nothing, and a read yields 0 or empty.
#pragma once

#include <cstdint>

#include "console/model/cp866.h"
#include "console/textfile.h"

namespace console {

// Writes the text's bytes.
void WriteText(TextFile& file, TextView text, int16_t width = 0);
// Writes one character.
void WriteChar(TextFile& file, uint8_t ch, int16_t width = 0);
// Writes the value in decimal, "-" before a negative one.
void WriteInteger(TextFile& file, int32_t value, int16_t width = 0);
// Writes the value in fixed notation with `decimals` places, rounded half away from zero.
void WriteReal(TextFile& file, double value, int16_t width, int16_t decimals);
// Writes CR LF.
void WriteLineEnd(TextFile& file);

// Reads the next integer token, over line ends; 106 for anything that is not one.
int32_t ReadInteger(TextFile& file);
// Reads up to `maxLength` bytes of the current line, leaving its end unread.
void ReadText(TextFile& file, ShortText& text, int maxLength);
// Skips the rest of the current line, its CR and one LF after it; when nothing is left of
// the line, waits for a whole new line and skips all of it.
void ReadLineEnd(TextFile& file);

}  // namespace console
