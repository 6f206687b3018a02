// The plain part: the transcript's lines, for a pipe, a file or a terminal that cannot be
// drawn on.
#include "console/model/transcript.h"
#include "console/presentation/held_bytes.h"
#include "console/presentation/presentation.h"

namespace console {
namespace {

struct PlainPart {
  ScreenModel* screen;
  const Charset* charset;
  Transcript transcript;
};

PlainPart plainPart;

void Start(Device& device, ScreenModel& screen, const Charset& charset,
           const OutputCapabilities& capabilities) {
  plainPart.screen = &screen;
  plainPart.charset = &charset;
  plainPart.transcript = Transcript{};
  plainPart.transcript.crLf = capabilities.lineEndsCrLf;
  StartHeldBytes(device);
}

// The frame is held before a long run of lines could fill it: its lines are whole, and plain
// text has no escape sequences to cut in half.
void HoldWhenFull() {
  Frame& frame = OperationFrame();
  if (frame.size > kFrameCapacity - 4 * kTranscriptLineCapacity)
    HoldOperation(frame, TranscriptAtLineStart(plainPart.transcript));
}

void Take(const uint8_t* bytes, int count) {
  for (int i = 0; i < count; ++i) {
    PutTranscriptByte(plainPart.transcript, bytes[i], *plainPart.charset, OperationFrame());
    HoldWhenFull();
  }
}

void Clear() {
  ClearTranscript(plainPart.transcript, *plainPart.charset, OperationFrame());
  HoldWhenFull();
}

// Plain text has no size to follow.
bool FollowResize() {
  return false;
}

// What stands left of the last character can no longer change, save by the line editor. The
// transcript follows the bytes, not the screen's marks, which are cleared all the same.
void Hold(bool lineOpen) {
  if (!lineOpen) PassOnTranscript(plainPart.transcript, *plainPart.charset, OperationFrame());
  ForgetChanges(*plainPart.screen);
  HoldOperation(OperationFrame(), TranscriptAtLineStart(plainPart.transcript));
}

}  // namespace

const Presentation kPlainPresentation = {
    Start, Take, Clear, FollowResize, Hold, DropShownOperation, ShowHeldBytes};

}  // namespace console
