// The console and text-file services: everything through which the program talks to the
// user and writes files. All state is static; nothing here allocates after InitConsole.
#pragma once

#include <cstdint>

#include "console/charset.h"
#include "console/cp866.h"
#include "console/device.h"
#include "console/format.h"
#include "console/screen.h"
#include "console/textfile.h"

namespace console {

// The keyboard through the line editor, and the screen.
extern TextFile ConsoleInput;
extern TextFile ConsoleOutput;

// The code of the first failed operation since the last CheckIo; 0 when none failed.
extern uint16_t PendingIoError;

// Starts the console on the process's terminal, or on its standard streams when input is
// not a terminal. Gives the terminal back on every way out of the process.
void InitConsole();

// Starts the console on `device` with the given screen (used by tests with a fake device).
void InitConsoleOn(Device& device, OutputStyle style, int columns, int rows, const Charset& charset,
                   bool standardOutputIsConsole);

// Selects `colour` for everything written from now on; the background stays.
void SetTextColor(uint8_t colour);

// Blanks the screen in the current attribute, cursor at the top left.
void ClearScreen();

// Waits for one key and returns its code without echo; 0 then the scan code for a key
// without a character. After the input has ended: 26 (Ctrl-Z) at once.
uint8_t ReadKey();

// Reads a line from the keyboard into ConsoleInput, echoing and editing it, until Enter.
void ReadConsoleLine();

// Output to a stream: right-aligned in `width`, nothing cut.
void WriteText(TextFile& file, TextView text, int16_t width = 0);
void WriteChar(TextFile& file, uint8_t ch, int16_t width = 0);
void WriteInteger(TextFile& file, int32_t value, int16_t width = 0);
void WriteReal(TextFile& file, Real value, int16_t width, int16_t decimals);
void WriteLineEnd(TextFile& file);

// Input from a stream; on a failure PendingIoError is set and the result is 0 or empty.
int32_t ReadInteger(TextFile& file);
void ReadText(TextFile& file, ShortText& text, int maxLength);
void ReadLineEnd(TextFile& file);

// Stops with a run-time error when the statement just ended failed; each call site names
// its own place in the message (the compiler fills in the file and line of the call).
void CheckIo(const char* file = __builtin_FILE(), int line = __builtin_LINE());

// The place of a call site, as printed in "Runtime error NNN at SSSS:OOOO.": a number for
// the source file, and the line.
uint32_t SiteLocation(const char* file, int line);

// Gives the console back and ends the process with "Runtime error NNN at SSSS:OOOO.".
[[noreturn]] void RuntimeErrorStop(uint16_t code, uint32_t location);

// Shows what is pending, gives the terminal back and ends the process with `status`.
[[noreturn]] void EndProgram(uint8_t status);

// The exact message of a run-time error stop, CR LF included.
struct ErrorMessage {
  char chars[40];
  int size;
};
ErrorMessage FormatRuntimeError(uint16_t code, uint32_t location);

// Read-only looks at the console's state, for tests and the fault reports.
const ScreenModel& Screen();

}  // namespace console
