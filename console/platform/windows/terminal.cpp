// The console's device on Windows: the console itself, through its classic API, which every
// console host takes (the old console, the new one, a terminal window), or the standard
// streams when they are a file or a pipe.
//
// The screen goes out as cells: the rows that changed since the last frame, in one
// WriteConsoleOutputW, as UTF-16, so that the console's code page plays no part; then the
// cursor. Autowrap is off, so the last cell of the last row is written like any other. Keys
// come as key events, with processed input off, so that Ctrl-C is a key; the break is
// Ctrl-Break, a control event, or Ctrl-\ as a key. The console has no blinking attribute:
// the device blinks those cells itself while it waits for keys. Closing the window, logging
// off and shutting down give the console back and end the program. The modes, code pages,
// colours and cursor found at start come back at every way out. Every console call goes
// through ConsoleApi, so that the unit tests can put a console of their own in its place.
#include "console/platform/windows/terminal.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "console/model/cellview.h"
#include "console/model/charset.h"
#include "console/model/format.h"
#include "console/model/frame.h"
#include "console/model/keys.h"
#include "console/model/screen.h"
#include "console/platform/device.h"
#include "console/platform/filesystem.h"
#include "console/platform/windows/codepage.h"
#include "console/platform/windows/console_api.h"
#include "console/platform/windows/control.h"
#include "console/platform/windows/keyboard.h"

