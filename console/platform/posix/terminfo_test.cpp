#include "console/platform/posix/terminfo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace console {
namespace {

// Reads the system's entry for `term` as the device does at start.
const OutputCapabilities* ReadEntry(const char* term) {
  const char* saved = std::getenv("TERM");
  std::string before = saved != nullptr ? saved : "";
  setenv("TERM", term, 1);
  int fd = open("/dev/null", O_WRONLY);
  const OutputCapabilities* can = ReadTerminalDatabase(fd);
  close(fd);
  if (saved != nullptr) {
    setenv("TERM", before.c_str(), 1);
  } else {
    unsetenv("TERM");
  }
  return can;
}

TEST(TerminalDatabase, EachEntryDecidesItsFields) {
  struct Case {
    const char* term;
    bool drawn;  // cursor addressing in CSI sequences
    bool switchesAutowrap;
    bool wrapsAtOnce;  // automatic margins without the deferred wrap
    bool insertCharacter;
    bool insertMode;
    bool backgroundColourErase;
    bool cursorForward;
    bool scrollRegion;
  } cases[] = {
      {"xterm", true, true, false, true, true, true, true, true},
      {"linux", true, true, false, true, true, true, true, true},
      {"screen", true, false, false, true, true, false, true, true},
      {"vt100", true, true, false, false, false, false, true, true},
      {"ansi", true, false, true, true, false, false, true, false},
      {"sun", true, false, true, true, false, false, false, false},  // its clear is a form feed
      {"cygwin", true, false, true, true, true, false, true, false},
      {"pcansi", true, false, true, false, false, false, false, false},
      {"vt52", false, false, false, false, false, false, false, false},
      {"dumb", false, false, true, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    const OutputCapabilities* can = ReadEntry(c.term);
    ASSERT_NE(can, nullptr);
    EXPECT_EQ(can->cursorAddress, c.drawn);
    EXPECT_EQ(can->autowrapOff[0] != '\0', c.switchesAutowrap);
    EXPECT_EQ(can->autowrapOn[0] != '\0', c.switchesAutowrap);
    EXPECT_EQ(can->autoMargins && !can->wrapDeferred, c.wrapsAtOnce);
    EXPECT_EQ(can->insertCharacter, c.insertCharacter);
    EXPECT_EQ(can->insertOn[0] != '\0', c.insertMode);
    EXPECT_EQ(can->insertOff[0] != '\0', c.insertMode);
    EXPECT_EQ(can->backgroundColourErase, c.backgroundColourErase);
    EXPECT_EQ(can->cursorForward, c.cursorForward);
    EXPECT_EQ(can->scrollRegion, c.scrollRegion);
    EXPECT_STREQ(can->attributesOff, "\x1b[0m") << "the colours are reset as they were set";
    EXPECT_STREQ(can->introducer, "\x1b[");
  }
}

TEST(TerminalDatabase, AnEntryItDoesNotHoldLeavesTheCallerItsDefault) {
  EXPECT_EQ(ReadEntry("no-such-terminal"), nullptr);
}

TEST(TerminalDatabase, TheFoldersToSearchAreLeftInTheEnvironmentAsTheyWere) {
  setenv("TERMINFO_DIRS", "/nowhere", 1);
  EXPECT_NE(ReadEntry("xterm"), nullptr) << "the system's own folders after the user's";
  EXPECT_STREQ(std::getenv("TERMINFO_DIRS"), "/nowhere");
  unsetenv("TERMINFO_DIRS");
  EXPECT_NE(ReadEntry("xterm"), nullptr);
  EXPECT_EQ(std::getenv("TERMINFO_DIRS"), nullptr);
}

}  // namespace
}  // namespace console
