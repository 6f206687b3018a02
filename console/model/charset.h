// The terminal's own encoding of each code page 866 byte.
//
// Built once at start for the terminal's encoding (console/platform/encoding.h); afterwards
// both ways (showing a cell, decoding a typed character, naming a file) are table look-ups,
// with no conversion library and no heap.
#pragma once

#include <cstdint>

namespace console {

inline constexpr int kMaxEncodedBytes = 6;

struct Charset {
  uint8_t bytes[256][kMaxEncodedBytes];
  uint8_t length[256];  // 0: the terminal's encoding has no such character
};

// What a PC screen shows for byte `b`: its character, or the PC glyph of a control byte.
char32_t DisplayCodePoint(uint8_t b);

// The UTF-8 table, which needs no conversion library.
void BuildUtf8Charset(Charset& charset);

// Outcome of matching typed bytes against the table.
inline constexpr int kCharNeedMore = -1;  // a prefix of some character: wait for more bytes
inline constexpr int kCharUnknown = -2;   // no character of code page 866: drop one byte

// Matches the start of `bytes` (at least one byte, the first 0x80 or above) with a character;
// returns its code page 866 byte and sets `consumed`, or kCharNeedMore, or kCharUnknown.
int MatchTypedCharacter(const Charset& charset, const uint8_t* bytes, int count, int& consumed);

}  // namespace console
