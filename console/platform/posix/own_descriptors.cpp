/*
 * Swaps a descriptor numbered 0 to 2 for a duplicate at 3 or above.
 */
#include "console/platform/posix/own_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

namespace console {

int AboveStandardStreams(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  // Closed even when duplicating failed, so a returned -1 leaves nothing open.
  close(fd);
  return moved;
}

}  // namespace console
