#include "console/render.h"

#include <algorithm>
#include <cstring>

namespace console {
namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) onto the terminal's
// (black, red, green, yellow, blue, magenta, cyan, white).
constexpr int kTerminalColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void Put(Frame& frame, const char* text) {
  auto n = static_cast<int>(std::strlen(text));
  std::memcpy(frame.bytes + frame.size, text, static_cast<size_t>(n));
  frame.size += n;
}

void PutNumber(Frame& frame, int n) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (count > 0) frame.bytes[frame.size++] = static_cast<uint8_t>(digits[--count]);
}

TextAttribute Background(TextAttribute attr) {
  return attr & 0x70;
}

// A blank shows only its background; any other cell shows its character and whole attribute.
bool LooksSame(const Cell& a, const Cell& b) {
  if (a.ch == ' ' && b.ch == ' ') return Background(a.attr) == Background(b.attr);
  return a.ch == b.ch && a.attr == b.attr;
}

int ForegroundCode(TextAttribute attr) {
  int fg = attr & 15;
  return (fg < 8 ? 30 : 90) + kTerminalColour[fg & 7];
}

int BackgroundCode(TextAttribute attr) {
  return 40 + kTerminalColour[(attr >> 4) & 7];
}

// Changes the terminal's pen to `attr`, naming only what differs from the pen it has.
void SetPen(TerminalView& view, Frame& frame, TextAttribute attr) {
  if (view.pen == attr) return;
  if (view.pen < 0) {
    frame.size += AttributeSequence(*view.can, attr, frame.bytes + frame.size);
  } else {
    auto pen = static_cast<TextAttribute>(view.pen);
    Put(frame, view.can->introducer);
    bool first = true;
    auto param = [&](int n) {
      if (!first) Put(frame, ";");
      PutNumber(frame, n);
      first = false;
    };
    if ((pen & kBlink) != (attr & kBlink)) param((attr & kBlink) != 0 ? 5 : 25);
    if ((pen & 15) != (attr & 15)) param(ForegroundCode(attr));
    if (Background(pen) != Background(attr)) param(BackgroundCode(attr));
    Put(frame, "m");
  }
  view.pen = attr;
}

// Moves the terminal's cursor with the shortest of CR, CR LF, CUF and CUP.
void MoveCursor(TerminalView& view, Frame& frame, int column, int row) {
  bool known = view.row != 0;
  if (known && view.row == row && view.column == column) return;
  if (known && column == 1 && row == view.row) {
    Put(frame, "\r");
  } else if (known && column == 1 && row == view.row + 1) {
    Put(frame, "\r\n");
  } else if (known && row == view.row && column > view.column && view.can->cursorForward) {
    Put(frame, view.can->introducer);
    if (column - view.column > 1) PutNumber(frame, column - view.column);
    Put(frame, "C");
  } else {
    Put(frame, view.can->introducer);
    PutNumber(frame, row);
    Put(frame, ";");
    PutNumber(frame, column);
    Put(frame, "H");
  }
  view.column = column;
  view.row = row;
}

void BlankView(TerminalView& view, int columns, int fromRow, int toRow, TextAttribute attr) {
  for (int r = fromRow; r <= toRow; ++r)
    for (int c = 0; c < columns; ++c) view.shown[r - 1][c] = Cell{' ', attr};
}

// Erases the whole terminal in `attr`.
void ClearTerminal(const ScreenModel& screen, TerminalView& view, Frame& frame,
                   TextAttribute attr) {
  SetPen(view, frame, attr);
  Put(frame, view.can->clearScreen);
  BlankView(view, screen.columns, 1, screen.rows, attr);
}

// Scrolls the terminal as the model scrolled: LF on the bottom row, each new row erased
// in the model's attribute.
void RenderScroll(ScreenModel& screen, TerminalView& view, Frame& frame) {
  int n = std::min(screen.scrolled, screen.rows);
  MoveCursor(view, frame, 1, screen.rows);
  SetPen(view, frame, screen.attr);
  for (int i = 0; i < n; ++i) {
    Put(frame, "\n");
    Put(frame, view.can->eraseLine);
  }
  for (int r = n + 1; r <= screen.rows; ++r)
    std::copy_n(view.shown[r - 1], screen.columns, view.shown[r - 1 - n]);
  BlankView(view, screen.columns, screen.rows - n + 1, screen.rows, screen.attr);
}

