#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "console/model/frame.h"
#include "console/platform/device.h"

namespace console {
namespace {

// How the console stands with its held bytes when an ending signal comes.
enum class HeldState {
  Waiting,             // held, not yet written
  Written,             // written
  WrittenThenNewOnes,  // written, and new ones held since
};

Frame held;

// In a child on the terminal `terminal`: opens it as the program does, holds "HELD" in the
// way `state` says, and is ended by SIGTERM.
[[noreturn]] void EndWithHeldBytes(int terminal, HeldState state) {
  setsid();
  ioctl(terminal, TIOCSCTTY, 0);
  for (int fd = 0; fd < 3; ++fd) dup2(terminal, fd);
  setenv("TERM", "xterm", 1);
  setenv("LANG", "C.UTF-8", 1);
  TerminalFacts facts = OpenTerminal();
  facts.device->HoldOutputIn(held);
  std::memcpy(held.bytes, "HELD", 4);
  held.size = 4;
  if (state != HeldState::Waiting) {
    // As the console does: emptied before its bytes are handed over.
    held.size = 0;
    facts.device->WriteOutput(held.bytes, 4);
  }
  if (state == HeldState::WrittenThenNewOnes) {
    std::memcpy(held.bytes, "MORE", 4);
    held.size = 4;
  }
  raise(SIGTERM);
  _exit(1);
}

// Everything the child wrote to the terminal whose other side is `master`, once it has ended.
std::string ReadToTheEnd(int master) {
  std::string out;
  char buffer[4096];
  for (pollfd one{master, POLLIN, 0}; poll(&one, 1, 2000) > 0;) {
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

TEST(PosixTerminal, AnEndingSignalWritesTheHeldBytesOnceBeforeTheRestore) {
  struct Case {
    const char* name;
    HeldState state;
    const char* shown;  // what the terminal is sent, from the start
  } cases[] = {
      {"held", HeldState::Waiting, "\x1b[?7lHELD\x1b[0m\x1b[?7h"},
      {"written already", HeldState::Written, "\x1b[?7lHELD\x1b[0m\x1b[?7h"},
      {"new ones since", HeldState::WrittenThenNewOnes, "\x1b[?7lHELDMORE\x1b[0m\x1b[?7h"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    pid_t child = fork();
    if (child == 0) EndWithHeldBytes(terminal, c.state);
    close(terminal);
    int raw = 0;
    ASSERT_EQ(waitpid(child, &raw, 0), child);
    EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGTERM);
    EXPECT_EQ(ReadToTheEnd(master), c.shown);
    close(master);
  }
}

}  // namespace
}  // namespace console
