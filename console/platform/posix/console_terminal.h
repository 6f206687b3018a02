// Which terminal the console shows on, so that a report named after it by any name (/dev/tty,
// /dev/stdout, its /dev/pts/N) goes through the console.
#pragma once

namespace console {

// Notes the terminal that the console shows on, open on `fd` for the whole run.
void NoteConsoleTerminal(int fd);

// Whether `fd` is open on the console's own terminal, by whatever name it was opened.
bool OnConsoleTerminal(int fd);

}  // namespace console