namespace console {

namespace {

// Half of a blink: the time a blinking cell stays lit, and then dark.
constexpr DWORD kBlinkHalfMs = 500;
// How often a wait for keys from a pipe looks again, where a pipe cannot be waited on.
constexpr DWORD kPipeLookMs = 5;
// The end of a program whose console went away, as the system's own default has it.
constexpr UINT kHangUpStatus = 0xC000013AU;
constexpr int kMostRecords = 32;

struct WindowsConsole {
  ConsoleApi* api = &SystemConsole();
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
  HANDLE wake = nullptr;        // set by the control handler: a wait for keys ends
  HANDLE mainThread = nullptr;  // whose blocked call the break cuts short
  bool consoleInput = false;    // keys as the console's events, else bytes of a file or pipe
  bool cells = false;           // the screen on the console, else plain text
  bool inputEnded = false;
  DWORD savedInputMode = 0;
  DWORD savedOutputMode = 0;
  UINT savedInputCodePage = 0;
  UINT savedOutputCodePage = 0;
  WORD savedAttributes = 0;
  CONSOLE_CURSOR_INFO savedCursor{};
  COORD origin{};  // the window's top left in the console's buffer
  int columns = kDefaultColumns;
  int rows = kDefaultRows;
  unsigned codePage = 0;
  volatile LONG active = 0;
  volatile LONG breakPending = 0;
  volatile LONG resizePending = 0;
  volatile LONG freshLineOwed = 0;
  // The blink: the screen last shown, the half it is in, and when it turns.
  const ScreenModel* shownScreen = nullptr;
  bool blinkLit = true;
  ULONGLONG blinkTurnsAt = 0;
  COORD cursor{-1, -1};
};

WindowsConsole w;
CellView view;
CHAR_INFO cells[kMaxRows * kMaxColumns];
Frame held;  // the transcript's bytes until the program waits

// Puts rows `span` of the view on the console in one call.
void WriteRows(RowSpan span) {
  if (span.first == 0) return;
  int count = span.last - span.first + 1;
  for (int r = 0; r < count; ++r) {
    for (int c = 0; c < view.columns; ++c) {
      const Cell& shown = view.shown[span.first - 1 + r][c];
      CHAR_INFO& cell = cells[r * view.columns + c];
      cell.Char.UnicodeChar = static_cast<WCHAR>(DisplayCodePoint(shown.ch));
      cell.Attributes = shown.attr;
    }
  }
  COORD size{static_cast<SHORT>(view.columns), static_cast<SHORT>(count)};
  SMALL_RECT region{w.origin.X, static_cast<SHORT>(w.origin.Y + span.first - 1),
                    static_cast<SHORT>(w.origin.X + view.columns - 1),
                    static_cast<SHORT>(w.origin.Y + span.last - 1)};
  w.api->WriteCells(w.output, cells, size, region);
}

// Whether the shown screen has cells to blink now; they stay steady where Windows shows no
// animations.
bool Blinking() {
  return w.shownScreen != nullptr && HoldsBlinkingCells(*w.shownScreen) && w.api->AnimationWanted();
}

// Turns the blink to its other half when its time has come, showing the cells that change.
void TurnBlinkWhenDue() {
  if (!Blinking()) {
    w.blinkLit = true;
    return;
  }
  ULONGLONG now = w.api->NowMs();
  if (now < w.blinkTurnsAt) return;
  w.blinkLit = !w.blinkLit;
  w.blinkTurnsAt = now + kBlinkHalfMs;
  WriteRows(TakeChangedRows(view, *w.shownScreen, w.blinkLit));
}

// How long a wait may last before the blink turns: `limit` when nothing blinks.
DWORD UntilBlinkTurns(DWORD limit) {
  if (!Blinking()) return limit;
  ULONGLONG now = w.api->NowMs();
  DWORD left = w.blinkTurnsAt > now ? static_cast<DWORD>(w.blinkTurnsAt - now) : 0;
  return left < limit ? left : limit;
}

// Gives the console back as it was found: its modes, then the colours, the cursor's look and
// a fresh line when owed, then the code pages. Safe to call twice, and from the control
// handler's thread.
void GiveBack() {
  if (InterlockedExchange(&w.active, 0) == 0) return;
  if (w.consoleInput) w.api->SetMode(w.input, w.savedInputMode);
  if (w.cells) {
    w.api->SetMode(w.output, w.savedOutputMode);
    w.api->SetTextAttributes(w.output, w.savedAttributes);
    w.api->SetCursorLook(w.output, w.savedCursor);
    if (w.freshLineOwed != 0) w.api->WriteText(w.output, L"\r\n", 2);
  } else if (w.freshLineOwed != 0) {
    DWORD written = 0;
    WriteFile(w.output, "\n", 1, &written, nullptr);
  }
  if (w.savedInputCodePage != 0 && GetConsoleCP() != w.savedInputCodePage)
    SetConsoleCP(w.savedInputCodePage);
  if (w.savedOutputCodePage != 0 && GetConsoleOutputCP() != w.savedOutputCodePage)
    SetConsoleOutputCP(w.savedOutputCodePage);
}

// The console or the standard output has gone: give back what is left, end as the system
// ends a program whose console closed.
[[noreturn]] void EndAsHangUp() {
  GiveBack();
  w.api->Exit(kHangUpStatus);
  ExitProcess(kHangUpStatus);  // never reached: the attribute is not carried through a virtual
}

BOOL WINAPI OnControlEvent(DWORD event) {
  return TakeControlEvent(event) ? TRUE : FALSE;
}

// Keys from the console: waits for its events, or for the control handler, turning the blink
// meanwhile.
int ReadConsoleKeys(uint8_t* buffer, int capacity, int timeoutMs) {
  ULONGLONG deadline = timeoutMs < 0 ? 0 : w.api->NowMs() + static_cast<ULONGLONG>(timeoutMs);
  for (;;) {
    DWORD limit = INFINITE;
    if (timeoutMs >= 0) {
      ULONGLONG now = w.api->NowMs();
      if (now >= deadline) return kTimedOut;
      limit = static_cast<DWORD>(deadline - now);
    }
    InputWait ready = w.api->WaitForKeysOrWake(w.input, w.wake, UntilBlinkTurns(limit));
    if (ready == InputWait::Woken) return kInterrupted;
    if (ready == InputWait::TimedOut) {
      TurnBlinkWhenDue();
      continue;
    }
    if (ready == InputWait::Failed) return kEndOfInput;
    INPUT_RECORD records[kMostRecords];
    int most = capacity / kKeyBytesCapacity;
    if (most > kMostRecords) most = kMostRecords;
    if (most < 1) most = 1;
    int count = w.api->ReadRecords(w.input, records, most);
    if (count < 0) return kEndOfInput;
    TakenRecords taken = TakeInputRecords(records, count, w.codePage, buffer, capacity);
    if (taken.resized) InterlockedExchange(&w.resizePending, 1);
    // Ctrl-\ is the break; the keys typed with it are gone with it.
    if (HoldsBreakKey(buffer, taken.bytes)) {
      InterlockedExchange(&w.breakPending, 1);
      return kInterrupted;
    }
    if (taken.bytes > 0) return taken.bytes;
    if (taken.resized) return kInterrupted;
  }
}

// Waits up to `timeoutMs` (forever when negative) for bytes in the pipe on standard input;
// kTimedOut or kInterrupted when none came, 1 when some did or the pipe ended.
int WaitForPipe(int timeoutMs) {
  if (timeoutMs < 0) return 1;
  ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
  for (;;) {
    DWORD waiting = 0;
    if (!PeekNamedPipe(w.input, nullptr, 0, nullptr, &waiting, nullptr) || waiting > 0) return 1;
    ULONGLONG now = GetTickCount64();
    if (now >= deadline) return kTimedOut;
    DWORD pause = static_cast<DWORD>(deadline - now);
    if (WaitForSingleObject(w.wake, pause < kPipeLookMs ? pause : kPipeLookMs) == WAIT_OBJECT_0)
      return kInterrupted;
  }
}

// Keys from a file or a pipe on standard input: their bytes as they stand. A read that waits
// for a pipe is cut short by the break.
int ReadStreamKeys(uint8_t* buffer, int capacity, int timeoutMs) {
  if (w.breakPending != 0) return kInterrupted;
  if (GetFileType(w.input) == FILE_TYPE_PIPE) {
    int ready = WaitForPipe(timeoutMs);
    if (ready != 1) return ready;
  }
  DWORD n = 0;
  if (ReadFile(w.input, buffer, static_cast<DWORD>(capacity), &n, nullptr) && n > 0)
    return static_cast<int>(n);
  if (GetLastError() == ERROR_OPERATION_ABORTED) return kInterrupted;
  return kEndOfInput;
}

// The window's size and place in the console's buffer, within the screen model's limits.
void TakeWindow() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!w.api->ReadScreenInfo(w.output, info)) return;
  w.origin = COORD{info.srWindow.Left, info.srWindow.Top};
  w.columns = info.srWindow.Right - info.srWindow.Left + 1;
  w.rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (w.columns > kMaxColumns) w.columns = kMaxColumns;
  if (w.rows > kMaxRows) w.rows = kMaxRows;
}

