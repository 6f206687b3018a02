// The terminal's entry in the terminal database, found and read once at start by the POSIX
// device.
#pragma once

#include "console/model/capabilities.h"

namespace console {

// Reads the entry of the terminal that TERM names and returns the table of what it can do
// (static, valid for the whole run); nullptr when TERM is unset or names no entry that the
// database holds whole, so the caller keeps what nearly every terminal understands.
const OutputCapabilities* ReadTerminalDatabase();

}  // namespace console
