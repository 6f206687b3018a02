// The held screen bytes on a way out by an ending signal, through the console's own output
// path on a real pseudo-terminal: written once, the rest of a write cut short and no more,
// before the restore, with a fresh line where the cursor is not in column 1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/output.h"
#include "console/runtime.h"

namespace console {
namespace {

// A pseudo-terminal: the test reads `master`; the child runs on `terminal`.
struct Pty {
  int master = -1;
  int terminal = -1;
};

Pty OpenPty() {
  Pty pty;
  pty.master = posix_openpt(O_RDWR | O_NOCTTY);
  if (pty.master < 0 || grantpt(pty.master) != 0 || unlockpt(pty.master) != 0) return pty;
  pty.terminal = open(ptsname(pty.master), O_RDWR | O_NOCTTY);
  return pty;
}

// In the child: starts the console on `terminal` as the program does, as a terminal of type
// `term`.
void StartOn(int terminal, const char* term) {
  setsid();
  ioctl(terminal, TIOCSCTTY, 0);
  for (int fd = 0; fd < 3; ++fd) dup2(terminal, fd);
  setenv("TERM", term, 1);
  setenv("LANG", "C.UTF-8", 1);
  InitConsole();
}

// Puts `text` on the screen as one output operation.
void Show(const char* text) {
  PutConsoleBytes(reinterpret_cast<const uint8_t*>(text), static_cast<int>(strlen(text)));
  EndConsoleOutput();
}

// Everything the child writes to the terminal whose other side is `master` until it has
// ended; `once` runs when `after` bytes have come.
template <typename Then>
std::string ReadToTheEnd(int master, size_t after, Then once) {
  std::string out;
  bool done = false;
  char buffer[4096];
  for (pollfd one{master, POLLIN, 0}; poll(&one, 1, 5000) > 0;) {
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
    if (!done && out.size() >= after) {
      done = true;
      once();
    }
  }
  return out;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Everything a child shows on a terminal of its own while it runs `inChild` (given the
// terminal) and then ends by SIGTERM, as it must.
template <typename InChild>
std::string ShownUntilSigterm(InChild inChild) {
  Pty pty = OpenPty();
  EXPECT_GE(pty.terminal, 0);
  if (pty.terminal < 0) return {};
  pid_t child = fork();
  if (child == 0) {
    inChild(pty.terminal);
    raise(SIGTERM);
    _exit(1);
  }
  close(pty.terminal);
  std::string shown = ReadToTheEnd(pty.master, 0, [] {});
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  close(pty.master);
  return shown;
}

// How the console stands with its screen's bytes when SIGTERM comes.
enum class Before {
  Held,             // "HELD" held, not yet written
  Written,          // "HELD" written
  WrittenThenMore,  // "HELD" written, "MORE" held since
  HeldWithLineEnd,  // "HELD" and a line end held
};

TEST(PosixTerminal, AnEndingSignalWritesTheHeldBytesOnceBeforeTheRestore) {
  struct Case {
    const char* name;
    Before before;
    const char* ending;  // the end of what the terminal is sent: the last bytes, the restore
  } cases[] = {
      {"held", Before::Held, "HELD\x1b[0m\x1b[?7h\r\n"},
      {"written already", Before::Written, "HELD\x1b[0m\x1b[?7h\r\n"},
      {"more held since", Before::WrittenThenMore, "MORE\x1b[0m\x1b[?7h\r\n"},
      {"held with a line end", Before::HeldWithLineEnd, "\x1b[0m\x1b[?7h"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string shown = ShownUntilSigterm([&c](int terminal) {
      StartOn(terminal, "xterm");
      Show(c.before == Before::HeldWithLineEnd ? "HELD\r\n" : "HELD");
      if (c.before == Before::Written || c.before == Before::WrittenThenMore) ShowHeldOutput();
      if (c.before == Before::WrittenThenMore) Show("MORE");
    });
    EXPECT_TRUE(shown.starts_with("\x1b[?7l")) << shown;
    EXPECT_TRUE(shown.ends_with(c.ending)) << shown;
    EXPECT_EQ(Count(shown, "HELD"), 1U) << shown;
    EXPECT_EQ(Count(shown, "\x1b[?7l"), 1U) << shown;
  }
}

TEST(PosixTerminal, TakenOverAgainTheTerminalGetsAutowrapOffOnceBeforeTheNextScreenBytes) {
  const std::string shown = ShownUntilSigterm([](int terminal) {
    StartOn(terminal, "xterm");
    Show("HELD");
    ShowHeldOutput();
    // A session leader's stop is one the system drops: the terminal is given back and taken
    // over again at once.
    raise(SIGTSTP);
    Show("MORE");
    ShowHeldOutput();
    Show("LAST");
    ShowHeldOutput();
  });
  const std::string restore = "\x1b[0m\x1b[?7h\r\n";
  size_t givenBack = shown.find(restore);
  ASSERT_NE(givenBack, std::string::npos) << shown;
  size_t again = shown.find("\x1b[?7l", givenBack);
  EXPECT_EQ(Count(shown, "\x1b[?7l"), 2U) << shown;
  EXPECT_LT(again, shown.find("MORE")) << shown;
  EXPECT_TRUE(shown.ends_with("LAST" + restore)) << shown;
}

TEST(PosixTerminal, AnEndingSignalDuringAWriteWritesOnlyWhatIsLeftOfIt) {
  struct Case {
    const char* name;
    // The terminal's output stopped when the signal is sent, as Scroll Lock stops it, so that
    // the write goes no further and the way out must write the rest itself (and let the
    // output go); else the terminal reads on, and the signal comes while the system writes.
    bool stopped;
  } cases[] = {{"output stopped", true}, {"reading on", false}};
  // Two writes, each far more than the terminal takes unread (some 64 KB), so that it waits
  // for room; together more than the device can hold at once, unless it empties what it wrote.
  constexpr int kLines = 30000;
  constexpr size_t kLineBytes = sizeof "line 00001 of the held screen bytes: 00001\r\n" - 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty = OpenPty();
    ASSERT_GE(pty.terminal, 0);
    pid_t child = fork();
    if (child == 0) {
      StartOn(pty.terminal, "dumb");  // plain lines, each with its own number
      for (int i = 1; i <= kLines; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "line %05d of the held screen bytes: %05d\r\n", i, i);
        Show(line);
        if (i == kLines / 2) ShowHeldOutput();
      }
      ShowHeldOutput();
      _exit(1);
    }
    // Once the second write is under way, and long before it could be done.
    size_t signalAfter = kLines / 2 * kLineBytes + 8192;
    std::string shown = ReadToTheEnd(pty.master, signalAfter, [&pty, &c, child] {
      if (c.stopped) tcflow(pty.terminal, TCOOFF);
      kill(child, SIGTERM);
      close(pty.terminal);
    });
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    // Lines that the way out dropped from the terminal's queue are missing (a line cut there
    // runs on into a later one, and its two numbers differ); none comes twice or out of order,
    // and the rest of the write went out after the signal, far beyond what the terminal held
    // by then.
    int last = 0;
    for (size_t at = 0, end = 0; (end = shown.find("\r\n", at)) != std::string::npos;
         at = end + 2) {
      int number = 0;
      int again = 0;
      std::string line = shown.substr(at, end - at);
      if (std::sscanf(line.c_str(), "line %5d of the held screen bytes: %5d", &number, &again) !=
              2 ||
          number != again || line.size() + 2 != kLineBytes)
        continue;
      EXPECT_GT(number, last) << "at byte " << at;
      last = number;
    }
    EXPECT_GT(last, kLines * 3 / 4);
    close(pty.master);
  }
}

// Whether `shown` holds a UTF-8 continuation byte that no byte before it began a character
// for: the rest of a character whose start the terminal never got.
bool HoldsOrphanContinuation(const std::string& shown) {
  int owed = 0;
  for (char c : shown) {
    auto b = static_cast<unsigned char>(c);
    if ((b & 0xC0) == 0x80) {
      if (owed-- == 0) return true;
    } else {
      owed = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    }
  }
  return false;
}

// Waits until `child` sits blocked, its terminal (read on `master`) holding all it takes
// unread; false when it did not get there in a few seconds.
bool BlockedOnAFullTerminal(pid_t child, int master) {
  const std::string stat = "/proc/" + std::to_string(child) + "/stat";
  for (int look = 0; look < 5000; ++look) {
    int unread = 0;
    char state = 0;
    if (FILE* f = std::fopen(stat.c_str(), "r")) {
      (void)std::fscanf(f, "%*d (%*[^)]) %c", &state);
      std::fclose(f);
    }
    if (ioctl(master, FIONREAD, &unread) == 0 && unread >= 4095 && state == 'S') return true;
    usleep(1000);
  }
  return false;
}

// A terminal that stops reading while a screen of Cyrillic letters, two bytes each, is on its
// way: an ending signal lets its output go, and what is given up ends where a letter does,
// so that the terminal never gets the second half of one whose first it lost.
TEST(PosixTerminal, AWayOutOnAStalledTerminalGivesUpTheScreenAtACharacterBoundary) {
  for (int sig : {SIGTERM, SIGHUP})
    // A byte more before the letters moves each of them by one: with one of the two, the
    // terminal fills in the middle of a letter.
    for (const char* before : {"", "a"}) {
      SCOPED_TRACE(std::to_string(sig) + (*before != 0 ? ", one byte ahead" : ""));
      Pty pty = OpenPty();
      ASSERT_GE(pty.terminal, 0);
      // A screen far larger than what the terminal holds unread, written in one go.
      winsize size{.ws_row = 100, .ws_col = 200, .ws_xpixel = 0, .ws_ypixel = 0};
      ASSERT_EQ(ioctl(pty.terminal, TIOCSWINSZ, &size), 0);
      pid_t child = fork();
      if (child == 0) {
        StartOn(pty.terminal, "xterm");
        Show(before);
        char line[200];
        std::memset(line, 0xA6, 190);  // code page 866's "ж"
        std::strcpy(line + 190, "\r\n");
        for (int i = 0; i < 99; ++i) Show(line);
        ShowHeldOutput();
        _exit(1);
      }
      close(pty.terminal);
      // A child that never got there is ended all the same, so that none is left behind.
      bool blocked = BlockedOnAFullTerminal(child, pty.master);
      kill(child, blocked ? sig : SIGKILL);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(blocked);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
      const std::string shown = ReadToTheEnd(pty.master, 0, [] {});
      EXPECT_FALSE(HoldsOrphanContinuation(shown));
      EXPECT_TRUE(shown.ends_with("\x1b[0m\x1b[?7h\r\n"))
          << testing::PrintToString(shown.substr(shown.size() - 40));
      close(pty.master);
    }
}

}  // namespace
}  // namespace console
