#include "console/platform/windows/control.h"

#include <windows.h>

namespace console {

ControlAction ActionForControlEvent(unsigned long event) {
  switch (event) {
    // Ctrl-C reaches the program as a key; an event of it comes only from another program,
    // which means it as the break.
    case CTRL_BREAK_EVENT:
    case CTRL_C_EVENT:
      return ControlAction::Break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      return ControlAction::HangUp;
    default:
      return ControlAction::Ignore;
  }
}

}  // namespace console
