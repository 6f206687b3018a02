#include "console/platform/posix/descriptors.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace console {
namespace {

// The console's terminal, as the system tells terminals apart; none until one is noted.
bool consoleNoted = false;
unsigned consoleDevice = 0;

// The device of the terminal open on `fd`: the terminal itself, also where it was opened by
// the name of the controlling terminal (/dev/tty), whose own device number stands for any.
bool TerminalDevice(int fd, unsigned& device) {
  if (isatty(fd) == 0) return false;
#ifdef TIOCGDEV
  if (ioctl(fd, TIOCGDEV, &device) == 0) return true;
#endif
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  device = static_cast<unsigned>(info.st_rdev);
  return true;
}

}  // namespace

int AboveStandardStreams(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  return moved;
}

Room WaitForRoom(int fd, int wakeFd, int timeoutMs) {
  pollfd fds[2] = {{fd, POLLOUT, 0}, {wakeFd, POLLIN, 0}};
  int ready = poll(fds, wakeFd >= 0 ? 2 : 1, timeoutMs);
  if (ready < 0) return errno == EINTR ? Room::Interrupted : Room::Made;
  if (ready == 0) return Room::TimedOut;
  return fds[0].revents != 0 ? Room::Made : Room::Interrupted;
}

void NoteConsoleTerminal(int fd) {
  consoleNoted = TerminalDevice(fd, consoleDevice);
}

bool OnConsoleTerminal(int fd) {
  unsigned device = 0;
  return consoleNoted && TerminalDevice(fd, device) && device == consoleDevice;
}

}  // namespace console
