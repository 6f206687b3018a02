// The terminal's capabilities from the terminal database, through its low-level library.
//
// The database decides which of the renderer's ECMA-48 sequences the terminal takes and what
// it can show (autowrap switching, blink, background colour erase); the sequences themselves
// stay the ones every terminal with cursor addressing understands, so no terminal is known
// by its name here.
#include <term.h>
// The library names its capabilities as macros; this one would hide the table's field.
#undef bell

#include "console/platform/posix/terminfo.h"

namespace console {
namespace {

OutputCapabilities found;

// Whether the entry has the string capability `name`.
bool HasString(const char* name) {
  const char* text = tigetstr(name);
  return text != nullptr && text != reinterpret_cast<const char*>(-1);
}

bool HasFlag(const char* name) {
  return tigetflag(name) > 0;
}

// The table's text when the entry has the capability, else the empty text of "cannot".
const char* WhenHas(bool has, const char* text) {
  return has ? text : "";
}

void FillFromEntry(OutputCapabilities& can) {
  const OutputCapabilities& ecma = kEcma48Terminal;
  bool switchesAutowrap = HasString("rmam") && HasString("smam");
  can = ecma;
  can.clearScreen = WhenHas(HasString("clear") || HasString("ed"), ecma.clearScreen);
  can.eraseLine = WhenHas(HasString("el"), ecma.eraseLine);
  can.autowrapOff = WhenHas(switchesAutowrap, ecma.autowrapOff);
  can.autowrapOn = WhenHas(switchesAutowrap, ecma.autowrapOn);
  can.attributesOff = WhenHas(HasString("sgr0"), ecma.attributesOff);
  can.bell = WhenHas(HasString("bel"), ecma.bell);
  can.cursorAddress = HasString("cup");
  can.cursorForward = HasString("cuf");
  can.cursorBack = HasString("cub");
  can.cursorUp = HasString("cuu");
  can.cursorDown = HasString("cud");
  can.scrollRegion = HasString("csr");
  can.blink = HasString("blink");
  can.backgroundColourErase = HasFlag("bce");
}

}  // namespace

const OutputCapabilities* ReadTerminalDatabase(int fd) {
  int status = 0;
  // With a status to fill, the library reports a missing entry instead of ending the process.
  if (setupterm(nullptr, fd, &status) != 0) return nullptr;
  FillFromEntry(found);
  // The entry is read once: its memory goes back before the program proper starts.
  del_curterm(cur_term);
  return &found;
}

}  // namespace console