struct WindowsDevice final : Device {
  int ReadInput(uint8_t* buffer, int capacity, int timeoutMs) override {
    if (w.inputEnded) return kEndOfInput;
    int n = w.consoleInput ? ReadConsoleKeys(buffer, capacity, timeoutMs)
                           : ReadStreamKeys(buffer, capacity, timeoutMs);
    if (n == kEndOfInput) w.inputEnded = true;
    return n;
  }

  void HoldBytes(const uint8_t* bytes, int count) override {
    std::memcpy(held.bytes + held.size, bytes, static_cast<size_t>(count));
    held.size += count;
  }

  void WriteHeldBytes() override {
    const uint8_t* bytes = held.bytes;
    int count = held.size;
    held.size = 0;
    while (count > 0) {
      DWORD n = 0;
      if (!WriteFile(w.output, bytes, static_cast<DWORD>(count), &n, nullptr)) {
        // The break cut a blocked write short: the rest is given up, the break taken next.
        if (GetLastError() == ERROR_OPERATION_ABORTED) return;
        EndAsHangUp();
      }
      bytes += n;
      count -= static_cast<int>(n);
    }
  }

  void ShowCells(const ScreenModel& screen) override {
    // A cleared screen is drawn whole, since what stood there before is not known.
    if (screen.cleared) ForgetCells(view);
    w.shownScreen = &screen;
    if (!Blinking()) w.blinkLit = true;
    WriteRows(TakeChangedRows(view, screen, w.blinkLit));
    if (w.blinkLit && Blinking()) w.blinkTurnsAt = w.api->NowMs() + kBlinkHalfMs;
    for (int i = 0; i < screen.bells; ++i) w.api->WriteText(w.output, L"\a", 1);
    COORD cursor{static_cast<SHORT>(w.origin.X + screen.column - 1),
                 static_cast<SHORT>(w.origin.Y + screen.row - 1)};
    if (cursor.X != w.cursor.X || cursor.Y != w.cursor.Y) {
      w.api->SetCursor(w.output, cursor);
      w.cursor = cursor;
    }
  }

  void DiscardInput() override {
    if (w.consoleInput) w.api->FlushInput(w.input);
  }

  bool BreakSignalled() override { return InterlockedExchange(&w.breakPending, 0) != 0; }

  bool ResizeSignalled(int& columns, int& rows) override {
    if (InterlockedExchange(&w.resizePending, 0) == 0) return false;
    TakeWindow();
    ForgetCells(view);
    w.cursor = COORD{-1, -1};
    columns = w.columns;
    rows = w.rows;
    return true;
  }

  void NoteCursorAtLineStart(bool atLineStart) override {
    InterlockedExchange(&w.freshLineOwed, atLineStart ? 0 : 1);
  }

  void Release() override { GiveBack(); }
};

WindowsDevice device;

