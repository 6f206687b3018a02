/*
 * Checks that the program's last message is kept in view only where the console would close with
 * it, and that the wait ends at the right key. A scripted console takes the place of the system's:
 * each case sets how many processes share it and what was typed before and after the message, runs
 * KeepMessageOnOwnConsole once, then looks at the text written and the number of records read.
 */
#include "console/platform/windows/own_console.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <deque>
#include <string>

namespace console {
namespace {

HANDLE const kKeys = reinterpret_cast<HANDLE>(0x100);
HANDLE const kScreen = reinterpret_cast<HANDLE>(0x200);
// The handles are plain marks that reach no system call. GetMode refuses this one alone, as it
// does a file, so it stands for output sent elsewhere.
HANDLE const kFile = reinterpret_cast<HANDLE>(0x300);

// A console with the keys typed before the wait (which a flush drops) and those typed after,
// shared by `processes` processes; only what the wait uses does anything.
struct SharedConsole final : ConsoleApi {
  int processes = 1;
  std::deque<INPUT_RECORD> typedAhead;
  std::deque<INPUT_RECORD> typedLater;
  std::wstring text;
  int taken = 0;  // records read

  InputWait WaitForKeysOrWake(HANDLE, HANDLE, DWORD) override { return InputWait::Failed; }
  // One record a read, as a console may give them.
  int ReadRecords(HANDLE, INPUT_RECORD* records, int) override {
    // Keys typed ahead come out first while no flush has dropped them, so a wait without the flush
    // would end on the first of them with `taken` at 1.
    std::deque<INPUT_RECORD>& keys = typedAhead.empty() ? typedLater : typedAhead;
    if (keys.empty()) return -1;  // a test never waits for ever
    records[0] = keys.front();
    keys.pop_front();
    ++taken;
    return 1;
  }
  void FlushInput(HANDLE) override { typedAhead.clear(); }
  void WriteCells(HANDLE, const CHAR_INFO*, COORD, SMALL_RECT) override {}
  void SetCursor(HANDLE, COORD) override {}
  bool ReadScreenInfo(HANDLE, CONSOLE_SCREEN_BUFFER_INFO&) override { return false; }
  bool ReadAttributeAt(HANDLE, COORD, WORD&) override { return false; }
  bool GetMode(HANDLE handle, DWORD& mode) override {
    mode = 0;
    return handle != kFile;
  }
  void SetMode(HANDLE, DWORD) override {}
  void SetTextAttributes(HANDLE, WORD) override {}
  void GetCursorLook(HANDLE, CONSOLE_CURSOR_INFO&) override {}
  void SetCursorLook(HANDLE, const CONSOLE_CURSOR_INFO&) override {}
  void WriteText(HANDLE, const wchar_t* t, int count) override { text.append(t, count); }
  int AttachedProcesses() override { return processes; }
  bool AnimationWanted() override { return true; }
  ULONGLONG NowMs() override { return 0; }
  [[noreturn]] void Exit(UINT status) override { ExitProcess(status); }
};

INPUT_RECORD Key(bool down) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = 'Q';
  record.Event.KeyEvent.uChar.UnicodeChar = L'q';
  return record;
}

TEST(KeepMessageOnOwnConsole, WaitsForAKeyOnlyOnAConsoleThatClosesWithTheProgram) {
  struct Case {
    const char* what;
    int processes;
    HANDLE output;
    bool waits;
  };
  const Case cases[] = {
      {"opened by a double click", 1, kScreen, true},
      {"started from cmd or a terminal window", 2, kScreen, false},
      {"standard output in a file", 1, kFile, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SharedConsole console;
    console.processes = c.processes;
    console.typedAhead = {Key(true), Key(false)};
    INPUT_RECORD resized{};
    // A record that is no key event has to be passed over without ending the wait.
    resized.EventType = WINDOW_BUFFER_SIZE_EVENT;
    // The Enter's release, a resize, then a key pressed and released.
    console.typedLater = {Key(false), resized, Key(true), Key(false)};
    KeepMessageOnOwnConsole(console, kKeys, c.output);
    if (c.waits) {
      EXPECT_EQ(console.text, L"Нажмите любую клавишу, чтобы закрыть окно.");
      // The release and the resize are read and passed over; the press is the third record and
      // ends the wait. Its own release stays in the queue, so one read too many would give 4.
      EXPECT_EQ(console.taken, 3) << "waits for the key pressed after the message, no longer";
    } else {
      EXPECT_EQ(console.text, L"");
      EXPECT_EQ(console.taken, 0);
    }
  }
}

}  // namespace
}  // namespace console
