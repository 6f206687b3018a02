// The few calls whose form differs between Linux and the other POSIX systems (the BSDs,
// macOS): each is chosen in linux.cpp alone, so that the rest of the folder serves them all.
#pragma once

#include <termios.h>

namespace console {

// Sets the modes of the terminal on `fd` at once (as tcsetattr with TCSANOW does); false
// where the terminal refused them. Async-signal-safe.
bool SetTerminalModes(int fd, const termios& modes);

// Opens a pipe whose two ends are non-blocking and closed on exec, in `fds` as pipe() leaves
// them; false when none could be opened.
bool OpenNonBlockingPipe(int fds[2]);

// The highest signal number the system delivers, real-time signals included.
int HighestSignal();

// The device of the terminal open on `fd` as the kernel knows it, also where it was opened
// by the name of the controlling terminal (/dev/tty); false for anything but a terminal, and
// where the system cannot tell, where the name's own device then stands for it.
bool TerminalDeviceOf(int fd, unsigned& device);

}  // namespace console
