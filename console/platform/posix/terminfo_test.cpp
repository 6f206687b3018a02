#include "console/platform/posix/terminfo.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "console/model/terminfo_entry.h"
#include "files.h"

namespace console {
namespace {

using testing_support::ReadWholeFile;
using testing_support::ScratchFolder;
using testing_support::SystemTerminalEntry;

// Sets environment variables for the life of a test's case and puts them back as they were.
class Environment {
 public:
  // `value` nullptr unsets the variable.
  void Set(const char* name, const char* value) {
    const char* before = std::getenv(name);
    saved_.push_back({name, before != nullptr ? std::optional<std::string>(before) : std::nullopt});
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~Environment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Reads the entry for `term` as the device does at start, in the environment as it is.
const OutputCapabilities* ReadEntry(const char* term) {
  Environment environment;
  environment.Set("TERM", term);
  return ReadTerminalDatabase();
}

// The fields of a table that tell entries apart, as text.
std::string Signature(const OutputCapabilities* can) {
  if (can == nullptr) return "(no entry)";
  std::string s;
  for (bool field :
       {can->cursorAddress, can->cursorForward, can->cursorBack, can->cursorUp, can->cursorDown,
        can->insertCharacter, can->scrollRegion, can->blink, can->backgroundColourErase,
        can->autoMargins, can->wrapDeferred, can->autowrapOff[0] != '\0', can->insertOn[0] != '\0',
        can->clearScreen[0] != '\0', can->bell[0] != '\0'})
    s += field ? '1' : '0';
  return s;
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
    // A missing entry ends the whole test here, before the null table is read.
    ASSERT_NE(can, nullptr);
    EXPECT_EQ(can->cursorAddress, c.drawn);
    // An entry lacking either rmam or smam loses both texts, so one expected value serves both.
    EXPECT_EQ(can->autowrapOff[0] != '\0', c.switchesAutowrap);
    EXPECT_EQ(can->autowrapOn[0] != '\0', c.switchesAutowrap);
    // ansi has am without xenl, giving true; vt100 has both, giving false.
    EXPECT_EQ(can->autoMargins && !can->wrapDeferred, c.wrapsAtOnce);
    EXPECT_EQ(can->insertCharacter, c.insertCharacter);
    EXPECT_EQ(can->insertOn[0] != '\0', c.insertMode);
    EXPECT_EQ(can->insertOff[0] != '\0', c.insertMode);
    EXPECT_EQ(can->backgroundColourErase, c.backgroundColourErase);
    EXPECT_EQ(can->cursorForward, c.cursorForward);
    EXPECT_EQ(can->scrollRegion, c.scrollRegion);
    // No capability line decides these two, so even dumb keeps the defaults.
    EXPECT_STREQ(can->attributesOff, "\x1b[0m") << "the colours are reset as they were set";
    EXPECT_STREQ(can->introducer, "\x1b[");
  }
}

TEST(TerminalDatabase, ANameThatIsNoEntryLeavesTheCallerItsDefault) {
  for (const char* term : {"no-such-terminal", "", "../x/xterm", "x/../xterm"}) {
    SCOPED_TRACE(term);
    EXPECT_EQ(ReadEntry(term), nullptr);
  }
  EXPECT_EQ(ReadEntry(nullptr), nullptr);
}

// The system's own entries, taken as fixtures that tell the folders apart.
std::string SystemEntry(const std::string& term) {
  std::string bytes = SystemTerminalEntry(term);
  if (bytes.empty()) ADD_FAILURE() << "the system has no entry " << term;
  return bytes;
}

TEST(TerminalDatabase, TheFoldersAreSearchedInTheirOrder) {
  // Where the test's terminal, "dopkod-probe", is put, and as which system entry.
  struct Place {
    const char* folder;  // under the scratch folder; the first letter's folder or its code's
    const char* as;      // a system entry, or "damaged": one cut short
  };
  struct Case {
    const char* what;
    std::vector<Place> places;
    const char* terminfo;  // under the scratch folder, or nullptr for unset
    const char* dirs;      // TERMINFO_DIRS with "@" for the scratch folder, or nullptr
    const char* expected;  // the system entry that must be read, or nullptr for none
  } cases[] = {
      {"TERMINFO first",
       {{"own/d", "vt52"}, {"home/.terminfo/d", "ansi"}, {"b/d", "screen"}},
       "own",
       "@/b",
       "vt52"},
      {"then ~/.terminfo", {{"home/.terminfo/d", "ansi"}, {"b/d", "screen"}}, "own", "@/b", "ansi"},
      {"then TERMINFO_DIRS in its order",
       {{"b/d", "vt100"}, {"c/d", "screen"}},
       nullptr,
       "@/a:@/b:@/c",
       "vt100"},
      {"the first letter's code, as macOS keeps it", {{"own/64", "vt52"}}, "own", nullptr, "vt52"},
      {"the first letter before its code",
       {{"own/d", "vt52"}, {"own/64", "ansi"}},
       "own",
       nullptr,
       "vt52"},
      {"an entry cut short counts as none",
       {{"own/d", "damaged"}, {"home/.terminfo/d", "ansi"}},
       "own",
       nullptr,
       "ansi"},
      {"nowhere", {{"elsewhere/d", "vt52"}}, "own", "@/b:", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    for (const Place& p : c.places) {
      std::filesystem::create_directories(scratch / p.folder);
      std::string bytes =
          std::string(p.as) == "damaged" ? SystemEntry("xterm").substr(0, 700) : SystemEntry(p.as);
      std::ofstream(scratch / p.folder + "/dopkod-probe", std::ios::binary) << bytes;
    }
    std::string terminfo = c.terminfo != nullptr ? scratch / c.terminfo : "";
    std::string dirs = c.dirs != nullptr ? c.dirs : "";
    for (size_t at; (at = dirs.find('@')) != std::string::npos;)
      dirs.replace(at, 1, scratch.path());
    Environment environment;
    environment.Set("TERMINFO", c.terminfo != nullptr ? terminfo.c_str() : nullptr);
    environment.Set("TERMINFO_DIRS", c.dirs != nullptr ? dirs.c_str() : nullptr);
    environment.Set("HOME", (scratch / "home").c_str());
    std::string expected = c.expected != nullptr ? Signature(ReadEntry(c.expected)) : "(no entry)";
    EXPECT_EQ(Signature(ReadEntry("dopkod-probe")), expected);
  }
}

TEST(TerminalDatabase, TheSystemFoldersComeAfterTheListAndWhereItHasAnEmptyPart) {
  ScratchFolder scratch;
  std::filesystem::create_directories(scratch / "b/x");
  std::ofstream(scratch / "b/x/xterm", std::ios::binary) << SystemEntry("vt52");
  const std::string xterm = Signature(ReadEntry("xterm"));
  const std::string vt52 = Signature(ReadEntry("vt52"));
  ASSERT_NE(xterm, vt52);
  struct Case {
    std::string dirs;
    std::string expected;
  } cases[] = {
      {"/nowhere", xterm},
      {scratch / "b", vt52},
      {scratch / "b:", vt52},
      {":" + scratch / "b", xterm},
      {"/nowhere::" + scratch / "b", xterm},
      {"", xterm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("TERMINFO_DIRS=" + c.dirs);
    Environment environment;
    environment.Set("TERMINFO", nullptr);
    environment.Set("HOME", scratch.path().c_str());
    environment.Set("TERMINFO_DIRS", c.dirs.c_str());
    EXPECT_EQ(Signature(ReadEntry("xterm")), c.expected);
  }
}

// ---------------------------------------------------------------------------------------------
// The reader against the database's own `infocmp`, for every entry the machine has.

// The text of an infocmp string value in the bytes it stands for; nullopt where it uses a
// notation this decoder does not know.
std::optional<std::string> DecodeInfocmpString(const std::string& value) {
  std::string bytes;
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    // A parameter's operator stands as it is: "%^" is an exclusive or, not a control key.
    if (c == '%' && i + 1 < value.size()) {
      bytes += c;
      bytes += value[++i];
      continue;
    }
    if (c == '^' && i + 1 < value.size()) {
      char next = value[++i];
      bytes += next == '?' ? '\x7f' : static_cast<char>(next & 0x1f);
      continue;
    }
    if (c != '\\' || i + 1 >= value.size()) {
      bytes += c;
      continue;
    }
    char next = value[++i];
    if (next >= '0' && next <= '7') {
      int code = 0;
      int digits = 0;
      for (--i; digits < 3 && i + 1 < value.size() && value[i + 1] >= '0' && value[i + 1] <= '7';
           ++digits)
        code = code * 8 + (value[++i] - '0');
      // A NUL is kept in an entry as \200.
      bytes += static_cast<char>(code == 0 ? 0200 : code);
      continue;
    }
    switch (next) {
      case 'E':
      case 'e':
        bytes += '\x1b';
        break;
      case 'n':
      case 'l':
        bytes += '\n';
        break;
      case 'r':
        bytes += '\r';
        break;
      case 't':
        bytes += '\t';
        break;
      case 'b':
        bytes += '\b';
        break;
      case 'f':
        bytes += '\f';
        break;
      case 'a':
        bytes += '\a';
        break;
      case 's':
        bytes += ' ';
        break;
      case '^':
      case '\\':
      case ',':
      case ':':
        bytes += next;
        break;
      default:
        return std::nullopt;
    }
  }
  return bytes;
}

// What infocmp shows of one entry: each used capability's value ("" for a flag it has);
// those it lacks are not in the map.
using Shown = std::map<std::string, std::string>;

// The value of one used capability as the reader gives it, in the form of Shown.
std::optional<std::string> ReaderValue(const CompiledEntry& entry, const DatabaseCapability& c) {
  if (c.kind == CapabilityKind::Flag) {
    return HasFlag(entry, c) ? std::optional<std::string>("") : std::nullopt;
  }
  const char* text = StringOf(entry, c);
  return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

TEST(TerminalDatabase, EveryEntryOfTheMachineReadsAsInfocmpShowsIt) {
  std::set<std::string> folders;
  for (const char* folder :
       {"/etc/terminfo", "/lib/terminfo", "/usr/lib/terminfo", "/usr/share/terminfo"}) {
    char real[PATH_MAX];
    if (realpath(folder, real) != nullptr) folders.insert(real);
  }
  // One shell for all of them: each entry's path on a line of its own, then what infocmp
  // shows of it, one capability a line.
  std::string command = "for d in";
  for (const std::string& folder : folders) command += " '" + folder + "'";
  command +=
      "; do for f in \"$d\"/*/*; do [ -f \"$f\" ] || continue; printf '@@%s\\n' \"$f\"; "
      "infocmp -1 -A \"$d\" \"${f##*/}\" 2>&1; done; done";
  FILE* shown = popen(command.c_str(), "r");
  ASSERT_NE(shown, nullptr);
  std::set<std::string> used;
  for (const DatabaseCapability& c : UsedCapabilities()) used.insert(c.name);

  int entries = 0;
  int wide = 0;
  std::string path;
  Shown values;
  auto compare = [&] {
    if (path.empty()) return;
    SCOPED_TRACE(path);
    ++entries;
    std::string bytes = ReadWholeFile(path);
    if (bytes.size() >= 2 && bytes[0] == '\x1e' && bytes[1] == '\x02') ++wide;
    CompiledEntry entry;
    std::span<const uint8_t> span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(ReadCompiledEntry(span, entry));
    for (const DatabaseCapability& c : UsedCapabilities()) {
      auto it = values.find(c.name);
      std::optional<std::string> expected;
      if (it != values.end()) {
        expected = DecodeInfocmpString(it->second);
        ASSERT_TRUE(expected) << c.name << "=" << it->second;
      }
      EXPECT_EQ(ReaderValue(entry, c), expected) << c.name;
    }
  };
  char line[8192];
  while (std::fgets(line, sizeof line, shown) != nullptr) {
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (text.starts_with("@@")) {
      compare();
      path = text.substr(2);
      values.clear();
      continue;
    }
    // "\tname," for a flag, "\tname=value," for a string, "\tname@," where cancelled.
    if (!text.starts_with("\t") || !text.ends_with(",")) continue;
    std::string capability = text.substr(1, text.size() - 2);
    size_t equals = capability.find('=');
    std::string name = capability.substr(0, equals);
    if (!used.contains(name)) continue;
    values[name] = equals == std::string::npos ? "" : capability.substr(equals + 1);
  }
  compare();
  EXPECT_EQ(pclose(shown), 0);
  // Debian's own entries and those of ncurses-term, the 32-bit format among them.
  EXPECT_GT(entries, 2000);
  EXPECT_GT(wide, 10);
}

}  // namespace
}  // namespace console
