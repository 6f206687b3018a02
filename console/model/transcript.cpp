/*
 * Collects bytes in one open line and moves its cells, encoded, into the caller's frame when the
 * line ends, is cleared, outgrows its array or is asked for. `passed` ties these paths together:
 * it only grows while a stretch is open, so no cell goes out twice, and it returns to 0 together
 * with `length` and `cursor`.
 */
#include "console/model/transcript.h"

#include <algorithm>

namespace console {
namespace {

// Passes on the open line's cells up to `end` in the terminal's encoding.
void PassOnUpTo(Transcript& t, int end, const Charset& charset, Frame& frame) {
  for (; t.passed < end; ++t.passed) PutEncoded(frame, charset, t.cells[t.passed]);
}

// The open line's length without its trailing blanks, but never less than what is passed on.
int ShownLength(const Transcript& t) {
  int end = t.length;
  while (end > t.passed && t.cells[end - 1] == ' ') --end;
  return end;
}

void PutLineEnd(const Transcript& t, Frame& frame) {
  if (t.crLf) frame.bytes[frame.size++] = '\r';
  frame.bytes[frame.size++] = '\n';
}

void EndLine(Transcript& t, const Charset& charset, Frame& frame) {
  int end = ShownLength(t);
  PassOnUpTo(t, end, charset, frame);
  PutLineEnd(t, frame);
  // `end` includes the cells passed on earlier, so a prompt already sent does not make its line
  // count as empty.
  t.lastEmpty = end == 0;
  t.anyLine = true;
  t.length = 0;
  t.cursor = 0;
  t.passed = 0;
}

}  // namespace

void PutTranscriptByte(Transcript& t, uint8_t b, const Charset& charset, Frame& frame) {
  if (b == 10) {
    EndLine(t, charset, frame);
  } else if (b == 13) {
    t.cursor = 0;
  } else if (b == 8) {
    if (t.cursor > 0) --t.cursor;
  } else if (b != 7) {
    if (t.cursor == kTranscriptLineCapacity) {
      // The blanks at its end go out too, since the line goes on after them, and no line end is
      // put.
      PassOnUpTo(t, t.length, charset, frame);
      t.length = t.cursor = t.passed = 0;
    }
    t.cells[t.cursor++] = b;
    t.length = std::max(t.length, t.cursor);
  }
}

void ClearTranscript(Transcript& t, const Charset& charset, Frame& frame) {
  if (t.length > 0 || t.passed > 0) EndLine(t, charset, frame);
  // An open line of blanks has just gone out as the empty line itself, so no second one follows.
  if (t.anyLine && !t.lastEmpty) {
    PutLineEnd(t, frame);
    t.lastEmpty = true;
  }
}

void PassOnTranscript(Transcript& t, const Charset& charset, Frame& frame) {
  PassOnUpTo(t, ShownLength(t), charset, frame);
}

bool TranscriptAtLineStart(const Transcript& t) {
  return t.passed == 0;
}

}  // namespace console
