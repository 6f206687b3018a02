// The console's output on its way to the device, through the presentation part of the style
// the device asked for (console/presentation/). Each output operation's bytes are held until
// the program next waits (for a key, a line, a file operation) or ends, and then go out in one
// write, so that a link to a remote terminal carries one packet per answer and not one per
// digit. Below both the console and the text files, so that a file operation can show what is
// held before it waits.
#pragma once

#include <cstdint>

#include "console/model/charset.h"
#include "console/model/screen.h"
#include "console/platform/device.h"

namespace console {

// Shows `screen` on the terminal the platform found, in `charset`, through the part for the
// terminal's style; holds nothing yet.
void StartOutput(const TerminalFacts& facts, ScreenModel& screen, const Charset& charset);

// Takes the bytes that the screen has just been given.
void TakeScreenBytes(const uint8_t* bytes, int count);

// Takes a clear that the screen has just done.
void TakeScreenClear();

// Takes a change of the terminal's size that the device reports, if any; true when the size
// changed, and the next hold shows the screen anew.
bool FollowResize();

// Ends one output operation: what shows the screen's changes is held until the program next
// waits. `lineOpen` while the line editor is at work on the cursor's line.
void HoldOutput(bool lineOpen);

// Ends an output operation that the terminal has shown itself (a line it edited and echoed),
// which leaves its cursor as `atLineStart` tells.
void DropShownOutput(bool atLineStart);

// Puts what is held on the console. Called before every wait and on every way out; does
// nothing once the output is closed. False when the break came by the end of it, which a
// write to a terminal that does not read gives way to; the break stays noted (console/break.h).
bool ShowHeldOutput();

// Shows what is held, then lets the device go: nothing is shown after this.
void CloseOutput();

}  // namespace console
