// Linux's own forms of a few calls, and beside each what the BSDs and macOS have in its place,
// chosen when the program is built. Nothing else in this folder asks which system it is on.
#include "console/platform/posix/linux.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

namespace console {

#if defined(__linux__) && \
    (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__) || defined(__arm__))

// The modes as the kernel takes them on these machines: the C library's own structure adds
// room for more control characters and the speeds, which the kernel keeps in the control
// flags. Its tcsetattr reads the modes back before and after setting them; one call does.
struct KernelModes {
  tcflag_t inputFlags;
  tcflag_t outputFlags;
  tcflag_t controlFlags;
  tcflag_t localFlags;
  cc_t lineDiscipline;
  cc_t characters[19];
};

bool SetTerminalModes(int fd, const termios& modes) {
  KernelModes kernel{modes.c_iflag, modes.c_oflag, modes.c_cflag, modes.c_lflag, modes.c_line, {}};
  memcpy(kernel.characters, modes.c_cc, sizeof kernel.characters);
  return ioctl(fd, TCSETS, &kernel) == 0;
}

#else

bool SetTerminalModes(int fd, const termios& modes) {
  return tcsetattr(fd, TCSANOW, &modes) == 0;
}

#endif

#if defined(__linux__)

bool OpenNonBlockingPipe(int fds[2]) {
  return pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0;
}

// The real-time signals end the process by default, and their last number is known only at
// run time.
int HighestSignal() {
  return SIGRTMAX;
}

bool TerminalDeviceOf(int fd, unsigned& device) {
  return ioctl(fd, TIOCGDEV, &device) == 0;
}

#else

// A pipe and then its flags, where Linux has one call; the program has one thread, so nothing it
// starts can come between them and take the ends.
bool OpenNonBlockingPipe(int fds[2]) {
  if (pipe(fds) != 0) return false;
  for (int i = 0; i < 2; ++i) {
    fcntl(fds[i], F_SETFD, FD_CLOEXEC);
    fcntl(fds[i], F_SETFL, fcntl(fds[i], F_GETFL) | O_NONBLOCK);
  }
  return true;
}

// The signals below NSIG: all that macOS has. A BSD's real-time signals, where it has them, lie
// beyond NSIG and keep their defaults.
int HighestSignal() {
  return NSIG - 1;
}

// No such call: the device that fstat tells stands for it.
bool TerminalDeviceOf(int, unsigned&) {
  return false;
}

#endif

}  // namespace console
