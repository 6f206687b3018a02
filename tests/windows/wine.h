// The Windows program as the wine tests start it, and the screens they hold side by side:
// the Windows build under wine and this system's build, each in a pseudo-terminal of its own,
// read through the same terminal emulator.
#pragma once

#include <cstdlib>
#include <string>

#include "text_codes.h"
#include "virtual_terminal.h"

namespace testing_support {

// The launcher that tests/windows/wine-prefix writes: dopkod.exe in the tests' own wine,
// with the locale of a Russian Windows, wine's own messages kept out of the program's streams;
// the one DOPKOD_WINE_LAUNCHER names where ctest runs the tests of the 32-bit program.
inline std::string WineLauncher() {
  const char* named = std::getenv("DOPKOD_WINE_LAUNCHER");
  return named != nullptr ? std::string(named) : std::string(DOPKOD_WINE_FOLDER) + "/run";
}

// The code points of a row, one a column.
inline std::u32string RowCells(const VirtualTerminal& t, int row) {
  std::u32string cells = CodePoints(t.Row(row));
  cells.resize(static_cast<size_t>(t.columns()), U' ');
  return cells;
}

// A PC colour with the terminal's defaults taken as the console's light grey on black: the
// Windows console's attribute 7 comes out as the terminal's default colours.
inline int PcForeground(const VirtualTerminal& t, int column, int row) {
  int colour = t.Foreground(column, row);
  return colour < 0 ? 7 : colour;
}
inline int PcBackground(const VirtualTerminal& t, int column, int row) {
  int colour = t.Background(column, row);
  return colour < 0 ? 0 : colour;
}

// Where the Windows screen differs from this system's: characters, colours (a blank's
// foreground aside) and the cursor. A cell that blinks here must not blink there, where the
// program blinks it itself: lit in its colour, or dark in its background's. Empty when the two
// agree.
inline std::string ScreenDifferences(const VirtualTerminal& here, const VirtualTerminal& there) {
  std::string differences;
  auto note = [&](int column, int row, const std::string& what) {
    differences +=
        "row " + std::to_string(row) + " column " + std::to_string(column) + ": " + what + "\n";
  };
  for (int r = 1; r <= here.rows(); ++r) {
    if (here.Row(r) != there.Row(r)) {
      note(1, r, "\"" + here.Row(r) + "\" there \"" + there.Row(r) + "\"");
      continue;
    }
    std::u32string cells = RowCells(here, r);
    for (int c = 1; c <= here.columns(); ++c) {
      int fg = PcForeground(here, c, r);
      int bg = PcBackground(here, c, r);
      int theirFg = PcForeground(there, c, r);
      int theirBg = PcBackground(there, c, r);
      bool blinkShown = here.Blink(c, r) && theirFg == bg;
      bool blank = cells[static_cast<size_t>(c - 1)] == U' ';
      if (there.Blink(c, r)) note(c, r, "a blink attribute");
      if (bg != theirBg) note(c, r, "background " + std::to_string(theirBg));
      if (!blank && fg != theirFg && !blinkShown) note(c, r, "colour " + std::to_string(theirFg));
    }
  }
  if (here.CursorColumn() != there.CursorColumn() || here.CursorRow() != there.CursorRow())
    note(there.CursorColumn(), there.CursorRow(), "the cursor");
  return differences;
}

}  // namespace testing_support
