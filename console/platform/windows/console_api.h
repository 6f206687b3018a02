// The Windows console's calls that the device makes, behind an interface so that the unit tests
// can put a console of their own in its place: one that changes its size, takes a break and
// closes when told, which a console under test cannot be made to do.
#pragma once

#include <windows.h>

namespace console {

// How a wait for the console's keys ended.
enum class InputWait { Woken, Keys, TimedOut, Failed };

struct ConsoleApi {
  virtual ~ConsoleApi() = default;
  // Waits up to `ms` (INFINITE: for ever) for the event `wake` or for the console's input.
  virtual InputWait WaitForKeysOrWake(HANDLE input, HANDLE wake, DWORD ms) = 0;
  // Takes up to `capacity` of the input's records; their number, -1 when the input failed.
  virtual int ReadRecords(HANDLE input, INPUT_RECORD* records, int capacity) = 0;
  // Drops the input's records not yet read.
  virtual void FlushInput(HANDLE input) = 0;
  // Puts `cells` (`size` of them, row by row) on the screen's `region`.
  virtual void WriteCells(HANDLE output, const CHAR_INFO* cells, COORD size, SMALL_RECT region) = 0;
  // Puts the cursor at `at`, in the screen's buffer.
  virtual void SetCursor(HANDLE output, COORD at) = 0;
  // The screen's buffer, window, colours and cursor; false when `output` is no console screen.
  virtual bool ReadScreenInfo(HANDLE output, CONSOLE_SCREEN_BUFFER_INFO& info) = 0;
  // The colours of the screen's cell `at`, in the buffer; false when they cannot be read.
  virtual bool ReadAttributeAt(HANDLE output, COORD at, WORD& attribute) = 0;
  // The console's mode of `handle`; false when it is no console handle.
  virtual bool GetMode(HANDLE handle, DWORD& mode) = 0;
  virtual void SetMode(HANDLE handle, DWORD mode) = 0;
  // The colours the console writes text in.
  virtual void SetTextAttributes(HANDLE output, WORD attributes) = 0;
  // The cursor's size and visibility.
  virtual void GetCursorLook(HANDLE output, CONSOLE_CURSOR_INFO& look) = 0;
  virtual void SetCursorLook(HANDLE output, const CONSOLE_CURSOR_INFO& look) = 0;
  // Writes text at the cursor, as the console's own output does (a bell rings, CR LF moves on).
  virtual void WriteText(HANDLE output, const wchar_t* text, int count) = 0;
  // How many processes the console serves, this one included.
  virtual int AttachedProcesses() = 0;
  // Whether Windows shows animations; blinking is one.
  virtual bool AnimationWanted() = 0;
  // Milliseconds on a clock that only goes forward.
  virtual ULONGLONG NowMs() = 0;
  // Ends the process with `status`, at once.
  [[noreturn]] virtual void Exit(UINT status) = 0;
};

// The system's own console.
ConsoleApi& SystemConsole();

}  // namespace console
