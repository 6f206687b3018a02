// What the parts that send the screen as bytes (drawn and plain) share: the frame that an
// output operation's bytes are put together in, and how many bytes the device holds.
#pragma once

#include "console/model/frame.h"
#include "console/platform/device.h"

namespace console {

// The frame of the output operation under way.
Frame& OperationFrame();

// Starts holding bytes on `device`, with nothing held.
void StartHeldBytes(Device& device);

// Hands the bytes of `operation` to the device after what it holds (writing what it holds
// first where both would not fit in a frame) and empties `operation`; the cursor stands in
// column 1 once they are shown when `atLineStart`.
void HoldOperation(Frame& operation, bool atLineStart);

// Empties the operation's frame, whose bytes the terminal has shown itself, leaving its
// cursor as `atLineStart` tells.
void DropShownOperation(bool atLineStart);

// Has the device write what it holds; true when it held anything.
bool ShowHeldBytes();

}  // namespace console
