/*
 * Compares the screen model with the cells last shown and stores the new ones in the same pass, so
 * each take is the baseline for the next.
 */
#include "console/model/cellview.h"

namespace console {

RowSpan TakeChangedRows(CellView& view, const ScreenModel& screen, bool blinkLit) {
  bool all = !view.valid || view.columns != screen.columns || view.rows != screen.rows;
  view.valid = true;
  view.columns = screen.columns;
  view.rows = screen.rows;
  RowSpan span{0, 0};
  for (int r = 0; r < screen.rows; ++r) {
    bool changed = all;
    for (int c = 0; c < screen.columns; ++c) {
      Cell cell = CellAt(screen, c + 1, r + 1);
      cell.attr = ShownAttribute(cell.attr, blinkLit);
      Cell& shown = view.shown[r][c];
      if (shown.ch != cell.ch || shown.attr != cell.attr) changed = true;
      // Stored even when the row is already known to differ, or the next take would compare with
      // stale cells.
      shown = cell;
    }
    if (!changed) continue;
    // Unchanged rows in between are covered too: changes in rows 3 and 7 give 3 to 7.
    if (span.first == 0) span.first = r + 1;
    span.last = r + 1;
  }
  return span;
}

void ForgetCells(CellView& view) {
  view.valid = false;
}

bool HoldsBlinkingCells(const ScreenModel& screen) {
  for (int r = 0; r < screen.rows; ++r)
    for (int c = 0; c < screen.columns; ++c)
      if ((CellAt(screen, c + 1, r + 1).attr & kBlink) != 0) return true;
  return false;
}

}  // namespace console
