// What the console's control events mean to the program: the break, or the end of its
// console (the window closed, the user logging off, the system shutting down).
#pragma once

namespace console {

enum class ControlAction { Break, HangUp, Ignore };

// The program's answer to the console's control event `event` (CTRL_..._EVENT).
ControlAction ActionForControlEvent(unsigned long event);

// The device's answer to a control event, on the system's thread that brings it (terminal.cpp):
// the break sets its flag, wakes the wait for keys and cuts short a call that blocks; the end
// of the console gives it back and ends the process. True when the event was taken.
bool TakeControlEvent(unsigned long event);

}  // namespace console
