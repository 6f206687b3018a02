#include "console/model/screen.h"

#include <algorithm>

namespace console {
namespace {

void BlankRow(ScreenModel& screen, int row) {
  std::fill_n(RowCells(screen, row), screen.columns, Cell{' ', screen.attr});
}

// Moves every row up by one; the new bottom row is blank in the current attribute.
void ScrollUp(ScreenModel& screen) {
  std::copy_n(RowCells(screen, 2), (screen.rows - 1) * screen.columns, RowCells(screen, 1));
  BlankRow(screen, screen.rows);
  std::copy_n(screen.rowChanged + 1, screen.rows - 1, screen.rowChanged);
  screen.rowChanged[screen.rows - 1] = true;
  ++screen.scrolled;
}

void LineFeed(ScreenModel& screen) {
  if (screen.row < screen.rows)
    ++screen.row;
  else
    ScrollUp(screen);
}

}  // namespace

void ResetScreen(ScreenModel& screen, int columns, int rows, TextAttribute attr) {
  screen.columns = std::clamp(columns, 1, kMaxColumns);
  screen.rows = std::clamp(rows, 1, kMaxRows);
  screen.attr = attr;
  ClearModel(screen);
  screen.scrolled = 0;
  screen.bells = 0;
  // What a device shows of a new screen is not known.
  std::fill_n(screen.rowChanged, screen.rows, true);
}

void PutByte(ScreenModel& screen, uint8_t byte) {
  switch (byte) {
    case 7:
      ++screen.bells;
      return;
    case 8:
      if (screen.column > 1) --screen.column;
      return;
    case 13:
      screen.column = 1;
      return;
    case 10:
      LineFeed(screen);
      return;
    default:
      break;
  }
  CellAt(screen, screen.column, screen.row) = Cell{byte, screen.attr};
  screen.rowChanged[screen.row - 1] = true;
  // The PC screen wraps at once, so the cursor never rests past the last column.
  if (++screen.column > screen.columns) {
    screen.column = 1;
    LineFeed(screen);
  }
}

void ClearModel(ScreenModel& screen) {
  std::fill_n(screen.cells, screen.rows * screen.columns, Cell{' ', screen.attr});
  screen.column = 1;
  screen.row = 1;
  screen.cleared = true;
  screen.clearedAttr = screen.attr;
  // Scrolls and rows written before a clear no longer show.
  screen.scrolled = 0;
  std::fill_n(screen.rowChanged, kMaxRows, false);
}

void ForgetChanges(ScreenModel& screen) {
  screen.cleared = false;
  screen.scrolled = 0;
  screen.bells = 0;
  std::fill_n(screen.rowChanged, kMaxRows, false);
}

ScreenWindow WindowAroundCursor(const ScreenModel& screen, int columns, int rows, int top) {
  ScreenWindow window{1, 1, std::min(screen.rows, rows), std::min(screen.columns, columns)};
  window.top = std::clamp(top, 1, screen.rows - window.rows + 1);
  if (screen.row > window.top + window.rows - 1) window.top = screen.row - window.rows + 1;
  if (screen.row < window.top) window.top = screen.row;
  if (screen.column > window.columns) window.left = screen.column - window.columns + 1;
  return window;
}

}  // namespace console
