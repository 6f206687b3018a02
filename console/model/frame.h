// The bytes of one output operation, collected and then written at once.
#pragma once

#include <cstdint>
#include <cstring>

#include "console/model/charset.h"
#include "console/model/screen.h"

namespace console {

// Room for repainting every cell with a cursor move, a colour and the longest character each.
inline constexpr int kFrameCapacity = kMaxRows * kMaxColumns * 32 + 4096;

// The count first: a small frame and its count lie in one page.
struct Frame {
  int size;
  uint8_t bytes[kFrameCapacity];
};

// Appends code page 866 byte `b` in the terminal's encoding, or "?" where it has no such
// character.
inline void PutEncoded(Frame& frame, const Charset& charset, uint8_t b) {
  int length = charset.length[b];
  if (length == 0) {
    frame.bytes[frame.size++] = '?';
    return;
  }
  std::memcpy(frame.bytes + frame.size, charset.bytes[b], static_cast<size_t>(length));
  frame.size += length;
}

}  // namespace console