// The console's own input and screen, whatever the standard streams are.
HANDLE OpenConsoleFile(const wchar_t* name, HANDLE fallback) {
  HANDLE h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  return h != INVALID_HANDLE_VALUE ? h : fallback;
}

// The console screen in the program's modes: the cells written as they stand, no wrap at
// the last column (the screen model decides every wrap), and none of the escape sequences.
void TakeScreen() {
  w.api->GetMode(w.output, w.savedOutputMode);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  w.api->ReadScreenInfo(w.output, info);
  w.savedAttributes = info.wAttributes;
  w.api->GetCursorLook(w.output, w.savedCursor);
  DWORD mode = (w.savedOutputMode | ENABLE_PROCESSED_OUTPUT) &
               ~static_cast<DWORD>(ENABLE_WRAP_AT_EOL_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  w.api->SetMode(w.output, mode);
  TakeWindow();
  // Like a terminal's, the console's screen is taken as blank in light grey on black.
  view.columns = w.columns;
  view.rows = w.rows;
  view.valid = true;
  for (int r = 0; r < w.rows; ++r)
    for (int c = 0; c < w.columns; ++c) view.shown[r][c] = Cell{' ', kStartAttribute};
}

// The console's keys one by one: no line editing, no echo, Ctrl-C as a key; window size
// changes reported; the user's quick edit kept.
void TakeKeyboard() {
  w.api->GetMode(w.input, w.savedInputMode);
  DWORD kept =
      w.savedInputMode & (ENABLE_EXTENDED_FLAGS | ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE);
  w.api->SetMode(w.input, ENABLE_WINDOW_INPUT | kept);
}

// The code page's name as the encoding takes it.
const char* CodePageName(unsigned codePage) {
  static char name[2 + kNumberTextSize + 1] = "CP";
  NumberText digits = FormatInteger(static_cast<int32_t>(codePage));
  std::memcpy(name + 2, digits.chars, static_cast<size_t>(digits.size));
  name[2 + digits.size] = '\0';
  return name;
}

}  // namespace

bool TakeControlEvent(unsigned long event) {
  switch (ActionForControlEvent(event)) {
    case ControlAction::Break:
      InterlockedExchange(&w.breakPending, 1);
      SetEvent(w.wake);
      CancelSynchronousIo(w.mainThread);
      return true;
    case ControlAction::HangUp:
      EndAsHangUp();
    case ControlAction::Ignore:
      break;
  }
  return false;
}

TerminalFacts OpenDevice(ConsoleApi& api, const DeviceStreams& streams) {
  w.api = &api;
  w.codePage = TextCodePage();
  w.savedInputCodePage = GetConsoleCP();
  w.savedOutputCodePage = GetConsoleOutputCP();
  if (w.wake == nullptr) w.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (w.mainThread == nullptr)
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &w.mainThread, 0,
                    FALSE, DUPLICATE_SAME_ACCESS);
  w.input = streams.input;
  w.output = streams.output;
  w.consoleInput = streams.consoleInput;
  w.cells = streams.cells;
  w.inputEnded = false;
  w.shownScreen = nullptr;
  w.cursor = COORD{-1, -1};
  if (w.cells) TakeScreen();
  if (w.consoleInput) TakeKeyboard();
  w.active = 1;
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
  std::atexit(GiveBack);
  return {&device,
          w.cells ? OutputStyle::Cells : OutputStyle::Plain,
          w.columns,
          w.rows,
          CodePageName(w.codePage),
          &kEcma48Terminal,
          false};  // OpenTerminal, which knows standard output, tells
}

TerminalFacts OpenTerminal() {
  ConsoleApi& api = SystemConsole();
  HANDLE standardInput = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE standardOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  DeviceStreams streams{standardInput, standardOutput, api.GetMode(standardInput, mode), false};
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (streams.consoleInput) {
    // The console's own keys and screen, whatever the standard streams are.
    streams.input = OpenConsoleFile(L"CONIN$", standardInput);
    streams.output = OpenConsoleFile(L"CONOUT$", standardOutput);
    streams.cells = api.ReadScreenInfo(streams.output, info);
  } else {
    // The screen on standard output where that is the console's own.
    FileSystem& files = PlatformFileSystem();
    streams.cells = files.KindOf(files.StandardOutput()) == FileKind::Console &&
                    api.ReadScreenInfo(standardOutput, info);
  }
  TerminalFacts facts = OpenDevice(api, streams);
  facts.screenOnStandardOutput = streams.output == standardOutput;
  return facts;
}

}  // namespace console
