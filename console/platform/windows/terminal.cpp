// The console's device on Windows: the console itself, through its classic API, which every
// console host takes (the old console, the new one, a terminal window), or the standard
// streams when they are a file or a pipe.
//
// The screen goes out as cells (cells.cpp): the rows that changed since the last frame, in
// one WriteConsoleOutputW, as UTF-16, so that the console's code page plays no part; then the
// cursor. Autowrap is off, so the last cell of the last row is written like any other. Keys
// come as key events, with processed input off, so that Ctrl-C is a key; the break is
// Ctrl-Break, a control event, or Ctrl-\ as a key. The console has no blinking attribute:
// the device blinks those cells itself while it waits for keys. Closing the window, logging
// off and shutting down give the console back and end the program. The modes, colours and
// cursor found at start come back at every way out; the code pages are never changed, since
// the screen and the keys are UTF-16. Every call on the console's screen and keys goes through
// ConsoleApi, so that the unit tests can put a console of their own in its place; called
// directly are those on the standard streams as files and pipes, the opening of the console's
// own names (CONIN$, CONOUT$), the control handler, and the break's wake-up of a blocked call.
#include "console/platform/windows/terminal.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "console/model/format.h"
#include "console/model/frame.h"
#include "console/model/keys.h"
#include "console/model/screen.h"
#include "console/platform/device.h"
#include "console/platform/filesystem.h"
#include "console/platform/windows/cells.h"
#include "console/platform/windows/codepage.h"
#include "console/platform/windows/console_api.h"
#include "console/platform/windows/control.h"
#include "console/platform/windows/keyboard.h"

