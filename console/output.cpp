#include "console/output.h"

#include <atomic>
#include <cstring>

#include "console/break.h"

namespace console {
namespace {

struct HeldOutput {
  Device* device;  // none before the start and after the close
  OutputStyle style;
  ScreenModel* screen;
  Frame held;               // whole output operations not yet written
  bool screenHeld;          // in the Cells style: operations ended since the screen was shown
  bool writtenAtLineStart;  // the cursor once what was written is shown
  bool heldAtLineStart;     // the cursor once what is held is shown too
};

HeldOutput g;

// The device learns where the cursor stands: after what is held while it is held, so that a
// way out that writes the held bytes knows whether a fresh line is owed; after what was
// written while a write is under way.
void NoteCursor(bool atLineStart) {
  g.device->NoteCursorAtLineStart(atLineStart);
}

}  // namespace

void StartOutput(Device& device, OutputStyle style, ScreenModel& screen) {
  g.device = &device;
  g.style = style;
  g.screen = &screen;
  g.held.size = 0;
  g.screenHeld = false;
  g.writtenAtLineStart = g.heldAtLineStart = true;
  ForgetBreak();
  device.HoldOutputIn(g.held);
}

void HoldOutput(Frame& operation, bool atLineStart) {
  // A frame holds a whole screen's repainting: what is held goes first when both do not fit.
  if (g.held.size + operation.size > kFrameCapacity) ShowHeldOutput();
  std::memcpy(g.held.bytes + g.held.size, operation.bytes, static_cast<size_t>(operation.size));
  // The bytes are in place before the size counts them: an ending signal's handler writes
  // the held frame up to its size.
  std::atomic_signal_fence(std::memory_order_release);
  g.held.size += operation.size;
  operation.size = 0;
  g.screenHeld = true;
  g.heldAtLineStart = atLineStart;
  NoteCursor(atLineStart);
}

void DropShownOutput(Frame& operation, bool atLineStart) {
  operation.size = 0;
  g.heldAtLineStart = atLineStart;
  if (g.held.size == 0) g.writtenAtLineStart = atLineStart;
  NoteCursor(atLineStart);
}

bool ShowHeldOutput() {
  bool cells = g.style == OutputStyle::Cells;
  if (g.device == nullptr || (cells ? !g.screenHeld : g.held.size == 0)) return !BreakNoted();
  if (cells) {
    g.screenHeld = false;
    g.device->ShowScreen(*g.screen);
    ForgetChanges(*g.screen);
  } else {
    // Emptied before the write: what WriteOutput has in hand is the device's to finish, and a
    // signal during it must not write the same bytes a second time.
    int size = g.held.size;
    g.held.size = 0;
    std::atomic_signal_fence(std::memory_order_release);
    NoteCursor(g.writtenAtLineStart);
    g.device->WriteOutput(g.held.bytes, size);
  }
  // A show that the break cut short leaves the break for whoever waits next.
  if (g.device->BreakSignalled()) NoteBreak();
  g.writtenAtLineStart = g.heldAtLineStart;
  NoteCursor(g.writtenAtLineStart);
  return !BreakNoted();
}

void CloseOutput() {
  ShowHeldOutput();
  g.device = nullptr;
}

}  // namespace console
