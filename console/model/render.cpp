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

// The bytes of a cursor move go into a frame, or, while the move is priced, nowhere: with a
// null frame the routines below only count. Each returns the number of bytes it put.

int PutText(Frame* out, const char* text, int length) {
  if (out != nullptr && length > 0) {
    std::memcpy(out->bytes + out->size, text, static_cast<size_t>(length));
    out->size += length;
  }
  return length;
}

int Put(Frame* out, const char* text) {
  return PutText(out, text, static_cast<int>(std::strlen(text)));
}

int PutRepeated(Frame* out, char byte, int count) {
  if (out != nullptr) {
    std::memset(out->bytes + out->size, byte, static_cast<size_t>(count));
    out->size += count;
  }
  return count;
}

int PutNumber(Frame* out, int n) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  if (out != nullptr)
    for (int i = count; i > 0;) out->bytes[out->size++] = static_cast<uint8_t>(digits[--i]);
  return count;
}

int PutIntroducer(const TerminalView& view, Frame* out) {
  return PutText(out, view.can->introducer, view.introducerLength);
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

int BackgroundCode(const TerminalView& view, TextAttribute attr) {
  if (Background(attr) == 0 && view.can->blackIsOwnBackground) return 49;
  return 40 + kTerminalColour[(attr >> 4) & 7];
}

// The part of the screen the terminal shows: all of it, or as much as fits.
int WindowRows(const ScreenModel& screen, const TerminalView& view) {
  return std::min(screen.rows, view.rows);
}

int WindowColumns(const ScreenModel& screen, const TerminalView& view) {
  return std::min(screen.columns, view.columns);
}

// What the terminal's row `row` shows, from its first column.
Cell* ShownRow(TerminalView& view, int row) {
  return view.shown + (row - 1) * view.columns;
}

// The screen's cell that the terminal's cell `column`, `row` shows.
const Cell& ShownCell(const ScreenModel& screen, const TerminalView& view, int column, int row) {
  return CellAt(screen, view.left + column - 1, view.top + row - 1);
}

// An SGR sequence of `count` parameters.
void PutRendition(const TerminalView& view, Frame& frame, const int* params, int count) {
  PutIntroducer(view, &frame);
  for (int i = 0; i < count; ++i) {
    if (i > 0) Put(&frame, ";");
    PutNumber(&frame, params[i]);
  }
  Put(&frame, "m");
}

// Changes the terminal's pen to `attr`, naming only what differs from the pen it has; the
// whole of it (PC colours onto the 16 standard terminal colours, blink as 5) after a reset
// where the pen is not known.
void SetPen(TerminalView& view, Frame& frame, TextAttribute attr) {
  if (view.pen == attr) return;
  bool known = view.pen >= 0;
  auto pen = static_cast<TextAttribute>(view.pen);
  bool blinks = view.can->blink && (attr & kBlink) != 0;
  int params[4];
  int count = 0;
  if (!known) params[count++] = 0;
  if (known && view.can->blink && (pen & kBlink) != (attr & kBlink))
    params[count++] = blinks ? 5 : 25;
  if (!known || (pen & 15) != (attr & 15)) params[count++] = ForegroundCode(attr);
  if (!known || Background(pen) != Background(attr)) params[count++] = BackgroundCode(view, attr);
  if (!known && blinks) params[count++] = 5;
  view.pen = attr;
  if (count > 0) PutRendition(view, frame, params, count);
}

// Whether the pen writes `cell` as the screen has it, without a change of colour.
bool PenWrites(const TerminalView& view, const Cell& cell) {
  if (view.pen < 0) return false;
  auto pen = static_cast<TextAttribute>(view.pen);
  return cell.ch == ' ' ? Background(cell.attr) == Background(pen) : cell.attr == pen;
}

// Gives the pen the colours `cell` needs; a blank needs only its background.
void SetPenFor(TerminalView& view, Frame& frame, const Cell& cell) {
  if (!(cell.ch == ' ' && PenWrites(view, cell))) SetPen(view, frame, cell.attr);
}

// Writes the cell's character at the terminal's cursor, which moves one column right (or
// stays in the last column, autowrap being off).
void WriteCellCharacter(TerminalView& view, const Charset& charset, Frame& frame,
                        const Cell& cell) {
  PutEncoded(frame, charset, cell.ch);
  ShownRow(view, view.row)[view.column - 1] = cell;
  if (view.column < view.columns) {
    ++view.column;
  } else if (view.can->autowrapOff[0] == '\0') {
    view.row = 0;  // a wrap may be pending: the next move must not rely on the cursor
  }
}

// The ways the cursor can go. Each tactic is one routine that both prices a move and makes
// it: with a null frame it only counts the bytes it would write. It returns their number, or
// kNever where the terminal cannot go that way; it is made for real only once priced, and
// leaves the view's cursor to its caller.
struct Mover {
  const ScreenModel& screen;
  TerminalView& view;
  const Charset& charset;

  // The introducer, a count when it is above 1, and the final byte.
  int Sequence(Frame* out, int count, const char* final) const {
    int n = PutIntroducer(view, out);
    if (count > 1) n += PutNumber(out, count);
    return n + Put(out, final);
  }

  // Right from `from` to `to` on `row` by writing the cells between again as the screen has
  // them; kNever when one of them needs another pen.
  int Rewrite(Frame* out, int from, int to, int row) const {
    int n = 0;
    for (int c = from; c < to; ++c) {
      const Cell& cell = ShownCell(screen, view, c, row);
      if (!PenWrites(view, cell)) return kNever;
      if (out == nullptr) {
        n += std::max(1, static_cast<int>(charset.length[cell.ch]));
        continue;
      }
      int before = out->size;
      PutEncoded(*out, charset, cell.ch);
      ShownRow(view, row)[c - 1] = cell;
      n += out->size - before;
    }
    return n;
  }

  // Right from `from` to `to` on `row`: the cells between written again, or CUF where that
  // is shorter.
  int Forward(Frame* out, int from, int to, int row) const {
    int sequence = view.can->cursorForward ? Sequence(nullptr, to - from, "C") : kNever;
    if (Rewrite(nullptr, from, to, row) <= sequence) return Rewrite(out, from, to, row);
    return Sequence(out, to - from, "C");
  }

  // Left from `from` to `to`: BSs, or CUB where that is shorter.
  int Back(Frame* out, int from, int to) const {
    int count = from - to;
    if (view.can->cursorBack && Sequence(nullptr, count, "D") < count)
      return Sequence(out, count, "D");
    return PutRepeated(out, '\b', count);
  }

  // Along `row` from `from` to `to`: straight there, or CR and on from column 1.
  int Along(Frame* out, int from, int to, int row) const {
    if (to == from) return 0;
    int direct = to < from ? Back(nullptr, from, to) : Forward(nullptr, from, to, row);
    if (to != 1 && direct <= 1 + Forward(nullptr, 1, to, row))
      return to < from ? Back(out, from, to) : Forward(out, from, to, row);
    return Put(out, "\r") + Forward(out, 1, to, row);
  }

  // Up or down in the same column by CUU or CUD. A bare LF is not used for this: where the
  // terminal's output processing is on, it also returns the carriage.
  int UpDown(Frame* out, int from, int to) const {
    if (to == from) return 0;
    if (!(to > from ? view.can->cursorDown : view.can->cursorUp)) return kNever;
    return Sequence(out, std::abs(to - from), to > from ? "B" : "A");
  }

  // Down from column `column` of row `from` to the start of row `to`: CR where needed, then
  // LFs, or CUD where that is shorter.
  int DownToLineStart(Frame* out, int column, int from, int to) const {
    int count = to - from;
    int n = column > 1 ? Put(out, "\r") : 0;
    if (view.can->cursorDown && Sequence(nullptr, count, "B") < count)
      return n + Sequence(out, count, "B");
    return n + PutRepeated(out, '\n', count);
  }

  // CUP, naming only the parameters that are not 1.
  int Address(Frame* out, int column, int row) const {
    int n = PutIntroducer(view, out);
    if (row > 1 || column > 1) n += PutNumber(out, row);
    if (column > 1) n += Put(out, ";") + PutNumber(out, column);
    return n + Put(out, "H");
  }

  // Moves the terminal's cursor the shortest way: along its row, up or down and along, down
  // to a line start and on, or CUP as the last resort.
  void MoveTo(Frame& frame, int column, int row) {
    if (view.row == 0) {
      Address(&frame, column, row);
    } else if (column == 1 && row == view.row + 1) {
      // The start of the next row, the commonest move: CR where needed and LF, which no other
      // way beats, so it is not priced.
      DownToLineStart(&frame, view.column, view.row, row);
    } else if (view.row != row || view.column != column) {
      int address = Address(nullptr, column, row);
      int upDown = UpDown(nullptr, view.row, row);
      int viaColumn = upDown >= kNever ? kNever : upDown + Along(nullptr, view.column, column, row);
      int viaLineStart = kNever;
      if (row > view.row)
        viaLineStart =
            DownToLineStart(nullptr, view.column, view.row, row) + Along(nullptr, 1, column, row);
      if (viaLineStart <= viaColumn && viaLineStart < address) {
        DownToLineStart(&frame, view.column, view.row, row);
        Along(&frame, 1, column, row);
      } else if (viaColumn < address) {
        UpDown(&frame, view.row, row);
        Along(&frame, view.column, column, row);
      } else {
        Address(&frame, column, row);
      }
    }
    view.column = column;
    view.row = row;
  }
};

void MoveCursor(const ScreenModel& screen, TerminalView& view, const Charset& charset, Frame& frame,
                int column, int row) {
  Mover{screen, view, charset}.MoveTo(frame, column, row);
}

// One row blanked cell by cell, the others copied from it: a clear is most of a first frame.
void BlankView(TerminalView& view, int fromRow, int toRow, TextAttribute attr) {
  if (fromRow > toRow) return;
  std::fill_n(ShownRow(view, fromRow), view.columns, Cell{' ', attr});
  for (int r = fromRow + 1; r <= toRow; ++r)
    std::copy_n(ShownRow(view, fromRow), view.columns, ShownRow(view, r));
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
  Put(&frame, view.can->clearScreen);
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
    PutIntroducer(view, &frame);
    Put(&frame, "1;");
    PutNumber(&frame, bottom);
    Put(&frame, "r");
    view.row = 0;  // setting the region homes the cursor
  }
  MoveCursor(screen, view, charset, frame, 1, bottom);
  // The new rows come in the pen's background: make it the screen's.
  if (view.pen < 0 || Background(static_cast<TextAttribute>(view.pen)) != Background(screen.attr))
    SetPen(view, frame, screen.attr);
  PutRepeated(&frame, '\n', count);
  if (region) {
    PutIntroducer(view, &frame);
    Put(&frame, "r");
    view.row = 0;
  }
  return true;
}

