// What the POSIX terminal and file system both need of a descriptor: one of the program's own
// kept off the standard streams' numbers, a write that waits for room, and whether a file is
// the console's own terminal.
#pragma once

namespace console {

// Moves a descriptor of the program's own off 0, 1 and 2, which belong to the standard
// streams even when those are closed; a negative one (a failed open) is passed on as it is.
int AboveStandardStreams(int fd);

// How a wait for room ended.
enum class Room { Made, Interrupted, TimedOut };

// Waits until `fd` takes more bytes (or reports why it cannot), at most `timeoutMs` (forever
// when negative); a signal cuts the wait short, and so does a byte to read on `wakeFd` when
// it is not negative.
Room WaitForRoom(int fd, int wakeFd, int timeoutMs);

// Notes the terminal that the console shows on, open on `fd`.
void NoteConsoleTerminal(int fd);

// Whether `fd` is open on the console's own terminal, by whatever name it was opened.
bool OnConsoleTerminal(int fd);

}  // namespace console
