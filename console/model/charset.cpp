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

constexpr int EncodeUtf8(char32_t c, uint8_t* out) {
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

constexpr char32_t ScreenCodePoint(uint8_t b) {
  if (b < 0x20) return kControlGlyphs[b];
  if (b == 0x7F) return 0x2302;  // the PC's house glyph
  return Cp866ToUnicode(b);
}

// The UTF-8 set, made as the program is compiled: a terminal in UTF-8 takes it with a copy
// at start-up in place of 256 encodings.
constexpr Charset MakeUtf8Charset() {
  Charset charset{};
  for (int b = 0; b < 256; ++b)
    charset.length[b] = static_cast<uint8_t>(
        EncodeUtf8(ScreenCodePoint(static_cast<uint8_t>(b)), charset.bytes[b]));
  return charset;
}

constexpr Charset kUtf8Charset = MakeUtf8Charset();

// Whether `c` is a letter or a digit of ASCII: what a codeset name's match counts.
bool CountsInName(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A code page 866 byte in the set whose upper bytes hold `upper`: its byte there, or 0 (no
// character of code page 866 is written as a NUL).
uint8_t ByteIn(const std::array<char16_t, 128>& upper, char32_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<uint8_t>(c);
  for (int i = 0; i < 128; ++i)
    if (upper[i] != 0 && upper[i] == c) return static_cast<uint8_t>(0x80 + i);
  return 0;
}

// Plain ASCII: the printable characters below 0x7F and nothing else.
constexpr EightBitSet kAsciiAlone{};

// Whether the first `length` bytes of `name` spell `known`, letters in either case, only the
// letters and digits counting.
bool SameCodesetName(const char* name, size_t length, const char* known) {
  size_t i = 0;
  for (const char* k = known;; ++k) {
    while (*k != '\0' && !CountsInName(*k)) ++k;
    while (i < length && !CountsInName(name[i])) ++i;
    if (*k == '\0' || i == length) return *k == '\0' && i == length;
    if (Lower(name[i]) != Lower(*k)) return false;
    ++i;
  }
}

}  // namespace

char32_t DisplayCodePoint(uint8_t b) {
  return ScreenCodePoint(b);
}

size_t ContinuingBytes(const char* bytes, size_t count, bool utf8) {
  size_t n = 0;
  auto continues = [&] { return (static_cast<uint8_t>(bytes[n]) & 0xC0) == 0x80; };
  while (utf8 && n < 3 && n < count && continues()) ++n;
  return n;
}

bool NamesUtf8(const char* name, size_t length) {
  return SameCodesetName(name, length, "UTF-8");
}

const EightBitSet* FindEightBitSet(const char* name, size_t length) {
  for (const EightBitSet& set : EightBitSets())
    for (const char* known : set.names)
      if (known != nullptr && SameCodesetName(name, length, known)) return &set;
  return nullptr;
}

void BuildUtf8Charset(Charset& charset) {
  // A call, not a copy spelt out instruction by instruction: an emulator translates each
  // instruction that start-up runs.
  std::memcpy(&charset, &kUtf8Charset, sizeof charset);
}

void BuildEightBitCharset(Charset& charset, const EightBitSet& set) {
  for (int b = 0; b < 256; ++b) {
    charset.bytes[b][0] = ByteIn(set.upper, DisplayCodePoint(static_cast<uint8_t>(b)));
    charset.length[b] = charset.bytes[b][0] == 0 ? 0 : 1;
  }
}

void BuildNamedCharset(Charset& charset, const char* codeset) {
  size_t length = codeset == nullptr ? 0 : std::strlen(codeset);
  if (NamesUtf8(codeset, length)) {
    BuildUtf8Charset(charset);
  } else if (const EightBitSet* set = FindEightBitSet(codeset, length)) {
    BuildEightBitCharset(charset, *set);
  } else {
    BuildEightBitCharset(charset, kAsciiAlone);
  }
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
