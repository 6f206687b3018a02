/*
 * Passes the device's console calls straight on to Win32 and puts the answers in the interface's
 * terms: a BOOL becomes a bool, a wait's code an InputWait, a failed read -1. The object holds no
 * state, so the one instance at the end serves whoever asks SystemConsole() for it.
 */
#include "console/platform/windows/console_api.h"

namespace console {
namespace {

struct Win32Console final : ConsoleApi {
  InputWait WaitForKeysOrWake(HANDLE input, HANDLE wake, DWORD ms) override {
    // The wake event stands first because the system reports the lowest index when both are
    // signalled: a break wins over keys already waiting.
    HANDLE handles[2] = {wake, input};
    switch (WaitForMultipleObjects(2, handles, FALSE, ms)) {
      case WAIT_OBJECT_0:
        return InputWait::Woken;
      case WAIT_OBJECT_0 + 1:
        return InputWait::Keys;
      case WAIT_TIMEOUT:
        return InputWait::TimedOut;
      default:
        return InputWait::Failed;
    }
  }

  int ReadRecords(HANDLE input, INPUT_RECORD* records, int capacity) override {
    DWORD count = 0;
    // Blocks until at least one record is there, so a caller that must not hang waits first.
    if (!ReadConsoleInputW(input, records, static_cast<DWORD>(capacity), &count)) return -1;
    return static_cast<int>(count);
  }

  void FlushInput(HANDLE input) override { FlushConsoleInputBuffer(input); }

  void WriteCells(HANDLE output, const CHAR_INFO* cells, COORD size, SMALL_RECT region) override {
    // The system writes the rectangle it really filled back through the pointer; region is a copy,
    // so the caller's stays as it was.
    WriteConsoleOutputW(output, cells, size, COORD{0, 0}, &region);
  }

  void SetCursor(HANDLE output, COORD at) override { SetConsoleCursorPosition(output, at); }

  bool ReadScreenInfo(HANDLE output, CONSOLE_SCREEN_BUFFER_INFO& info) override {
    return GetConsoleScreenBufferInfo(output, &info) != 0;
  }

  bool ReadAttributeAt(HANDLE output, COORD at, WORD& attribute) override {
    DWORD read = 0;
    // The call can succeed and still read no cell, so the count is checked as well.
    return ReadConsoleOutputAttribute(output, &attribute, 1, at, &read) != 0 && read == 1;
  }

  bool GetMode(HANDLE handle, DWORD& mode) override { return GetConsoleMode(handle, &mode) != 0; }

  void SetMode(HANDLE handle, DWORD mode) override { SetConsoleMode(handle, mode); }

  void SetTextAttributes(HANDLE output, WORD attributes) override {
    SetConsoleTextAttribute(output, attributes);
  }

  void GetCursorLook(HANDLE output, CONSOLE_CURSOR_INFO& look) override {
    GetConsoleCursorInfo(output, &look);
  }

  void SetCursorLook(HANDLE output, const CONSOLE_CURSOR_INFO& look) override {
    SetConsoleCursorInfo(output, &look);
  }

  void WriteText(HANDLE output, const wchar_t* text, int count) override {
    DWORD written = 0;
    WriteConsoleW(output, text, static_cast<DWORD>(count), &written, nullptr);
  }

  int AttachedProcesses() override {
    DWORD processes[2];
    // With more than two processes the list is not filled, but the number returned is still the
    // full one: five attached give 5. A failure gives 0.
    return static_cast<int>(GetConsoleProcessList(processes, 2));
  }

  bool AnimationWanted() override {
    BOOL wanted = TRUE;
    // A setting that cannot be read counts as animation wanted.
    if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &wanted, 0)) return true;
    return wanted != FALSE;
  }

  ULONGLONG NowMs() override { return GetTickCount64(); }

  [[noreturn]] void Exit(UINT status) override { ExitProcess(status); }
};

Win32Console systemConsole;

}  // namespace

ConsoleApi& SystemConsole() {
  return systemConsole;
}

}  // namespace console
