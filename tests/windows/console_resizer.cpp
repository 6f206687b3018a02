// A second program in the console of the program under test, as a learner's own tool or a
// script would be: once that program shows its first prompt (something in the top-left cell,
// the cursor at the start of the second row), it sets the console's buffer and window to the
// size asked for, says so with an empty file "resized" in the current folder, and ends.
//   console_resizer COLUMNS ROWS
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  SHORT columns = static_cast<SHORT>(std::atoi(argv[1]));
  SHORT rows = static_cast<SHORT>(std::atoi(argv[2]));
  HANDLE screen =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  ULONGLONG until = GetTickCount64() + 20000;
  for (;;) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    wchar_t corner = L' ';
    DWORD read = 0;
    if (GetConsoleScreenBufferInfo(screen, &info) &&
        ReadConsoleOutputCharacterW(screen, &corner, 1, COORD{0, 0}, &read) && corner != L' ' &&
        info.dwCursorPosition.X == 0 && info.dwCursorPosition.Y == 1)
      break;
    if (GetTickCount64() > until) return 1;
    Sleep(10);  // a look at the console again, not a wait for any time to pass
  }
  SMALL_RECT window{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
  SetConsoleWindowInfo(screen, TRUE, &window);
  if (!SetConsoleScreenBufferSize(screen, COORD{columns, rows})) return 1;
  SetConsoleWindowInfo(screen, TRUE, &window);
  HANDLE said = CreateFileW(L"resized", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (said == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(said);
  return 0;
}
