#include "console/presentation/held_bytes.h"

namespace console {
namespace {

struct HeldBytes {
  Device* device;
  int size;  // the bytes the device holds
};

HeldBytes heldByDevice;
Frame operation;

}  // namespace

Frame& OperationFrame() {
  return operation;
}

void StartHeldBytes(Device& device) {
  heldByDevice.device = &device;
  heldByDevice.size = 0;
  operation.size = 0;
}

void HoldOperation(Frame& bytes, bool atLineStart) {
  // A frame holds a whole screen's repainting: what is held goes first when both do not fit.
  if (heldByDevice.size + bytes.size > kFrameCapacity) ShowHeldBytes();
  heldByDevice.device->HoldBytes(bytes.bytes, bytes.size);
  heldByDevice.size += bytes.size;
  bytes.size = 0;
  // A way out that writes the held bytes knows whether a fresh line is owed after them.
  heldByDevice.device->NoteCursorAtLineStart(atLineStart);
}

void DropShownOperation(bool atLineStart) {
  operation.size = 0;
  heldByDevice.device->NoteCursorAtLineStart(atLineStart);
}

bool ShowHeldBytes() {
  if (heldByDevice.size == 0) return false;
  heldByDevice.size = 0;
  heldByDevice.device->WriteHeldBytes();
  return true;
}

}  // namespace console
