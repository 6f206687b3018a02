#include "console/platform/posix/console_terminal.h"

#include <sys/stat.h>
#include <unistd.h>

#include "console/platform/posix/linux.h"

namespace console {
namespace {

// The console's terminal: the descriptor it is open on, noted at the start, and its device as
// the system tells terminals apart, looked up at the first question, so that the start asks
// nothing and a run that names no file never does.
struct ConsoleTerminal {
  bool noted = false;
  int fd = 0;
  bool lookedUp = false;
  bool known = false;  // the device was told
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
  consoleTerminal.noted = true;
  consoleTerminal.fd = fd;
}

bool OnConsoleTerminal(int fd) {
  if (!consoleTerminal.noted) return false;
  if (!consoleTerminal.lookedUp) {
    consoleTerminal.lookedUp = true;
    consoleTerminal.known = TerminalDevice(consoleTerminal.fd, consoleTerminal.device);
  }
  unsigned device = 0;
  return consoleTerminal.known && TerminalDevice(fd, device) && device == consoleTerminal.device;
}

}  // namespace console