// Moves what the terminal shows up by `count` rows as the screen's rows moved, when that is
// cheaper than drawing them anew; the rows that come in are blank. Returns the first of the
// terminal's rows that no longer shows the screen's row it showed, moved as the screen moved:
// the first that came in, the first row when the terminal could not follow, or one past the
// window when nothing moved.
int FollowScroll(const ScreenModel& screen, TerminalView& view, const Charset& charset,
                 Frame& frame, int count) {
  int rows = WindowRows(screen, view);
  if (count == 0) return rows + 1;
  if (count < 0 || count >= rows) return 1;
  if (!ScrollTerminal(screen, view, charset, frame, rows, count)) return 1;
  for (int r = count + 1; r <= rows; ++r) {
    std::copy_n(ShownRow(view, r), view.columns, ShownRow(view, r - count));
    view.unpainted[r - 1 - count] = view.unpainted[r - 1];
  }
  BlankView(view, rows - count + 1, rows, static_cast<TextAttribute>(view.pen));
  for (int r = rows - count + 1; r <= rows; ++r)
    view.unpainted[r - 1] = !view.can->backgroundColourErase;
  return rows - count + 1;
}

// Clears the terminal to light grey on black; the cells are then drawn from there.
void Repaint(const ScreenModel& screen, TerminalView& view, Frame& frame) {
  view.pen = -1;
  view.column = 0;
  view.row = 0;
  ClearTerminal(screen, view, frame, kStartAttribute);
  view.repaint = false;
}

