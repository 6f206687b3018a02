// The presentation parts: one for each output style, each taking the console's screen to the
// device in the form that style needs, chosen once when the console starts.
//
// Drawn: the renderer's escape sequences for what changed, against the terminal's view.
// Cells: the screen model itself, handed to a device that takes cells.
// Plain: the transcript's lines.
//
// Every part holds what is due until the program waits and shows it then, and clears the
// screen model's change marks once it has taken them.
#pragma once

#include <cstdint>

#include "console/model/capabilities.h"
#include "console/model/charset.h"
#include "console/model/screen.h"
#include "console/platform/device.h"

namespace console {

struct Presentation {
  // Starts on `device` showing `screen`, blank as the terminal is taken to be, in `charset`,
  // with the sequences `can` offers; nothing is held.
  void (*start)(Device& device, ScreenModel& screen, const Charset& charset,
                const OutputCapabilities& can);
  // Takes the bytes that the screen model has just been given.
  void (*take)(const uint8_t* bytes, int count);
  // Takes a clear that the screen model has just done.
  void (*clear)();
  // Takes a change of the terminal's size that the device reports, if any: the next hold
  // shows the screen anew. True when the size changed.
  bool (*followResize)();
  // Ends one output operation: holds what shows the screen's changes since the last hold,
  // until the program next waits, and tells the device where the cursor will stand.
  // `lineOpen` while the line editor is at work on the line the cursor stands on.
  void (*hold)(bool lineOpen);
  // Ends an output operation that the terminal has shown itself (a line it edited and echoed),
  // which leaves its cursor as `atLineStart` tells: nothing of it is held.
  void (*dropShown)(bool atLineStart);
  // Shows what is held, if anything; true when something was.
  bool (*show)();
};

// The three parts.
extern const Presentation kDrawnPresentation;
extern const Presentation kCellsPresentation;
extern const Presentation kPlainPresentation;

// The part for `style`.
const Presentation& PresentationFor(OutputStyle style);

}  // namespace console
