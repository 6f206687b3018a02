// What the console's control events mean to the program: the break, or the end of its
// console (the window closed, the user logging off, the system shutting down).
#pragma once

namespace console {

enum class ControlAction { Break, HangUp, Ignore };

// The program's answer to the console's control event `event` (CTRL_..._EVENT).
ControlAction ActionForControlEvent(unsigned long event);

}  // namespace console
