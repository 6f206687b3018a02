#include "console/platform/posix/console_terminal.h"

#include <sys/stat.h>
#include <unistd.h>

#include "console/platform/posix/linux.h"

namespace console {
namespace {

// The console's terminal, as the system tells terminals apart; none until one is noted.
struct ConsoleTerminal {
  bool noted = false;
  unsigned device = 0;
};

constinit ConsoleTerminal consoleTerminal;

// The device of the terminal open on `fd`: the terminal itself, also where it was opened by
// the name of the controlling terminal (/dev/tty), whose own device number stands for any.
// Where the system tells a terminal's device, it tells none for anything else: that one call
// answers both questions.
bool TerminalDevice(int fd, unsigned& device) {
  if (TerminalDeviceOf(fd, device)) return true;
  if (isatty(fd) == 0) return false;
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  device = static_cast<unsigned>(info.st_rdev);
  return true;
}

}  // namespace

void NoteConsoleTerminal(int fd) {
  consoleTerminal.noted = TerminalDevice(fd, consoleTerminal.device);
}

bool OnConsoleTerminal(int fd) {
  unsigned device = 0;
  return consoleTerminal.noted && TerminalDevice(fd, device) && device == consoleTerminal.device;
}

}  // namespace console
