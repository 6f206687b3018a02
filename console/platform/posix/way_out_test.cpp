// The wake-up pipe, made at the first wait rather than at the start.
#include "console/platform/posix/way_out.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace console {
namespace {

// What the child found wrong, as its exit status: 0 for nothing.
int WakeUpInAFreshProcess() {
  tty.wakeRead = 0;  // as the program starts
  tty.wakeWrite = 0;
  WakeUp();
  if (WakeUpDescriptor() != -1) return 1;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) close(fd);
  OpenWakeUp();
  int fd = WakeUpDescriptor();
  if (fd <= STDERR_FILENO || tty.wakeWrite <= STDERR_FILENO) return 2;
  OpenWakeUp();
  if (WakeUpDescriptor() != fd) return 3;
  WakeUp();
  pollfd one{fd, POLLIN, 0};
  if (poll(&one, 1, 0) != 1) return 4;
  TakeWakeUps();
  if (poll(&one, 1, 0) != 0) return 5;
  return 0;
}

// A wake-up before the pipe is made does nothing (the flags the signals set are looked at after
// the pipe is made); the pipe is made once, off the standard streams even where they are
// closed, and a wake-up then makes it readable until the wakes are taken.
TEST(WakeUp, IsMadeOnceAtTheFirstWaitOffTheStandardStreams) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(WakeUpInAFreshProcess());
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  const char* faults[] = {"",
                          "a descriptor before the pipe was made",
                          "an end of the pipe on a standard stream",
                          "a second pipe",
                          "a wake-up not seen",
                          "a wake-up not taken"};
  EXPECT_EQ(WEXITSTATUS(status), 0) << faults[WEXITSTATUS(status) % 6];
}

}  // namespace
}  // namespace console
