// The device's start on a console, apart from finding which streams are consoles, so that the
// unit tests can start it on a console of their own.
#pragma once

#include <windows.h>

#include "console/platform/device.h"
#include "console/platform/windows/console_api.h"

namespace console {

// What the device finds at start: its streams, and which of them are the console's.
struct DeviceStreams {
  HANDLE input;
  HANDLE output;
  bool consoleInput;  // keys as the console's events, else the bytes of a file or pipe
  bool cells;         // the screen on the console, else plain text to `output`
};

// Takes the console over through `api` (its modes saved and set, the control handler and the
// way out installed) and reports what it found; OpenTerminal's work once it knows `streams`.
TerminalFacts OpenDevice(ConsoleApi& api, const DeviceStreams& streams);

}  // namespace console
