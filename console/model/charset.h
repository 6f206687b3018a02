// The terminal's own encoding of each code page 866 byte.
//
// Built once at start for the terminal's encoding (console/platform/encoding.h); afterwards
// both ways (showing a cell, decoding a typed character, naming a file) are table look-ups,
// with no conversion library and no heap. The character sets a terminal can be in are data
// here: UTF-8, and the 8-bit sets of the C library's Cyrillic locales.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace console {

inline constexpr int kMaxEncodedBytes = 6;

struct Charset {
  uint8_t bytes[256][kMaxEncodedBytes];
  uint8_t length[256];  // 0: the terminal's encoding has no such character
};

// What a PC screen shows for byte `b`: its character, or the PC glyph of a control byte.
char32_t DisplayCodePoint(uint8_t b);

// An 8-bit character set: ASCII below 0x80, and above it the characters of its own table.
struct EightBitSet {
  // Its names as the C library spells them, its own first; any spelling of them matches.
  std::array<const char*, 5> names;
  // The code points of the bytes 0x80 to 0xFF; 0 where the set has no character.
  std::array<char16_t, 128> upper;
};

// Every 8-bit set the program can show, in the order of the table.
std::span<const EightBitSet> EightBitSets();

// Whether the first `length` bytes of `name` name UTF-8. Names match as the C library matches
// codesets: letters in either case, only the letters and digits counting ("utf8" is "UTF-8").
bool NamesUtf8(const char* name, size_t length);

// The 8-bit set that the first `length` bytes of `name` name, or nullptr when there is none.
const EightBitSet* FindEightBitSet(const char* name, size_t length);

// How many of the `count` bytes at `bytes`, text in the terminal's encoding (UTF-8 where
// `utf8`, else an 8-bit set), go on a character that a byte before them began: UTF-8's
// continuation bytes, three at most; none in an 8-bit set, whose every byte is a character.
// Async-signal-safe.
size_t ContinuingBytes(const char* bytes, size_t count, bool utf8);

// The UTF-8 table, which needs no conversion library.
void BuildUtf8Charset(Charset& charset);

// The table of an 8-bit set: each code page 866 character in its byte there, where it has one.
void BuildEightBitCharset(Charset& charset, const EightBitSet& set);

// Fills `charset` for the character set that the C library names `codeset`: UTF-8, one of the
// 8-bit sets, or for any other (a null or empty name too) ASCII alone, whatever the rest of
// that set holds, so that every character beyond ASCII shows as "?".
void BuildNamedCharset(Charset& charset, const char* codeset);

// Outcome of matching typed bytes against the table.
inline constexpr int kCharNeedMore = -1;  // a prefix of some character: wait for more bytes
inline constexpr int kCharUnknown = -2;   // no character of code page 866 begins there

// Matches the start of `bytes` (at least one byte, the first 0x80 or above) with a character;
// returns its code page 866 byte and sets `consumed`, or kCharNeedMore, or kCharUnknown.
int MatchTypedCharacter(const Charset& charset, const uint8_t* bytes, int count, int& consumed);

}  // namespace console
