// The system's error numbers in the program's own codes: the POSIX file system's one table.
#pragma once

#include "console/platform/filesystem.h"

namespace console {

// The program's code for the error number `errorNumber` (errno): 0 for 0, kCallInterrupted
// for a call that a signal cut short (the break: the other signals restart the calls that
// wait), and a general failure for a number the program does not tell apart.
FileError FileErrorOf(int errorNumber);

}  // namespace console
