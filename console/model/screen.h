// The screen model: the console's cells, cursor and colour as plain data.
//
// It decides every wrap and scroll, exactly as a PC text screen does; the
// renderer only makes a terminal show what the model holds.
#pragma once

#include <cstdint>

namespace console {

// The console's colour byte: foreground 0-15, background 0-7 (bits 4-6), blink 128.
using TextAttribute = uint8_t;

inline constexpr TextAttribute kLightGreen = 10;
inline constexpr TextAttribute kLightRed = 12;
inline constexpr TextAttribute kYellow = 14;
inline constexpr TextAttribute kLightMagenta = 13;
inline constexpr TextAttribute kBlink = 128;
// A terminal cannot tell the colour under its cursor, so the console starts in light grey on black.
inline constexpr TextAttribute kStartAttribute = 7;

inline constexpr int kMaxColumns = 320;
inline constexpr int kMaxRows = 120;
inline constexpr int kDefaultColumns = 80;
inline constexpr int kDefaultRows = 25;

// Plain data with no initializers, so that a model in static storage starts as zero bytes;
// ResetScreen gives it its size and blanks.
struct Cell {
  uint8_t ch;
  TextAttribute attr;
};

struct ScreenModel {
  int columns;
  int rows;
  int column;  // cursor, counted from 1
  int row;
  TextAttribute attr;
  // What happened since the renderer last looked: the renderer clears these.
  bool cleared;
  TextAttribute clearedAttr;
  int scrolled;
  int bells;
  // The rows written since then (since the clear, when there was one); a scroll moves the marks
  // up with the rows, and marks the row that comes in.
  bool rowChanged[kMaxRows];
  // Row after row, each `columns` cells long, after the fields above: a screen of the usual
  // size and its state lie in one or two pages, which is all that start-up touches.
  Cell cells[kMaxRows * kMaxColumns];
};

// Sets the size (clamped to the model's capacity), blanks every cell in `attr`, cursor home;
// every row counts as changed.
void ResetScreen(ScreenModel& screen, int columns, int rows, TextAttribute attr);

// Puts one byte on the screen: bell, backspace, CR, LF or a character at the cursor.
void PutByte(ScreenModel& screen, uint8_t byte);

// Fills every cell with a blank in the current attribute and puts the cursor at the top left;
// no row counts as changed since the clear.
void ClearModel(ScreenModel& screen);

// Clears the change marks (clear, scroll, bells, rows) once a device has shown them.
void ForgetChanges(ScreenModel& screen);

// The part of the screen that a terminal or console of another size shows: `rows` by
// `columns` cells from row `top` and column `left`.
struct ScreenWindow {
  int top;
  int left;
  int rows;
  int columns;
};

// The window of at most `columns` by `rows` that holds the cursor, moved as little as it takes
// from the rows it showed from `top`: its bottom follows the cursor down, its top follows it
// up; its columns start at 1, or shift so that the cursor's column is in view. All of the
// screen, from its top-left cell, where it fits.
ScreenWindow WindowAroundCursor(const ScreenModel& screen, int columns, int rows, int top);

// The attribute after selecting `colour`: background kept, blink from colour >= 16.
constexpr TextAttribute ColourAttribute(TextAttribute old, uint8_t colour) {
  auto result = static_cast<TextAttribute>((old & 112) | (colour & 15));
  if (colour >= 16) result |= kBlink;
  return result;
}

inline Cell* RowCells(ScreenModel& screen, int row) {
  return screen.cells + (row - 1) * screen.columns;
}

inline const Cell* RowCells(const ScreenModel& screen, int row) {
  return screen.cells + (row - 1) * screen.columns;
}

inline Cell& CellAt(ScreenModel& screen, int column, int row) {
  return RowCells(screen, row)[column - 1];
}

inline const Cell& CellAt(const ScreenModel& screen, int column, int row) {
  return RowCells(screen, row)[column - 1];
}

}  // namespace console