namespace console {

namespace {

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
  KeyboardState keyboard;
  DWORD savedInputMode = 0;
  DWORD savedOutputMode = 0;
  WORD savedAttributes = 0;
  TextAttribute startAttribute = kStartAttribute;  // of the cell under the cursor
  CONSOLE_CURSOR_INFO savedCursor{};
  int columns = kDefaultColumns;  // the window's size
  int rows = kDefaultRows;
  unsigned codePage = 0;
  volatile LONG active = 0;
  volatile LONG breakPending = 0;
  volatile LONG resizePending = 0;
  volatile LONG freshLineOwed = 0;
};

// The transcript's lines end with CR LF, as a Windows program's text does.
constexpr OutputCapabilities kWindowsText = [] {
  OutputCapabilities text = kEcma48Terminal;
  text.lineEndsCrLf = true;
  return text;
}();

WindowsConsole windowsConsole;
Frame held;  // the transcript's bytes until the program waits

// Gives the console back as it was found: the blinking cells lit, its modes, then the colours,
// the cursor's look and a fresh line when owed. Safe to call twice, and from the control
// handler's thread.
void GiveBack() {
  if (InterlockedExchange(&windowsConsole.active, 0) == 0) return;
  if (windowsConsole.consoleInput)
    windowsConsole.api->SetMode(windowsConsole.input, windowsConsole.savedInputMode);
  if (windowsConsole.cells) {
    LightBlinkingCells();
    windowsConsole.api->SetMode(windowsConsole.output, windowsConsole.savedOutputMode);
    windowsConsole.api->SetTextAttributes(windowsConsole.output, windowsConsole.savedAttributes);
    windowsConsole.api->SetCursorLook(windowsConsole.output, windowsConsole.savedCursor);
    if (windowsConsole.freshLineOwed != 0)
      windowsConsole.api->WriteText(windowsConsole.output, L"\r\n", 2);
  } else if (windowsConsole.freshLineOwed != 0) {
    DWORD written = 0;
    WriteFile(windowsConsole.output, "\r\n", 2, &written, nullptr);
  }
}

// The console or the standard output has gone: give back what is left, end as the system
// ends a program whose console closed.
[[noreturn]] void EndAsHangUp() {
  GiveBack();
  windowsConsole.api->Exit(kHangUpStatus);
  ExitProcess(kHangUpStatus);  // never reached: the attribute is not carried through a virtual
}

BOOL WINAPI OnControlEvent(DWORD event) {
  return TakeControlEvent(event) ? TRUE : FALSE;
}

// Keys from the console: waits for its events, or for the control handler, turning the blink
// meanwhile.
int ReadConsoleKeys(uint8_t* buffer, int capacity, int timeoutMs) {
  ULONGLONG deadline =
      timeoutMs < 0 ? 0 : windowsConsole.api->NowMs() + static_cast<ULONGLONG>(timeoutMs);
  for (;;) {
    DWORD limit = INFINITE;
    if (timeoutMs >= 0) {
      ULONGLONG now = windowsConsole.api->NowMs();
      if (now >= deadline) return kTimedOut;
      limit = static_cast<DWORD>(deadline - now);
    }
    InputWait ready = windowsConsole.api->WaitForKeysOrWake(
        windowsConsole.input, windowsConsole.wake, UntilBlinkTurns(limit));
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
    int count = windowsConsole.api->ReadRecords(windowsConsole.input, records, most);
    if (count < 0) return kEndOfInput;
    TakenRecords taken = TakeInputRecords(windowsConsole.keyboard, records, count,
                                          windowsConsole.codePage, buffer, capacity);
    if (taken.resized) InterlockedExchange(&windowsConsole.resizePending, 1);
    // Ctrl-\ is the break; the keys typed with it are gone with it.
    if (HoldsBreakKey(buffer, taken.bytes)) {
      InterlockedExchange(&windowsConsole.breakPending, 1);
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
    if (!PeekNamedPipe(windowsConsole.input, nullptr, 0, nullptr, &waiting, nullptr) || waiting > 0)
      return 1;
    ULONGLONG now = GetTickCount64();
    if (now >= deadline) return kTimedOut;
    DWORD pause = static_cast<DWORD>(deadline - now);
    if (WaitForSingleObject(windowsConsole.wake, pause < kPipeLookMs ? pause : kPipeLookMs) ==
        WAIT_OBJECT_0)
      return kInterrupted;
  }
}

// Keys from a file or a pipe on standard input: their bytes as they stand. A read that waits
// for a pipe is cut short by the break.
int ReadStreamKeys(uint8_t* buffer, int capacity, int timeoutMs) {
  if (windowsConsole.breakPending != 0) return kInterrupted;
  if (GetFileType(windowsConsole.input) == FILE_TYPE_PIPE) {
    int ready = WaitForPipe(timeoutMs);
    if (ready != 1) return ready;
  }
  DWORD n = 0;
  if (ReadFile(windowsConsole.input, buffer, static_cast<DWORD>(capacity), &n, nullptr) && n > 0)
    return static_cast<int>(n);
  if (GetLastError() == ERROR_OPERATION_ABORTED) return kInterrupted;
  return kEndOfInput;
}

// The window's size, within the screen model's limits, and its place in the console's buffer.
COORD TakeWindow() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!windowsConsole.api->ReadScreenInfo(windowsConsole.output, info)) return COORD{0, 0};
  windowsConsole.columns = info.srWindow.Right - info.srWindow.Left + 1;
  windowsConsole.rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (windowsConsole.columns > kMaxColumns) windowsConsole.columns = kMaxColumns;
  if (windowsConsole.rows > kMaxRows) windowsConsole.rows = kMaxRows;
  return COORD{info.srWindow.Left, info.srWindow.Top};
}

