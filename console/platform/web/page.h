// The page's side of the browser platform, as the browser file system needs it. Defined in
// terminal.cpp, the one file that talks to the page.
#pragma once

#include <cstdint>

#include "console/platform/filesystem.h"

namespace console {

// Puts the bytes on the page's terminal at once, as a terminal's output stream would.
void ShowOnPage(const uint8_t* bytes, int count);

// Creates the file `name` in the page's folder, or empties it, and opens it for writing;
// returns the open file's number.
int CreatePageFile(const char* name);

// Opens the page's existing file `name` for writing at its end; returns the open file's
// number, or -1 when there is no such file.
int OpenPageFile(const char* name);

// Adds the bytes at the end of the open file `number`.
void AppendToPageFile(int number, const uint8_t* bytes, int count);

// Closes the open file `number`, waiting while the page tries to keep it in the browser's
// storage: 0, kInvalidHandle when no such file was open, or kCallInterrupted when the break
// was typed during the wait.
FileError ClosePageFile(int number);

}  // namespace console
