#include "console/output.h"

#include "console/break.h"
#include "console/presentation/presentation.h"

namespace console {
namespace {

struct Output {
  Device* device;  // none before the start and after the close
  const Presentation* part;
};

Output g;

}  // namespace

void StartOutput(const TerminalFacts& facts, ScreenModel& screen, const Charset& charset) {
  g.device = facts.device;
  g.part = &PresentationFor(facts.style);
  ForgetBreak();
  g.part->start(*facts.device, screen, charset, *facts.capabilities);
}

void TakeScreenBytes(const uint8_t* bytes, int count) {
  g.part->take(bytes, count);
}

void TakeScreenClear() {
  g.part->clear();
}

bool FollowResize() {
  return g.part->followResize();
}

void HoldOutput(bool lineOpen) {
  g.part->hold(lineOpen);
}

void DropShownOutput(bool atLineStart) {
  g.part->dropShown(atLineStart);
}

bool ShowHeldOutput() {
  if (g.device == nullptr || !g.part->show()) return !BreakNoted();
  // A show that the break cut short leaves the break for whoever waits next.
  if (g.device->BreakSignalled()) NoteBreak();
  return !BreakNoted();
}

void CloseOutput() {
  ShowHeldOutput();
  g.device = nullptr;
}

}  // namespace console
