// The console: the screen model shown on the terminal, the keyboard with its line editor,
// the keyboard break, and the two console streams. It runs on a Device and keeps all its
// state static; nothing here allocates after StartConsole. What it shows is held and goes out
// when the program waits (console/output.h).
#pragma once

#include <cstdint>

#include "console/model/charset.h"
#include "console/model/screen.h"
#include "console/platform/device.h"
#include "console/textfile.h"

namespace console {

// The keyboard through the line editor, and the screen.
extern TextFile ConsoleInput;
extern TextFile ConsoleOutput;

// Starts the console on the terminal the platform found, shown in `charset` (which must outlive
// the console: it is kept by reference), with a screen of the terminal's size blank in light
// grey on black; binds and opens the console streams.
void StartConsole(const TerminalFacts& facts, const Charset& charset);

// Selects `colour` for everything written from now on; the background stays.
void SetTextColor(uint8_t colour);

// Blanks the screen in the current attribute, cursor at the top left.
void ClearScreen();

// Waits for one key, once the held output has gone out, and returns its code without echo;
// 0 then the scan code for a key without a character. After the input has ended: 26 (Ctrl-Z)
// at once.
uint8_t ReadKey();

// Reads a line from the keyboard into ConsoleInput, echoing and editing it, until Enter;
// false, with nothing read, when the input has ended and no line can come.
bool ReadConsoleLine();

// Puts bytes on the screen model, at the cursor, as a PC text screen would.
void PutConsoleBytes(const uint8_t* bytes, int count);

// Ends one output operation: what the terminal needs to show it is held until the program
// next waits, then a pending break is taken.
void EndConsoleOutput();

// The break: drops the keys typed ahead, shows "^C", gives the terminal back and ends the
// process with status 255.
[[noreturn]] void KeyboardBreak();

// Takes the break when the device has seen one since it was last taken; returns otherwise.
void TakePendingBreak();

// The console's part of every way out: shows what is pending and gives the terminal back.
// Safe to call twice.
void CloseConsole();

// A read-only look at the screen model, for tests.
const ScreenModel& Screen();

}  // namespace console
