/*
 * Builds the table of UTF-8 forms for the 256 byte values and searches such a table to turn typed
 * bytes back into one byte value. The search works on any table of this shape.
 */
#include "console/model/charset.h"

#include <algorithm>
#include <cstring>

#include "console/model/cp866.h"

namespace console {
namespace {

// The PC screen's glyphs for the control bytes 0x00 to 0x1F.
constexpr char32_t kControlGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// Has no four-byte form, so `c` must be below 0x10000, as every glyph here is. 0x0410 becomes 0xD0
// 0x90.
int EncodeUtf8(char32_t c, uint8_t* out) {
  if (c < 0x80) {
    out[0] = static_cast<uint8_t>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<uint8_t>(0xC0 | (c >> 6));
    out[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    return 2;
  }
  out[0] = static_cast<uint8_t>(0xE0 | (c >> 12));
  out[1] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
  out[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
  return 3;
}

}  // namespace

char32_t DisplayCodePoint(uint8_t b) {
  if (b < 0x20) return kControlGlyphs[b];
  if (b == 0x7F) return 0x2302;  // the PC's house glyph
  return Cp866ToUnicode(b);
}

void BuildUtf8Charset(Charset& charset) {
  for (int b = 0; b < 256; ++b)
    charset.length[b] = static_cast<uint8_t>(
        EncodeUtf8(DisplayCodePoint(static_cast<uint8_t>(b)), charset.bytes[b]));
}

int MatchTypedCharacter(const Charset& charset, const uint8_t* bytes, int count, int& consumed) {
  bool prefix = false;
  // Starting at 0x80 leaves out the glyphs of the control bytes and of 0x7F.
  for (int b = 0x80; b < 256; ++b) {
    int length = charset.length[b];
    // An empty entry would compare equal over zero bytes and match with nothing consumed.
    if (length == 0) continue;
    int common = std::min(length, count);
    if (std::memcmp(charset.bytes[b], bytes, static_cast<size_t>(common)) != 0) continue;
    if (common == length) {
      consumed = length;
      return b;
    }
    // The search goes on, since a later entry may still match in full; `consumed` stays unset if
    // none does.
    prefix = true;
  }
  if (prefix) return kCharNeedMore;
  consumed = 1;
  return kCharUnknown;
}

}  // namespace console
