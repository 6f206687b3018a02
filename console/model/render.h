// Makes a terminal show the screen model, sending only what changed.
//
// Sequences used, all from the terminal's table of output capabilities: CUP "row ; col H",
// CUF "n C", CUB "n D", CUU "n A", CUD "n B", DECSTBM "top ; bottom r" and "r", SGR
// "0 ; fg ; bg (; 5) m" and its parts (5 blink, 25 steady, 30-37 and 90-97 foreground, 40-47
// background), ED 2 (clear), BEL; ICH "@" or IRM "4 h" and "4 l" for the last cell of a
// terminal that wraps at once; and CR, LF and BS.
//
// The screen keeps the size found at start. A larger terminal shows it in its top-left
// corner; a smaller one shows the part that holds the cursor (its window on the screen).
//
// A terminal that wraps the moment its last column is written, and cannot be told not to,
// would scroll when its last cell is written: that cell is pushed into place by inserting the
// character before it, or, where the terminal cannot insert, left as its erase left it.
#pragma once

#include <cstdint>

#include "console/model/capabilities.h"
#include "console/model/charset.h"
#include "console/model/frame.h"
#include "console/model/screen.h"

namespace console {

// What the terminal is known to show.
struct TerminalView {
  const OutputCapabilities* can;  // the sequences the terminal understands
  int introducerLength;           // of can->introducer, counted once
  bool unpainted[kMaxRows];       // a row erased without its background: every cell to be written
  int columns;                    // the terminal's size
  int rows;
  int top;  // the screen's row and column shown in the terminal's top-left cell
  int left;
  int column;  // the terminal's cursor; 0: not known
  int row;
  int pen;       // the attribute of the terminal's SGR state; -1: not known
  bool repaint;  // what the terminal shows is not known: clear it and draw every cell
  // Row after row, each `columns` cells long, after the fields above, so that a terminal of
  // the usual size and the view's state lie in a page or two.
  Cell shown[kMaxRows * kMaxColumns];
};

// Takes the view as a terminal of the screen's size, with capabilities `can`, showing a blank
// screen in `attr`, with the cursor and pen unknown.
void AssumeBlankView(TerminalView& view, const ScreenModel& screen, TextAttribute attr,
                     const OutputCapabilities& can);

// Appends to `frame` what makes the terminal show `screen`, and updates `view` to match;
// clears the model's change marks. Only the rows the marks name, those the window's move
// brought in and those an erase left unpainted are looked at: a frame costs what changed.
void RenderChanges(ScreenModel& screen, TerminalView& view, const Charset& charset, Frame& frame);

// After a resize: the terminal is now `columns` by `rows` and may show anything, so the next
// render clears it and repaints the screen (the part around the cursor, when it is smaller).
void ForgetView(TerminalView& view, int columns, int rows);

}  // namespace console
