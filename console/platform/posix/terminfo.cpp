// The terminal's capabilities from the terminal database, through its low-level library.
//
// The database decides which of the renderer's ECMA-48 sequences the terminal takes and what
// it can show (autowrap switching, blink, background colour erase, how it wraps); the
// sequences themselves stay the ones every terminal with cursor addressing understands, so no
// terminal is known by its name here. An entry whose cursor addressing or clear is written in
// another dialect than CSI sequences is not drawn on at all.
#include <term.h>
// The library names its capabilities as macros; this one would hide the table's field.
#undef bell

#include <cstdlib>
#include <cstring>

#include "console/platform/posix/terminfo.h"

namespace console {
namespace {

OutputCapabilities found;

// What the entry must have for a field to keep what nearly every terminal understands.
enum class Need {
  Flag,            // the boolean capability
  String,          // the string capability, or its alternative
  Csi,             // the string capability, written as a CSI sequence
  NoOtherDialect,  // where the entry has the string capability or its alternative, as CSI
};

// One line of the table: a capability and the field it decides. Where it is missing the field
// becomes "cannot" (false, or the empty text); where several lines name one field, all must
// hold.
struct Capability {
  const char* name;
  const char* alternative;  // another capability that serves as well, or nullptr
  Need need;
  bool OutputCapabilities::*flag;
  const char* OutputCapabilities::*text;
};

using Can = OutputCapabilities;

constexpr Capability kCapabilities[] = {
    {"clear", "ed", Need::String, nullptr, &Can::clearScreen},
    {"rmam", nullptr, Need::String, nullptr, &Can::autowrapOff},
    {"smam", nullptr, Need::String, nullptr, &Can::autowrapOff},
    {"rmam", nullptr, Need::String, nullptr, &Can::autowrapOn},
    {"smam", nullptr, Need::String, nullptr, &Can::autowrapOn},
    {"bel", nullptr, Need::String, nullptr, &Can::bell},
    {"smir", nullptr, Need::String, nullptr, &Can::insertOn},
    {"rmir", nullptr, Need::String, nullptr, &Can::insertOn},
    {"smir", nullptr, Need::String, nullptr, &Can::insertOff},
    {"rmir", nullptr, Need::String, nullptr, &Can::insertOff},
    {"cup", nullptr, Need::Csi, &Can::cursorAddress, nullptr},
    {"clear", "ed", Need::NoOtherDialect, &Can::cursorAddress, nullptr},
    {"cuf", nullptr, Need::String, &Can::cursorForward, nullptr},
    {"cub", nullptr, Need::String, &Can::cursorBack, nullptr},
    {"cuu", nullptr, Need::String, &Can::cursorUp, nullptr},
    {"cud", nullptr, Need::String, &Can::cursorDown, nullptr},
    {"ich", "ich1", Need::String, &Can::insertCharacter, nullptr},
    {"csr", nullptr, Need::String, &Can::scrollRegion, nullptr},
    {"blink", nullptr, Need::String, &Can::blink, nullptr},
    {"bce", nullptr, Need::Flag, &Can::backgroundColourErase, nullptr},
    {"am", nullptr, Need::Flag, &Can::autoMargins, nullptr},
    {"xenl", nullptr, Need::Flag, &Can::wrapDeferred, nullptr},
};

// The entry's string capability `name`; nullptr where it has none (or `name` is nullptr).
const char* EntryString(const char* name) {
  if (name == nullptr) return nullptr;
  const char* text = tigetstr(name);
  return text == reinterpret_cast<const char*>(-1) ? nullptr : text;
}

bool IsCsi(const char* text) {
  return text != nullptr && std::strncmp(text, kEcma48Terminal.introducer,
                                         std::strlen(kEcma48Terminal.introducer)) == 0;
}

bool Holds(const Capability& c) {
  const char* text = EntryString(c.name);
  const char* alternative = EntryString(c.alternative);
  switch (c.need) {
    case Need::Flag:
      return tigetflag(c.name) > 0;
    case Need::String:
      return text != nullptr || alternative != nullptr;
    case Need::Csi:
      return IsCsi(text);
    case Need::NoOtherDialect:
      return (text == nullptr && alternative == nullptr) || IsCsi(text) || IsCsi(alternative);
  }
  return false;
}

void FillFromEntry(OutputCapabilities& can) {
  can = kEcma48Terminal;
  for (const Capability& c : kCapabilities) {
    if (Holds(c)) continue;
    if (c.flag != nullptr) can.*c.flag = false;
    if (c.text != nullptr) can.*c.text = "";
  }
}

// Where Debian-based and RPM-based systems keep the database, searched after TERMINFO and
// ~/.terminfo and before the folders the library was built with. A library built for one
// system looks only where that system keeps it (Debian's leaves out /usr/lib/terminfo), and
// the program linked with it runs on all of them.
constexpr char kDatabaseFolders[] =
    "/etc/terminfo:/lib/terminfo:/usr/lib/terminfo:/usr/share/terminfo";

// Reads the entry that TERM names, from the folders the environment names or, where it names
// none, from every folder where some system keeps the database; the environment is left as it
// was. True when the entry was found.
bool SetUpEntry(int fd) {
  bool ownFolders = getenv("TERMINFO_DIRS") == nullptr;
  if (ownFolders) setenv("TERMINFO_DIRS", kDatabaseFolders, 0);
  int status = 0;
  // With a status to fill, the library reports a missing entry instead of ending the process.
  bool entryRead = setupterm(nullptr, fd, &status) == 0;
  if (ownFolders) unsetenv("TERMINFO_DIRS");
  return entryRead;
}

}  // namespace

const OutputCapabilities* ReadTerminalDatabase(int fd) {
  if (!SetUpEntry(fd)) return nullptr;
  FillFromEntry(found);
  // The entry is read once: its memory goes back before the program proper starts.
  del_curterm(cur_term);
  return &found;
}

}  // namespace console
