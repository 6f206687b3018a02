// A small program of the tests' own that drives the console alone.
//   keys:   shows the code of every key until 'q'
//   show:   writes coloured, blinking Cyrillic text, then waits for a key
//   error:  appends to a file that does not exist (run-time error 2)
#include <cstring>

#include "console/console.h"
#include "console/runtime.h"
#include "console/streams.h"

using namespace console;

namespace {

void ShowKeys() {
  for (;;) {
    uint8_t key = ReadKey();
    WriteInteger(ConsoleOutput, key, 0);
    WriteChar(ConsoleOutput, ' ', 0);
    if (key == 'q') return;
  }
}

void ShowColours() {
  ClearScreen();
  SetTextColor(kLightGreen);
  WriteText(ConsoleOutput, "Зелёный текст"_cp866);
  WriteLineEnd(ConsoleOutput);
  SetTextColor(kLightMagenta + kBlink);
  WriteText(ConsoleOutput, "Мигает"_cp866);
  SetTextColor(kLightGreen);
  WriteText(ConsoleOutput, " и нет"_cp866);
  WriteLineEnd(ConsoleOutput);
  SetTextColor(kYellow);
  WriteText(ConsoleOutput, "Жёлтый ░▒▓"_cp866);
  ReadKey();
}

}  // namespace

int main(int argc, char** argv) {
  InitConsole();
  const char* mode = argc > 1 ? argv[1] : "keys";
  if (std::strcmp(mode, "show") == 0) {
    ShowColours();
  } else if (std::strcmp(mode, "error") == 0) {
    TextFile file;
    AssignFile(file, ToShortText("/nonexistent/dopkod/file"_cp866));
    AppendFile(file);
    CheckIo();
  } else {
    ShowKeys();
  }
  EndProgram(0);
}