// Places the terminal's window on the screen, around the cursor.
void PlaceWindow(const ScreenModel& screen, TerminalView& view) {
  ScreenWindow window = WindowAroundCursor(screen, view.columns, view.rows, view.top);
  view.top = window.top;
  view.left = window.left;
}

// Whether writing the terminal's last cell would scroll it: it wraps the moment its last
// column is written, and autowrap cannot be switched off.
bool LastCellScrolls(const TerminalView& view) {
  const OutputCapabilities& can = *view.can;
  return can.autoMargins && !can.wrapDeferred && can.autowrapOff[0] == '\0';
}

// The terminal's last cell where writing it would scroll: its character goes into the cell
// before, and the character of that cell is then inserted in front of it, which pushes it into
// place with the cursor still on the last row. A terminal that cannot insert keeps what the
// cell shows.
void RenderLastCell(const ScreenModel& screen, TerminalView& view, const Charset& charset,
                    Frame& frame) {
  const OutputCapabilities& can = *view.can;
  int column = view.columns;
  int row = view.rows;
  if (column < 2 || !(can.insertCharacter || can.insertOn[0] != '\0')) return;
  const Cell& last = ShownCell(screen, view, column, row);
  const Cell& before = ShownCell(screen, view, column - 1, row);
  MoveCursor(screen, view, charset, frame, column - 1, row);
  SetPenFor(view, frame, last);
  WriteCellCharacter(view, charset, frame, last);
  MoveCursor(screen, view, charset, frame, column - 1, row);
  SetPenFor(view, frame, before);
  if (can.insertCharacter) {
    PutIntroducer(view, &frame);
    Put(&frame, "@");
    WriteCellCharacter(view, charset, frame, before);
  } else {
    Put(&frame, can.insertOn);
    WriteCellCharacter(view, charset, frame, before);
    Put(&frame, can.insertOff);
  }
  ShownRow(view, row)[column - 1] = last;
}

