// The process's start and its ways out: InitConsole, CheckIo and the run-time error stop,
// and the normal end.
#pragma once

#include <cstdint>

#include "console/model/cp866.h"
#include "console/platform/messages.h"

namespace console {

// Opens the platform's terminal and file system and starts the text files and the console
// on them. Runs before anything else; from then on every way out gives the terminal back.
void InitConsole();

// Stops with a run-time error when the statement just ended failed, or with the break when
// the break cut one of its file operations short; each call site names its own place in the
// message (the compiler fills in the file and line of the call).
void CheckIo(const char* file = __builtin_FILE(), int line = __builtin_LINE());

// The place of a call site, as printed in "Runtime error NNN at SSSS:OOOO.": a number for
// the source file, and the line.
uint32_t SiteLocation(const char* file, int line);

// Gives the console back, writes "Runtime error NNN at SSSS:OOOO." and CR LF to standard
// output, and ends the process with `code`.
[[noreturn]] void RuntimeErrorStop(uint16_t code, uint32_t location);

// Shows what is pending, gives the terminal back and ends the process with `status`.
[[noreturn]] void EndProgram(uint8_t status);

// The language of the messages written apart from the screen (the answers to the command
// line), decided here for all of them: Russian where the user's locale is of the Russian
// language and the standard streams' character set holds the Russian letters, else English.
bool MessagesInRussian();

// Writes `text` (code page 866, lines ended by LF) to `stream` in the standard streams'
// character set and line ends, apart from the console, which need not have started; a character
// that set lacks is written as "?".
void WriteMessage(StandardStream stream, TextView text);

// Ends the process with `status` before the console has started.
[[noreturn]] void EndBeforeConsole(uint8_t status);

// The exact message of a run-time error stop, CR LF included.
struct ErrorMessage {
  char chars[40];
  int size;
};
ErrorMessage FormatRuntimeError(uint16_t code, uint32_t location);

}  // namespace console
