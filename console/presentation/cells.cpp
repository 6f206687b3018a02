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

CellsPart cellsPart;

void Start(Device& device, ScreenModel& screen, const Charset&, const OutputCapabilities&) {
  cellsPart.device = &device;
  cellsPart.screen = &screen;
  cellsPart.held = false;
}

void Take(const uint8_t*, int) {}

void Clear() {}

// A device that takes cells redraws the screen itself after a resize.
bool FollowResize() {
  int columns = 0;
  int rows = 0;
  return cellsPart.device->ResizeSignalled(columns, rows);
}

void Hold(bool) {
  FollowResize();
  cellsPart.held = true;
  cellsPart.device->NoteCursorAtLineStart(cellsPart.screen->column == 1);
}

void DropShown(bool atLineStart) {
  cellsPart.device->NoteCursorAtLineStart(atLineStart);
}

// The device has shown the clear, the scroll and the bells once it has the screen.
bool Show() {
  if (!cellsPart.held) return false;
  cellsPart.held = false;
  cellsPart.device->ShowCells(*cellsPart.screen);
  ForgetChanges(*cellsPart.screen);
  return true;
}

}  // namespace

const Presentation kCellsPresentation = {Start, Take, Clear, FollowResize, Hold, DropShown, Show};

}  // namespace console
