#include "console/output.h"

#include "console/break.h"
#include "console/presentation/presentation.h"

namespace console {
namespace {

struct Output {
  Device* device;  // none before the start and after the close
  const Presentation* part;
};

Output consoleOutput;

}  // namespace

void StartOutput(const TerminalFacts& facts, ScreenModel& screen, const Charset& charset) {
  consoleOutput.device = facts.device;
  consoleOutput.part = &PresentationFor(facts.style);
  ForgetBreak();
  consoleOutput.part->start(*facts.device, screen, charset, *facts.capabilities);
}

void TakeScreenBytes(const uint8_t* bytes, int count) {
  consoleOutput.part->take(bytes, count);
}

void TakeScreenClear() {
  consoleOutput.part->clear();
}

bool FollowResize() {
  return consoleOutput.part->followResize();
}

void HoldOutput(bool lineOpen) {
  consoleOutput.part->hold(lineOpen);
}

void DropShownOutput(bool atLineStart) {
  consoleOutput.part->dropShown(atLineStart);
}

bool ShowHeldOutput() {
  if (consoleOutput.device == nullptr || !consoleOutput.part->show()) return !BreakNoted();
  // A show that the break cut short leaves the break for whoever waits next.
  if (consoleOutput.device->BreakSignalled()) NoteBreak();
  return !BreakNoted();
}

void CloseOutput() {
  ShowHeldOutput();
  consoleOutput.device = nullptr;
}

}  // namespace console
