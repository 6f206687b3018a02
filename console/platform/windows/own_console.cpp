#include "console/platform/windows/own_console.h"

namespace console {
namespace {

constexpr wchar_t kPressAnyKey[] = L"Нажмите любую клавишу, чтобы закрыть окно.";
constexpr int kMostRecords = 16;

}  // namespace

void KeepMessageOnOwnConsole(ConsoleApi& api, HANDLE input, HANDLE output) {
  DWORD mode = 0;
  if (api.AttachedProcesses() != 1 || !api.GetMode(output, mode) || !api.GetMode(input, mode))
    return;
  api.WriteText(output, kPressAnyKey, static_cast<int>(sizeof kPressAnyKey / sizeof(wchar_t)) - 1);
  // Keys typed before the message (the rest of the line, the Enter's release) end no wait.
  api.FlushInput(input);
  for (;;) {
    INPUT_RECORD records[kMostRecords];
    int count = api.ReadRecords(input, records, kMostRecords);
    if (count < 0) return;
    for (int i = 0; i < count; ++i)
      if (records[i].EventType == KEY_EVENT && records[i].Event.KeyEvent.bKeyDown) return;
  }
}

}  // namespace console
