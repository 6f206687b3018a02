#include "console/model/render.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace console {
namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) onto the terminal's
// (black, red, green, yellow, blue, magenta, cyan, white).
constexpr int kTerminalColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The cost of a way the cursor cannot go.
constexpr int kNever = 1 << 20;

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

int DigitCount(int n) {
  int count = 1;
  for (; n >= 10; n /= 10) ++count;
  return count;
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

// The part of the screen the terminal shows: all of it, or as much as fits.
int WindowRows(const ScreenModel& screen, const TerminalView& view) {
  return std::min(screen.rows, view.rows);
}

int WindowColumns(const ScreenModel& screen, const TerminalView& view) {
  return std::min(screen.columns, view.columns);
}

// The screen's cell that the terminal's cell `column`, `row` shows.
const Cell& ShownCell(const ScreenModel& screen, const TerminalView& view, int column, int row) {
  return CellAt(screen, view.left + column - 1, view.top + row - 1);
}

// Changes the terminal's pen to `attr`, naming only what differs from the pen it has.
void SetPen(TerminalView& view, Frame& frame, TextAttribute attr) {
  if (view.pen == attr) return;
  if (view.pen < 0) {
    frame.size += AttributeSequence(*view.can, attr, frame.bytes + frame.size);
    view.pen = attr;
    return;
  }
  auto pen = static_cast<TextAttribute>(view.pen);
  bool blinkDiffers = view.can->blink && (pen & kBlink) != (attr & kBlink);
  bool foregroundDiffers = (pen & 15) != (attr & 15);
  bool backgroundDiffers = Background(pen) != Background(attr);
  view.pen = attr;
  if (!blinkDiffers && !foregroundDiffers && !backgroundDiffers) return;
  Put(frame, view.can->introducer);
  bool first = true;
  auto param = [&](int n) {
    if (!first) Put(frame, ";");
    PutNumber(frame, n);
    first = false;
  };
  if (blinkDiffers) param((attr & kBlink) != 0 ? 5 : 25);
  if (foregroundDiffers) param(ForegroundCode(attr));
  if (backgroundDiffers) param(BackgroundCode(attr));
  Put(frame, "m");
}

// Writes the cell's character at the terminal's cursor, which moves one column right (or
// stays in the last column, autowrap being off).
void WriteCellCharacter(TerminalView& view, const Charset& charset, Frame& frame,
                        const Cell& cell) {
  int length = charset.length[cell.ch];
  if (length == 0) {
    frame.bytes[frame.size++] = '?';
  } else {
    std::memcpy(frame.bytes + frame.size, charset.bytes[cell.ch], static_cast<size_t>(length));
    frame.size += length;
  }
  view.shown[view.row - 1][view.column - 1] = cell;
  if (view.column < view.columns) {
    ++view.column;
  } else if (view.can->autowrapOff[0] == '\0') {
    view.row = 0;  // a wrap may be pending: the next move must not rely on the cursor
  }
}

// Whether the pen writes `cell` as the screen has it, without a change of colour.
bool PenWrites(const TerminalView& view, const Cell& cell) {
  if (view.pen < 0) return false;
  auto pen = static_cast<TextAttribute>(view.pen);
  return cell.ch == ' ' ? Background(cell.attr) == Background(pen) : cell.attr == pen;
}

// Sequences of the introducer, an optional count and a final byte.
int SequenceCost(const TerminalView& view, int count) {
  return static_cast<int>(std::strlen(view.can->introducer)) + (count > 1 ? DigitCount(count) : 0) +
         1;
}

void PutSequence(TerminalView& view, Frame& frame, int count, const char* final) {
  Put(frame, view.can->introducer);
  if (count > 1) PutNumber(frame, count);
  Put(frame, final);
}

// What moving right from `from` to `to` on `row` costs when the cells between are written
// again as the screen has them; kNever when one of them needs another pen.
int RewriteCost(const ScreenModel& screen, const TerminalView& view, const Charset& charset,
                int from, int to, int row) {
  int cost = 0;
  for (int c = from; c < to; ++c) {
    const Cell& cell = ShownCell(screen, view, c, row);
    if (!PenWrites(view, cell)) return kNever;
    cost += std::max(1, static_cast<int>(charset.length[cell.ch]));
  }
  return cost;
}

struct Mover {
  const ScreenModel& screen;
  TerminalView& view;
  const Charset& charset;
  Frame& frame;

  int ForwardCost(int from, int to, int row) const {
    int rewrite = RewriteCost(screen, view, charset, from, to, row);
    int sequence = view.can->cursorForward ? SequenceCost(view, to - from) : kNever;
    return std::min(rewrite, sequence);
  }

  // Right from the cursor's column to `to`, on the cursor's row.
  void Forward(int to) {
    if (to == view.column) return;
    int row = view.row;
    int sequence = view.can->cursorForward ? SequenceCost(view, to - view.column) : kNever;
    if (RewriteCost(screen, view, charset, view.column, to, row) <= sequence) {
      while (view.column < to)
        WriteCellCharacter(view, charset, frame, ShownCell(screen, view, view.column, row));
    } else {
      PutSequence(view, frame, to - view.column, "C");
      view.column = to;
    }
  }

  int BackCost(int count) const {
    return view.can->cursorBack ? std::min(count, SequenceCost(view, count)) : count;
  }

  void Back(int count) {
    if (count <= BackCost(count)) {
      for (int i = 0; i < count; ++i) Put(frame, "\b");
    } else {
      PutSequence(view, frame, count, "D");
    }
    view.column -= count;
  }

  // Along the cursor's row, from `from` to `to`: CR, BS, CUB, CUF, or the cells written again.
  int AlongCost(int from, int to, int row) const {
    if (to == from) return 0;
    if (to == 1) return 1;
    int direct = to < from ? BackCost(from - to) : ForwardCost(from, to, row);
    return std::min(direct, 1 + ForwardCost(1, to, row));
  }

  void Along(int to) {
    int from = view.column;
    if (to == from) return;
    int direct = to < from ? BackCost(from - to) : ForwardCost(from, to, view.row);
    if (to != 1 && direct <= 1 + ForwardCost(1, to, view.row)) {
      if (to < from) {
        Back(from - to);
      } else {
        Forward(to);
      }
      return;
    }
    Put(frame, "\r");
    view.column = 1;
    Forward(to);
  }

  // Up or down in the same column by CUU or CUD. A bare LF is not used for this: where the
  // terminal's output processing is on, it also returns the carriage.
  int UpDownCost(int from, int to) const {
    if (to == from) return 0;
    bool can = to > from ? view.can->cursorDown : view.can->cursorUp;
    return can ? SequenceCost(view, std::abs(to - from)) : kNever;
  }

  void UpDown(int to) {
    if (to == view.row) return;
    PutSequence(view, frame, std::abs(to - view.row), to > view.row ? "B" : "A");
    view.row = to;
  }

  // Down to the start of a lower row: CR when needed, then LFs or CUD.
  int DownToLineStartCost(int to) const {
    int count = to - view.row;
    int down = view.can->cursorDown ? std::min(count, SequenceCost(view, count)) : count;
    return (view.column > 1 ? 1 : 0) + down;
  }

  void DownToLineStart(int to) {
    int count = to - view.row;
    if (view.column > 1) Put(frame, "\r");
    if (view.can->cursorDown && SequenceCost(view, count) < count) {
      PutSequence(view, frame, count, "B");
    } else {
      for (int i = 0; i < count; ++i) Put(frame, "\n");
    }
    view.column = 1;
    view.row = to;
  }

  int AddressCost(int column, int row) const {
    int cost = static_cast<int>(std::strlen(view.can->introducer)) + 1;
    if (row > 1 || column > 1) cost += DigitCount(row);
    if (column > 1) cost += 1 + DigitCount(column);
    return cost;
  }

  void Address(int column, int row) {
    Put(frame, view.can->introducer);
    if (row > 1 || column > 1) PutNumber(frame, row);
    if (column > 1) {
      Put(frame, ";");
      PutNumber(frame, column);
    }
    Put(frame, "H");
    view.column = column;
    view.row = row;
  }

  // Moves the terminal's cursor the shortest way: along its row, up or down and along, down
  // to a line start and on, or CUP as the last resort.
  void MoveTo(int column, int row) {
    if (view.row == 0) {
      Address(column, row);
      return;
    }
    if (view.row == row && view.column == column) return;
    int address = AddressCost(column, row);
    int upDown = UpDownCost(view.row, row);
    int viaColumn = upDown >= kNever ? kNever : upDown + AlongCost(view.column, column, row);
    int viaLineStart = kNever;
    if (row > view.row) viaLineStart = DownToLineStartCost(row) + AlongCost(1, column, row);
    if (viaLineStart <= viaColumn && viaLineStart < address) {
      DownToLineStart(row);
      Along(column);
    } else if (viaColumn < address) {
      UpDown(row);
      Along(column);
    } else {
      Address(column, row);
    }
  }
};

void MoveCursor(const ScreenModel& screen, TerminalView& view, const Charset& charset, Frame& frame,
                int column, int row) {
  Mover{screen, view, charset, frame}.MoveTo(column, row);
}

void BlankView(TerminalView& view, int fromRow, int toRow, TextAttribute attr) {
  for (int r = fromRow; r <= toRow; ++r)
    for (int c = 0; c < view.columns; ++c) view.shown[r - 1][c] = Cell{' ', attr};
}

// Whether an erase leaves the current background in the cells it erases.
bool ErasePaints(const TerminalView& view) {
  return view.can->backgroundColourErase && view.can->clearScreen[0] != '\0';
}

// Erases the whole terminal in `attr`. Where an erase does not paint the background, the
// rows of the screen are marked to be written blank by blank.
void ClearTerminal(const ScreenModel& screen, TerminalView& view, Frame& frame,
                   TextAttribute attr) {
  SetPen(view, frame, attr);
  Put(frame, view.can->clearScreen);
  BlankView(view, 1, view.rows, attr);
  bool paints = ErasePaints(view);
  for (int r = 1; r <= WindowRows(screen, view); ++r) view.unpainted[r - 1] = !paints;
}

// Scrolls the terminal's rows 1 to `bottom` up by `count` with LFs on the bottom one: the
// whole terminal when `bottom` is its last row, else within a scroll region set for the
// moment. False when the terminal cannot.
bool ScrollTerminal(const ScreenModel& screen, TerminalView& view, const Charset& charset,
                    Frame& frame, int bottom, int count) {
  bool region = bottom < view.rows;
  if (region && !view.can->scrollRegion) return false;
  if (region) {
    Put(frame, view.can->introducer);
    Put(frame, "1;");
    PutNumber(frame, bottom);
    Put(frame, "r");
    view.row = 0;  // setting the region homes the cursor
  }
  MoveCursor(screen, view, charset, frame, 1, bottom);
  // The new rows come in the pen's background: make it the screen's.
  if (view.pen < 0 || Background(static_cast<TextAttribute>(view.pen)) != Background(screen.attr))
    SetPen(view, frame, screen.attr);
  for (int i = 0; i < count; ++i) Put(frame, "\n");
  if (region) {
    Put(frame, view.can->introducer);
    Put(frame, "r");
    view.row = 0;
  }
  return true;
}

// Moves what the terminal shows up by `count` rows as the screen's rows moved, when that is
// cheaper than drawing them anew; the rows that come in are blank.
void FollowScroll(const ScreenModel& screen, TerminalView& view, const Charset& charset,
                  Frame& frame, int count) {
  int rows = WindowRows(screen, view);
  if (count <= 0 || count >= rows) return;
  if (!ScrollTerminal(screen, view, charset, frame, rows, count)) return;
  for (int r = count + 1; r <= rows; ++r) {
    std::copy_n(view.shown[r - 1], view.columns, view.shown[r - 1 - count]);
    view.unpainted[r - 1 - count] = view.unpainted[r - 1];
  }
  BlankView(view, rows - count + 1, rows, static_cast<TextAttribute>(view.pen));
  for (int r = rows - count + 1; r <= rows; ++r)
    view.unpainted[r - 1] = !view.can->backgroundColourErase;
}

// Clears the terminal to light grey on black; the cells are then drawn from there.
void Repaint(const ScreenModel& screen, TerminalView& view, Frame& frame) {
  view.pen = -1;
  view.column = 0;
  view.row = 0;
  ClearTerminal(screen, view, frame, kStartAttribute);
  view.repaint = false;
}

// Places the terminal's window on the screen: its bottom follows the cursor down, its top
// follows it up; its columns start at 1, or shift so that the cursor's column is in view.
void PlaceWindow(const ScreenModel& screen, TerminalView& view) {
  int rows = WindowRows(screen, view);
  int columns = WindowColumns(screen, view);
  int top = std::clamp(view.top, 1, screen.rows - rows + 1);
  if (screen.row > top + rows - 1) top = screen.row - rows + 1;
  if (screen.row < top) top = screen.row;
  view.top = top;
  view.left = screen.column > columns ? screen.column - columns + 1 : 1;
}

void RenderCell(const ScreenModel& screen, TerminalView& view, const Charset& charset, Frame& frame,
                int column, int row) {
  const Cell& cell = ShownCell(screen, view, column, row);
  MoveCursor(screen, view, charset, frame, column, row);
  if (!(cell.ch == ' ' && PenWrites(view, cell))) SetPen(view, frame, cell.attr);
  WriteCellCharacter(view, charset, frame, cell);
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
  if ((attr & kBlink) != 0 && can.blink) put(";5");
  put("m");
  std::memcpy(out, text, static_cast<size_t>(n));
  return n;
}

void AssumeBlankView(TerminalView& view, const ScreenModel& screen, TextAttribute attr,
                     const OutputCapabilities& can) {
  view.can = &can;
  view.columns = screen.columns;
  view.rows = screen.rows;
  BlankView(view, 1, screen.rows, attr);
  std::fill_n(view.unpainted, kMaxRows, false);
  view.top = 1;
  view.left = 1;
  view.column = 0;
  view.row = 0;
  view.pen = -1;
  view.repaint = false;
}

void RenderChanges(ScreenModel& screen, TerminalView& view, const Charset& charset, Frame& frame) {
  int oldTop = view.top;
  int oldLeft = view.left;
  PlaceWindow(screen, view);
  if (view.repaint) {
    Repaint(screen, view, frame);
  } else if (screen.cleared) {
    ClearTerminal(screen, view, frame, screen.clearedAttr);
  } else if (view.left == oldLeft) {
    FollowScroll(screen, view, charset, frame, screen.scrolled + view.top - oldTop);
  }
  screen.cleared = false;
  screen.scrolled = 0;
  int rows = WindowRows(screen, view);
  int columns = WindowColumns(screen, view);
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= columns; ++c)
      if (view.unpainted[r - 1] ||
          !LooksSame(ShownCell(screen, view, c, r), view.shown[r - 1][c - 1]))
        RenderCell(screen, view, charset, frame, c, r);
    view.unpainted[r - 1] = false;
  }
  // Bells within one operation sound as one.
  if (screen.bells > 0) Put(frame, view.can->bell);
  screen.bells = 0;
  MoveCursor(screen, view, charset, frame, screen.column - view.left + 1,
             screen.row - view.top + 1);
}

void ForgetView(TerminalView& view, int columns, int rows) {
  view.columns = std::clamp(columns, 1, kMaxColumns);
  view.rows = std::clamp(rows, 1, kMaxRows);
  view.repaint = true;
}

}  // namespace console
