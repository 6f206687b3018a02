// The cells part: the screen model itself, handed to a device that takes cells when the
// program waits; the device works out what changed.
#include "console/presentation/presentation.h"

namespace console {
namespace {

struct CellsPart {
  Device* device;
  ScreenModel* screen;
  bool held;  // operations ended since the screen was last shown
};

CellsPart c;

void Start(Device& device, ScreenModel& screen, const Charset&, const OutputCapabilities&) {
  c.device = &device;
  c.screen = &screen;
  c.held = false;
}

void Take(const uint8_t*, int) {}

void Clear() {}

// A device that takes cells redraws the screen itself after a resize.
bool FollowResize() {
  int columns = 0;
  int rows = 0;
  return c.device->ResizeSignalled(columns, rows);
}

void Hold(bool) {
  FollowResize();
  c.held = true;
  c.device->NoteCursorAtLineStart(c.screen->column == 1);
}

void DropShown(bool atLineStart) {
  c.device->NoteCursorAtLineStart(atLineStart);
}

// The device has shown the clear, the scroll and the bells once it has the screen.
bool Show() {
  if (!c.held) return false;
  c.held = false;
  c.device->ShowCells(*c.screen);
  ForgetChanges(*c.screen);
  return true;
}

}  // namespace

const Presentation kCellsPresentation = {Start, Take, Clear, FollowResize, Hold, DropShown, Show};

}  // namespace console
