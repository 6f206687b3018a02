#include "console/platform/posix/descriptors.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace console {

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

}  // namespace console
