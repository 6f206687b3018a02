// The code page in which the program's text leaves the screen: a transcript written to a file
// or a pipe, the keys typed, and the names of files, all as the console's own code page
// (866 on a Russian system), so that a file shown with the console's tools reads right.
#pragma once

#include <cstdint>

namespace console {

// The console's output code page, or the system's OEM code page where the process has no
// console, or 866 where that one has no Cyrillic letters; found once and the same for the
// whole run.
unsigned TextCodePage();

// The text code page for a console whose code page is `found`: that one where it has the
// Cyrillic letters, else 866.
unsigned TextCodePageFor(unsigned found);

// Writes `c` in `codePage` into `out` (room for kMaxEncodedBytes); returns the number of
// bytes, 0 when the code page has no such character.
int EncodeInCodePage(unsigned codePage, wchar_t c, uint8_t* out);

// Turns the text `bytes` in `codePage` into UTF-16 in `out`, ended by a zero; false when it
// does not fit or does not convert.
bool WidenText(unsigned codePage, const char* bytes, wchar_t* out, int capacity);

}  // namespace console