// A few blanks on the pen's background cost less as blanks than as a cursor move.
void FillShortGap(const ScreenModel& screen, TerminalView& view, Frame& frame, int column,
                  int row) {
  constexpr int kLongestGap = 4;
  if (view.row != row || view.pen < 0 || column <= view.column ||
      column - view.column > kLongestGap)
    return;
  auto pen = static_cast<TextAttribute>(view.pen);
  for (int c = view.column; c < column; ++c) {
    const Cell& cell = CellAt(screen, c, row);
    if (cell.ch != ' ' || Background(cell.attr) != Background(pen)) return;
  }
  for (; view.column < column; ++view.column) {
    frame.bytes[frame.size++] = ' ';
    view.shown[row - 1][view.column - 1] = CellAt(screen, view.column, row);
  }
}

// Clears the terminal to light grey on black; the cells are then drawn from there.
void Repaint(const ScreenModel& screen, TerminalView& view, Frame& frame) {
  view.pen = -1;
  view.column = 0;
  view.row = 0;
  ClearTerminal(screen, view, frame, kStartAttribute);
  view.repaint = false;
}

// Whether the terminal's size differs from the screen's in either direction: its scrolling
// then no longer matches the screen's.
bool SizeDiffers(const ScreenModel& screen, const TerminalView& view) {
  return view.columns != screen.columns || view.rows != screen.rows;
}

void RenderCell(const ScreenModel& screen, TerminalView& view, const Charset& charset, Frame& frame,
                int column, int row) {
  const Cell& cell = CellAt(screen, column, row);
  FillShortGap(screen, view, frame, column, row);
  MoveCursor(view, frame, column, row);
  bool blankOnSameBackground =
      cell.ch == ' ' && view.pen >= 0 &&
      Background(static_cast<TextAttribute>(view.pen)) == Background(cell.attr);
  if (!blankOnSameBackground) SetPen(view, frame, cell.attr);
  int length = charset.length[cell.ch];
  if (length == 0) {
    frame.bytes[frame.size++] = '?';
  } else {
    std::memcpy(frame.bytes + frame.size, charset.bytes[cell.ch], static_cast<size_t>(length));
    frame.size += length;
  }
  view.shown[row - 1][column - 1] = cell;
  // With autowrap off the cursor stays in the terminal's last column.
  if (column < view.columns) ++view.column;
}

}  // namespace

int AttributeSequence(const OutputCapabilities& can, TextAttribute attr, uint8_t* out) {
  char text[32];
  int n = 0;
  auto put = [&](const char* s) {
    while (*s != '\0') text[n++] = *s++;
  };
  auto putNumber = [&](int v) {
    if (v >= 10) text[n++] = static_cast<char>('0' + v / 10);
    text[n++] = static_cast<char>('0' + v % 10);
  };
  put(can.introducer);
  put("0;");
  putNumber(ForegroundCode(attr));
  put(";");
  putNumber(BackgroundCode(attr));
  if (attr & kBlink) put(";5");
  put("m");
  std::memcpy(out, text, static_cast<size_t>(n));
  return n;
}

void AssumeBlankView(TerminalView& view, const ScreenModel& screen, TextAttribute attr,
                     const OutputCapabilities& can) {
  view.can = &can;
  BlankView(view, screen.columns, 1, screen.rows, attr);
  view.columns = screen.columns;
  view.rows = screen.rows;
  view.column = 0;
  view.row = 0;
  view.pen = -1;
  view.repaint = false;
}

void RenderChanges(ScreenModel& screen, TerminalView& view, const Charset& charset, Frame& frame) {
  // A terminal of another size cannot scroll along with the screen: draw it anew.
  if (screen.scrolled > 0 && SizeDiffers(screen, view)) view.repaint = true;
  if (view.repaint) {
    Repaint(screen, view, frame);
  } else {
    if (screen.cleared) ClearTerminal(screen, view, frame, screen.clearedAttr);
    if (screen.scrolled > 0) RenderScroll(screen, view, frame);
  }
  screen.cleared = false;
  screen.scrolled = 0;
  int rows = std::min(screen.rows, view.rows);
  int columns = std::min(screen.columns, view.columns);
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= columns; ++c)
      if (!LooksSame(CellAt(screen, c, r), view.shown[r - 1][c - 1]))
        RenderCell(screen, view, charset, frame, c, r);
  // Bells within one operation sound as one.
  if (screen.bells > 0) Put(frame, view.can->bell);
  screen.bells = 0;
  MoveCursor(view, frame, std::min(screen.column, columns), std::min(screen.row, rows));
}

void ForgetView(TerminalView& view, int columns, int rows) {
  view.columns = std::clamp(columns, 1, kMaxColumns);
  view.rows = std::clamp(rows, 1, kMaxRows);
  view.repaint = true;
}

}  // namespace console
