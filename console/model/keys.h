// Key decoding: from the bytes a terminal or a pipe sends to PC key codes.
//
// A key is a character code, or 0 and the PC scan code for a key without a
// character. Decoding works on a byte buffer apart from any read, and answers
// "need more" for an incomplete sequence, so bytes split across reads decode
// like whole ones. Escape sequences of the common terminals are in one table. An Esc before
// a byte that begins no sequence is Esc itself, so that keys from a pipe, which come without
// pauses, can say Esc.
#pragma once

#include <cstdint>

#include "console/model/charset.h"

namespace console {

// The break key's byte, Ctrl-\, where the break comes in with the keys rather than as a signal
// (in a browser, or on a terminal that is not the controlling one).
inline constexpr uint8_t kBreakKey = 0x1C;

// Whether typed bytes hold the break key; the keys before it are gone with it, as they are
// where a terminal signals the break.
bool HoldsBreakKey(const uint8_t* bytes, int count);

struct Key {
  uint8_t code = 0;  // the character code; 0 for a key without a character
  uint8_t scan = 0;  // with code 0: the scan code that the next read yields
};

enum class DecodeStatus { Decoded, NeedMore, Dropped };

struct DecodeResult {
  DecodeStatus status = DecodeStatus::NeedMore;
  int consumed = 0;
  Key key;
};

// What the decoder carries from one key to the next.
struct KeyDecoderState {
  // The last key was a CR and the bytes still to decode came with it: a LF right after it
  // belongs to the same Enter.
  bool afterCarriageReturn = false;
};

// Tells the decoder that the bytes to come were read apart from those decoded so far, so
// that a LF among them is an Enter of its own, however soon after a CR it came.
void NoteSeparateRead(KeyDecoderState& state);

// Decodes the first key in `bytes`. With `final` set no more bytes will come soon (the pause
// after Esc has passed, or the input ended), so a prefix is decided as it stands. A byte that
// begins no character of code page 866 is a key without a character (code 0, scan 0).
DecodeResult DecodeKey(KeyDecoderState& state, const Charset& charset, const uint8_t* bytes,
                       int count, bool final);

}  // namespace console
