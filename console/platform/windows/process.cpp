// The process's end on Windows: as on other systems, but a run-time error's message waits for
// a key first on a console that would close with the program and take the message with it.
#include "console/platform/process.h"

#include <windows.h>

#include <cstdlib>

#include "console/platform/windows/console_api.h"
#include "console/platform/windows/own_console.h"

namespace console {

namespace {

// The statuses of the run-time error stop: neither the normal end (0) nor the break (255).
bool IsRuntimeErrorStatus(int status) {
  return status > 0 && status < 255;
}

}  // namespace

void EndProcess(int status) {
  if (IsRuntimeErrorStatus(status)) {
    HANDLE keys =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (keys != INVALID_HANDLE_VALUE)
      KeepMessageOnOwnConsole(SystemConsole(), keys, GetStdHandle(STD_OUTPUT_HANDLE));
  }
  std::exit(status);
}

}  // namespace console