void RenderCell(const ScreenModel& screen, TerminalView& view, const Charset& charset, Frame& frame,
                int column, int row) {
  if (column == view.columns && row == view.rows && LastCellScrolls(view)) {
    RenderLastCell(screen, view, charset, frame);
    return;
  }
  const Cell& cell = ShownCell(screen, view, column, row);
  MoveCursor(screen, view, charset, frame, column, row);
  SetPenFor(view, frame, cell);
  WriteCellCharacter(view, charset, frame, cell);
}

// Writes the cells of the terminal's row `row` that do not show what the screen has, or all of
// them on a row an erase left unpainted.
void RenderRow(const ScreenModel& screen, TerminalView& view, const Charset& charset, Frame& frame,
               int row) {
  const Cell* cells = &ShownCell(screen, view, 1, row);
  const Cell* shown = ShownRow(view, row);
  bool every = view.unpainted[row - 1];
  int columns = WindowColumns(screen, view);
  for (int c = 1; c <= columns; ++c)
    if (every || !LooksSame(cells[c - 1], shown[c - 1]))
      RenderCell(screen, view, charset, frame, c, row);
  view.unpainted[row - 1] = false;
}

}  // namespace

void AssumeBlankView(TerminalView& view, const ScreenModel& screen, TextAttribute attr,
                     const OutputCapabilities& can) {
  view.can = &can;
  view.introducerLength = static_cast<int>(std::strlen(can.introducer));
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
  // The terminal's rows from this one on are looked at whatever the screen's marks say: they
  // do not show the screen's rows they showed before.
  int firstMoved = WindowRows(screen, view) + 1;
  if (view.repaint) {
    Repaint(screen, view, frame);
    firstMoved = 1;
  } else if (screen.cleared) {
    // The terminal is blank as the screen's rows are that were not written since the clear.
    ClearTerminal(screen, view, frame, screen.clearedAttr);
  } else if (view.left != oldLeft) {
    firstMoved = 1;
  } else {
    firstMoved = FollowScroll(screen, view, charset, frame, screen.scrolled + view.top - oldTop);
  }
  screen.cleared = false;
  screen.scrolled = 0;
  int rows = WindowRows(screen, view);
  for (int r = 1; r <= rows; ++r)
    if (r >= firstMoved || view.unpainted[r - 1] || screen.rowChanged[view.top + r - 2])
      RenderRow(screen, view, charset, frame, r);
  std::fill_n(screen.rowChanged, screen.rows, false);
  // Bells within one operation sound as one.
  if (screen.bells > 0) Put(&frame, view.can->bell);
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
