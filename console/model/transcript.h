// The plain-text transcript: what a pipe, a file or a terminal that cannot be drawn on gets in
// place of the drawn screen.
//
// Each line goes out as it stands when it ends, without its trailing blanks, followed by one
// line end (LF, or CR LF where the platform's text has it); a clear ends the open line and leaves
// one empty line, so that what follows stands apart. The transcript follows the screen's CR, BS and
// overwrites on its open line, so a typed line goes out with its corrections made.
#pragma once

#include <cstdint>

#include "console/model/charset.h"
#include "console/model/frame.h"

namespace console {

// Cells of the open line; a longer line goes on as a new stretch of the same line.
inline constexpr int kTranscriptLineCapacity = 512;

// Plain data: zero bytes are an empty transcript with nothing passed on.
struct Transcript {
  uint8_t cells[kTranscriptLineCapacity];  // the open line, in code page 866
  int length;                              // cells written on this line
  int cursor;
  int passed;      // cells already passed on: changes left of this are lost
  bool anyLine;    // a line has been passed on since the start
  bool lastEmpty;  // the last line passed on was empty
  bool crLf;       // lines end with CR LF, else with LF alone
};

// Takes one byte written to the screen; a LF ends the open line into `frame`, BEL is dropped.
void PutTranscriptByte(Transcript& transcript, uint8_t b, const Charset& charset, Frame& frame);

// A clear: ends the open line into `frame` and leaves one empty line after what went before.
void ClearTranscript(Transcript& transcript, const Charset& charset, Frame& frame);

// Passes on into `frame` the open line up to its last character that is not a blank: what
// stands there may still be overwritten, but not taken back from the reader.
void PassOnTranscript(Transcript& transcript, const Charset& charset, Frame& frame);

// Whether nothing of the open line has gone out, so the reader's line is still empty.
bool TranscriptAtLineStart(const Transcript& transcript);

}  // namespace console