struct WindowsDevice final : Device {
  int ReadInput(uint8_t* buffer, int capacity, int timeoutMs) override {
    if (windowsConsole.inputEnded) return kEndOfInput;
    int n = windowsConsole.consoleInput ? ReadConsoleKeys(buffer, capacity, timeoutMs)
                                        : ReadStreamKeys(buffer, capacity, timeoutMs);
    if (n == kEndOfInput) windowsConsole.inputEnded = true;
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
      if (!WriteFile(windowsConsole.output, bytes, static_cast<DWORD>(count), &n, nullptr)) {
        // The break cut a blocked write short: the rest is given up, the break taken next.
        if (GetLastError() == ERROR_OPERATION_ABORTED) return;
        EndAsHangUp();
      }
      bytes += n;
      count -= static_cast<int>(n);
    }
  }

  void ShowCells(const ScreenModel& screen) override { ShowScreenCells(screen); }

  void DiscardInput() override {
    if (windowsConsole.consoleInput) windowsConsole.api->FlushInput(windowsConsole.input);
  }

  bool BreakSignalled() override {
    return InterlockedExchange(&windowsConsole.breakPending, 0) != 0;
  }

  bool ResizeSignalled(int& columns, int& rows) override {
    if (InterlockedExchange(&windowsConsole.resizePending, 0) == 0) return false;
    COORD origin = TakeWindow();
    MoveCellsWindow(origin, windowsConsole.columns, windowsConsole.rows);
    columns = windowsConsole.columns;
    rows = windowsConsole.rows;
    return true;
  }

  void NoteCursorAtLineStart(bool atLineStart) override {
    InterlockedExchange(&windowsConsole.freshLineOwed, atLineStart ? 0 : 1);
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

// The colours of the cell under the cursor, as the screen's attribute: without the console's
// bit 7, which is a bright background there and blinking here.
TextAttribute StartAttribute(const CONSOLE_SCREEN_BUFFER_INFO& info) {
  WORD attribute = info.wAttributes;
  windowsConsole.api->ReadAttributeAt(windowsConsole.output, info.dwCursorPosition, attribute);
  return static_cast<TextAttribute>(attribute & 0x7F);
}

// The console screen in the program's modes: the cells written as they stand, no wrap at
// the last column (the screen model decides every wrap), and none of the escape sequences.
void TakeScreen() {
  windowsConsole.api->GetMode(windowsConsole.output, windowsConsole.savedOutputMode);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  windowsConsole.api->ReadScreenInfo(windowsConsole.output, info);
  windowsConsole.savedAttributes = info.wAttributes;
  windowsConsole.startAttribute = StartAttribute(info);
  windowsConsole.api->GetCursorLook(windowsConsole.output, windowsConsole.savedCursor);
  DWORD mode = (windowsConsole.savedOutputMode | ENABLE_PROCESSED_OUTPUT) &
               ~static_cast<DWORD>(ENABLE_WRAP_AT_EOL_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  windowsConsole.api->SetMode(windowsConsole.output, mode);
  COORD origin = TakeWindow();
  StartCells(*windowsConsole.api, windowsConsole.output, origin, windowsConsole.columns,
             windowsConsole.rows);
}

// The console's keys one by one: no line editing, no echo, Ctrl-C as a key; window size
// changes reported; the user's quick edit kept.
void TakeKeyboard() {
  windowsConsole.api->GetMode(windowsConsole.input, windowsConsole.savedInputMode);
  DWORD kept = windowsConsole.savedInputMode &
               (ENABLE_EXTENDED_FLAGS | ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE);
  windowsConsole.api->SetMode(windowsConsole.input, ENABLE_WINDOW_INPUT | kept);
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
      InterlockedExchange(&windowsConsole.breakPending, 1);
      SetEvent(windowsConsole.wake);
      CancelSynchronousIo(windowsConsole.mainThread);
      return true;
    case ControlAction::HangUp:
      EndAsHangUp();
    case ControlAction::Ignore:
      break;
  }
  return false;
}

TerminalFacts OpenDevice(ConsoleApi& api, const DeviceStreams& streams) {
  windowsConsole.api = &api;
  windowsConsole.codePage = TextCodePage();
  if (windowsConsole.wake == nullptr)
    windowsConsole.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (windowsConsole.mainThread == nullptr)
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(),
                    &windowsConsole.mainThread, 0, FALSE, DUPLICATE_SAME_ACCESS);
  windowsConsole.input = streams.input;
  windowsConsole.output = streams.output;
  windowsConsole.consoleInput = streams.consoleInput;
  windowsConsole.cells = streams.cells;
  windowsConsole.inputEnded = false;
  windowsConsole.keyboard = KeyboardState{};
  windowsConsole.startAttribute = kStartAttribute;
  if (windowsConsole.cells) TakeScreen();
  if (windowsConsole.consoleInput) TakeKeyboard();
  windowsConsole.active = 1;
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
  std::atexit(GiveBack);
  return {&device,
          windowsConsole.cells ? OutputStyle::Cells : OutputStyle::Plain,
          windowsConsole.columns,
          windowsConsole.rows,
          CodePageName(windowsConsole.codePage),
          &kWindowsText,
          false,  // OpenTerminal, which knows standard output, tells
          windowsConsole.startAttribute};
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
