// The drawn part: a terminal shown by escape sequences, sent only what changed on the screen
// since the last hold, as the terminal's view says it stands.
#include "console/model/render.h"
#include "console/presentation/held_bytes.h"
#include "console/presentation/presentation.h"

namespace console {
namespace {

struct DrawnPart {
  Device* device;
  ScreenModel* screen;
  const Charset* charset;
  TerminalView view;
};

DrawnPart drawnPart;

void Start(Device& device, ScreenModel& screen, const Charset& charset,
           const OutputCapabilities& can) {
  drawnPart.device = &device;
  drawnPart.screen = &screen;
  drawnPart.charset = &charset;
  AssumeBlankView(drawnPart.view, screen, kStartAttribute, can);
  StartHeldBytes(device);
}

// The screen model is all the renderer reads.
void Take(const uint8_t*, int) {}

void Clear() {}

// After a resize the terminal may show anything: the next render draws the screen anew.
bool FollowResize() {
  int columns = 0;
  int rows = 0;
  if (!drawnPart.device->ResizeSignalled(columns, rows)) return false;
  ForgetView(drawnPart.view, columns, rows);
  return true;
}

// The renderer clears the screen's change marks as it takes them.
void Hold(bool) {
  FollowResize();
  RenderChanges(*drawnPart.screen, drawnPart.view, *drawnPart.charset, OperationFrame());
  HoldOperation(OperationFrame(), drawnPart.screen->column == 1);
}

}  // namespace

const Presentation kDrawnPresentation = {
    Start, Take, Clear, FollowResize, Hold, DropShownOperation, ShowHeldBytes};

}  // namespace console
