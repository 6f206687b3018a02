// The system's error codes as the C library numbers them, the numbers the text files turn
// into the program's codes.
#pragma once

#include "console/platform/filesystem.h"

namespace console {

// The error number of the system's error `code` (GetLastError); EIO for one the program does
// not tell apart.
SystemError ErrnoOfSystemError(unsigned long code);

}  // namespace console
