// The terminal's entry in the terminal database, read once at start by the POSIX device.
#pragma once

#include "console/model/capabilities.h"

namespace console {

// Reads the entry of the terminal that TERM names, for the terminal on `fd`, and returns the
// table of what it can do (static, valid for the whole run); nullptr when TERM is unset or the
// database has no such entry, so the caller keeps what nearly every terminal understands.
const OutputCapabilities* ReadTerminalDatabase(int fd);

}  // namespace console
