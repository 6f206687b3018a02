#include "console/presentation/held_bytes.h"

namespace console {
namespace {

struct HeldBytes {
  Device* device;
  int size;  // the bytes the device holds
};

HeldBytes h;
Frame operation;

}  // namespace

Frame& OperationFrame() {
  return operation;
}

void StartHeldBytes(Device& device) {
  h.device = &device;
  h.size = 0;
  operation.size = 0;
}

void HoldOperation(Frame& bytes, bool atLineStart) {
  // A frame holds a whole screen's repainting: what is held goes first when both do not fit.
  if (h.size + bytes.size > kFrameCapacity) ShowHeldBytes();
  h.device->HoldBytes(bytes.bytes, bytes.size);
  h.size += bytes.size;
  bytes.size = 0;
  // A way out that writes the held bytes knows whether a fresh line is owed after them.
  h.device->NoteCursorAtLineStart(atLineStart);
}

void DropShownOperation(bool atLineStart) {
  operation.size = 0;
  h.device->NoteCursorAtLineStart(atLineStart);
}

bool ShowHeldBytes() {
  if (h.size == 0) return false;
  h.size = 0;
  h.device->WriteHeldBytes();
  return true;
}

}  // namespace console
