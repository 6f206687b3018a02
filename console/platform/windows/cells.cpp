#include "console/platform/windows/cells.h"

#include <algorithm>

#include "console/model/cellview.h"
#include "console/model/charset.h"

namespace console {
namespace {

// Half of a blink: the time a blinking cell stays lit, and then dark.
constexpr DWORD kBlinkHalfMs = 500;

struct ConsoleCells {
  ConsoleApi* api = nullptr;
  HANDLE output = INVALID_HANDLE_VALUE;
  COORD origin{};                 // the window's top left in the console's buffer
  int columns = kDefaultColumns;  // the window's size
  int rows = kDefaultRows;
  ScreenWindow shown{1, 1, kDefaultRows, kDefaultColumns};  // the part of the screen in view
  // The blink: the screen last shown, the half it is in, and when it turns.
  const ScreenModel* screen = nullptr;
  bool blinkLit = true;
  ULONGLONG blinkTurnsAt = 0;
  COORD cursor{-1, -1};
};

ConsoleCells consoleCells;
CellView view;
CHAR_INFO cells[kMaxRows * kMaxColumns];

// Puts the part of rows `span` of the view that the window shows on the console in one call.
void WriteRows(RowSpan span) {
  const ScreenWindow& shown = consoleCells.shown;
  int first = std::max(span.first, shown.top);
  int last = std::min(span.last, shown.top + shown.rows - 1);
  if (span.first == 0 || first > last) return;
  int count = last - first + 1;
  for (int r = 0; r < count; ++r) {
    for (int c = 0; c < shown.columns; ++c) {
      const Cell& from = view.shown[first - 1 + r][shown.left - 1 + c];
      CHAR_INFO& cell = cells[r * shown.columns + c];
      cell.Char.UnicodeChar = static_cast<WCHAR>(DisplayCodePoint(from.ch));
      cell.Attributes = from.attr;
    }
  }
  COORD size{static_cast<SHORT>(shown.columns), static_cast<SHORT>(count)};
  SMALL_RECT region{consoleCells.origin.X,
                    static_cast<SHORT>(consoleCells.origin.Y + first - shown.top),
                    static_cast<SHORT>(consoleCells.origin.X + shown.columns - 1),
                    static_cast<SHORT>(consoleCells.origin.Y + last - shown.top)};
  consoleCells.api->WriteCells(consoleCells.output, cells, size, region);
}

// Places the window on `screen` around its cursor; a window that moves is drawn anew whole.
void PlaceWindow(const ScreenModel& screen) {
  ScreenWindow placed =
      WindowAroundCursor(screen, consoleCells.columns, consoleCells.rows, consoleCells.shown.top);
  if (placed.top != consoleCells.shown.top || placed.left != consoleCells.shown.left ||
      placed.rows != consoleCells.shown.rows || placed.columns != consoleCells.shown.columns)
    ForgetCells(view);
  consoleCells.shown = placed;
}

// Whether the shown screen has cells to blink now; they stay steady where Windows shows no
// animations.
bool Blinking() {
  return consoleCells.screen != nullptr && HoldsBlinkingCells(*consoleCells.screen) &&
         consoleCells.api->AnimationWanted();
}

}  // namespace

void StartCells(ConsoleApi& api, HANDLE output, COORD origin, int columns, int rows) {
  consoleCells =
      ConsoleCells{&api, output, origin, columns, rows, ScreenWindow{1, 1, rows, columns}};
  view.columns = columns;
  view.rows = rows;
  view.valid = true;
  for (int r = 0; r < rows; ++r)
    for (int col = 0; col < columns; ++col) view.shown[r][col] = Cell{' ', kStartAttribute};
}

void MoveCellsWindow(COORD origin, int columns, int rows) {
  consoleCells.origin = origin;
  consoleCells.columns = columns;
  consoleCells.rows = rows;
  consoleCells.cursor = COORD{-1, -1};
  ForgetCells(view);
}

void ShowScreenCells(const ScreenModel& screen) {
  // A cleared screen is drawn whole, since what stood there before is not known.
  if (screen.cleared) ForgetCells(view);
  PlaceWindow(screen);
  consoleCells.screen = &screen;
  if (!Blinking()) consoleCells.blinkLit = true;
  WriteRows(TakeChangedRows(view, screen, consoleCells.blinkLit));
  if (consoleCells.blinkLit && Blinking())
    consoleCells.blinkTurnsAt = consoleCells.api->NowMs() + kBlinkHalfMs;
  for (int i = 0; i < screen.bells; ++i) consoleCells.api->WriteText(consoleCells.output, L"\a", 1);
  COORD cursor{static_cast<SHORT>(consoleCells.origin.X + screen.column - consoleCells.shown.left),
               static_cast<SHORT>(consoleCells.origin.Y + screen.row - consoleCells.shown.top)};
  if (cursor.X != consoleCells.cursor.X || cursor.Y != consoleCells.cursor.Y) {
    consoleCells.api->SetCursor(consoleCells.output, cursor);
    consoleCells.cursor = cursor;
  }
}

void TurnBlinkWhenDue() {
  if (!Blinking()) {
    consoleCells.blinkLit = true;
    return;
  }
  ULONGLONG now = consoleCells.api->NowMs();
  if (now < consoleCells.blinkTurnsAt) return;
  consoleCells.blinkLit = !consoleCells.blinkLit;
  consoleCells.blinkTurnsAt = now + kBlinkHalfMs;
  WriteRows(TakeChangedRows(view, *consoleCells.screen, consoleCells.blinkLit));
}

DWORD UntilBlinkTurns(DWORD limit) {
  if (!Blinking()) return limit;
  ULONGLONG now = consoleCells.api->NowMs();
  DWORD left =
      consoleCells.blinkTurnsAt > now ? static_cast<DWORD>(consoleCells.blinkTurnsAt - now) : 0;
  return left < limit ? left : limit;
}

void LightBlinkingCells() {
  if (consoleCells.blinkLit || consoleCells.screen == nullptr) return;
  consoleCells.blinkLit = true;
  WriteRows(TakeChangedRows(view, *consoleCells.screen, true));
}

}  // namespace console
