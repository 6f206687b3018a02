// The system's error codes in the program's own codes: the Windows file system's one table.
#pragma once

#include "console/platform/filesystem.h"

namespace console {

// The program's code for the system's error `code` (GetLastError) of a failed call:
// kCallInterrupted for a blocked call that the break cut short, and a general failure for a
// code the program does not tell apart.
FileError FileErrorOf(unsigned long code);

}  // namespace console
