// A console that closes with the program: opened for it alone (by a double click on dopkod.exe),
// it takes the program's last message with it the moment the program ends.
#pragma once

#include <windows.h>

#include "console/platform/windows/console_api.h"

namespace console {

// On a console that no other process shares, with `output` on it, keeps what was last written
// there (a run-time error's message) in view: adds one line that says so and waits for a key
// pressed from then on. Does nothing on a console another program shares (cmd, PowerShell, a
// terminal window), which stays open after the program, or where `output` is not the console.
void KeepMessageOnOwnConsole(ConsoleApi& api, HANDLE input, HANDLE output);

}  // namespace console
