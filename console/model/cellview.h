// What a console that takes cells shows: the cells last put on it, so that only the rows that
// changed are sent again, and blinking shown by the device itself.
//
// Such a console has no blinking attribute (its bit 7 is a bright background), so a blinking
// cell is shown lit (its colours without the blink bit) or dark (its foreground in its
// background colour), turn about, and never with bit 7.
#pragma once

#include "console/model/screen.h"

namespace console {

// The cells a console shows, as attributes it can show; `valid` false until first filled.
struct CellView {
  int columns;
  int rows;
  bool valid;
  Cell shown[kMaxRows][kMaxColumns];
};

// The rows that changed, counted from 1; `first` is 0 when none did.
struct RowSpan {
  int first;
  int last;
};

// The attribute a cell of `attr` is shown in: without the blink bit, and with its foreground
// in its background colour when it blinks and the blink is in its dark half.
constexpr TextAttribute ShownAttribute(TextAttribute attr, bool blinkLit) {
  auto steady = static_cast<TextAttribute>(attr & 0x7F);
  if ((attr & kBlink) == 0 || blinkLit) return steady;
  return static_cast<TextAttribute>((steady & 0x70) | (steady >> 4));
}

// Takes the cells of `screen` as shown in the blink's half `blinkLit` into `view` and returns
// the rows that differ from what it showed before: every row when it showed nothing yet or a
// screen of another size.
RowSpan TakeChangedRows(CellView& view, const ScreenModel& screen, bool blinkLit);

// Marks the view as showing nothing known, so that the next take covers every row.
void ForgetCells(CellView& view);

// Whether any cell of the screen blinks.
bool HoldsBlinkingCells(const ScreenModel& screen);

}  // namespace console
