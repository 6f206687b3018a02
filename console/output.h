// The console's output on its way to the device. Each output operation leaves its bytes here;
// they stay held until the program next waits (for a key, a line, a file operation) or ends,
// and then go out in one write, so that a link to a remote terminal carries one packet per
// answer and not one per digit. Below both the console and the text files, so that a file
// operation can show what is held before it waits.
#pragma once

#include "console/model/frame.h"
#include "console/model/screen.h"
#include "console/platform/device.h"

namespace console {

// Holds output for `device`, shown in `style`; in the Cells style what is shown is `screen`
// itself. Tells the device where the held bytes are, and holds nothing yet.
void StartOutput(Device& device, OutputStyle style, ScreenModel& screen);

// Adds the bytes of one output operation (or, for a plain style's long run of lines, of part
// of one) after what is held, and empties `operation`; `atLineStart` tells whether the cursor
// stands in column 1 once they are shown. What is held stays whole operations whenever a
// signal may look at it.
void HoldOutput(Frame& operation, bool atLineStart);

// Drops the bytes of an operation that the terminal has shown itself (a line it edited and
// echoed), which leaves its cursor as `atLineStart` tells.
void DropShownOutput(Frame& operation, bool atLineStart);

// Puts what is held on the console: one write of the held bytes, or in the Cells style the
// screen's changed cells. Called before every wait and on every way out; does nothing once
// the output is closed. False when the break came by the end of it, which a write to a
// terminal that does not read gives way to; the break stays noted (console/break.h).
bool ShowHeldOutput();

// Shows what is held, then lets the device go: nothing is shown after this.
void CloseOutput();

}  // namespace console
