#include "console/model/charset.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <bit>
#include <cstring>
#include <string>

#include "console/model/cp866.h"
#include "console/model/keys.h"

namespace console {
namespace {

// iconv's name for UTF-32 in this machine's byte order, as a char32_t holds it.
constexpr const char* kUtf32 = std::endian::native == std::endian::big ? "UTF-32BE" : "UTF-32LE";

// Naming the byte order in kUtf32 keeps iconv from putting a byte order mark in front, which would
// land in out[0].
char32_t IconvCodePoint(uint8_t b) {
  iconv_t cd = iconv_open(kUtf32, "CP866");
  char in[1] = {static_cast<char>(b)};
  char32_t out[2] = {0, 0};
  char* inPtr = in;
  size_t inLeft = 1;
  char* outPtr = reinterpret_cast<char*>(out);
  size_t outLeft = sizeof out;
  size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  // 0xFFFFFFFF is no code point, so a failed conversion cannot agree with a table entry.
  return done == static_cast<size_t>(-1) ? 0xFFFFFFFF : out[0];
}

TEST(Cp866, AllBytesAgreeWithIconv) {
  for (int b = 0; b < 256; ++b) {
    auto byte = static_cast<uint8_t>(b);
    EXPECT_EQ(Cp866ToUnicode(byte), IconvCodePoint(byte)) << b;
    // UnicodeToCp866 returns the first match, so the round trip also fails if two bytes share a
    // code point.
    EXPECT_EQ(UnicodeToCp866(Cp866ToUnicode(byte)), b) << b;
  }
  EXPECT_EQ(UnicodeToCp866(0x20AC), -1) << "the euro sign has no code";
}

TEST(Cp866, LiteralsBecomeCodePage866Bytes) {
  constexpr auto text = " 2-ая сумма:"_cp866;
  const uint8_t expected[] = {0x20, 0x32, 0x2D, 0xA0, 0xEF, 0x20,
                              0xE1, 0xE3, 0xAC, 0xAC, 0xA0, 0x3A};
  // The size counts characters, not the array's length: the array has 20 elements, for 19 UTF-8
  // bytes and the closing null.
  ASSERT_EQ(text.size, 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(text.bytes[static_cast<size_t>(i)], expected[i]) << i;
  constexpr auto caption = "ЁёВ░"_cp866;
  EXPECT_EQ(caption.size, 4);
  EXPECT_EQ(caption.bytes[0], 0xF0);
  EXPECT_EQ(caption.bytes[3], 0xB0);
}

TEST(Charset, Utf8TableShowsEveryByteAsItsCharacter) {
  Charset charset{};
  BuildUtf8Charset(charset);
  // Control bytes and 0x7F are left out because the charset holds their screen glyphs, where
  // Cp866ToUnicode gives the ASCII codes.
  for (int b = 0x20; b < 256; ++b) {
    if (b == 0x7F) continue;
    char32_t c = Cp866ToUnicode(static_cast<uint8_t>(b));
    iconv_t cd = iconv_open("UTF-8", kUtf32);
    char out[8];
    char* inPtr = reinterpret_cast<char*>(&c);
    size_t inLeft = 4;
    char* outPtr = out;
    size_t outLeft = sizeof out;
    iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // iconv lowers outLeft by what it writes, so the difference is the length of the encoded
    // character.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(charset.bytes[b]), charset.length[b]),
              std::string(out, sizeof out - outLeft))
        << b;
  }
  EXPECT_EQ(std::string(reinterpret_cast<char*>(charset.bytes[1]), charset.length[1]), "\u263A")
      << "a control byte shows as its PC glyph";
}

// The C library's names of each set and their other spellings, in either case, find its table;
// other names find none.
TEST(Charset, CodesetNamesFindTheirSets) {
  struct Case {
    const char* name;
    const char* found;  // the set's own name, "UTF-8", or nullptr for none
  } cases[] = {
      {"UTF-8", "UTF-8"},
      {"utf8", "UTF-8"},
      {"KOI8-R", "KOI8-R"},
      {"KOI8R", "KOI8-R"},
      {"koi8r", "KOI8-R"},
      {"KOI8-U", "KOI8-U"},
      {"koi8u", "KOI8-U"},
      {"CP1251", "CP1251"},
      {"WINDOWS-1251", "CP1251"},
      {"windows-1251", "CP1251"},
      {"ISO-8859-5", "ISO-8859-5"},
      {"ISO8859-5", "ISO-8859-5"},
      {"ISO_8859-5", "ISO-8859-5"},
      {"iso88595", "ISO-8859-5"},
      {"IBM866", "IBM866"},
      {"CP866", "IBM866"},
      {"cp866", "IBM866"},
      {"PT154", "PT154"},
      {"RK1048", "RK1048"},
      {"KOI8-T", "KOI8-T"},
      {"KOI8", nullptr},
      {"KOI8-RU", nullptr},
      {"ISO-8859-1", nullptr},
      {"ANSI_X3.4-1968", nullptr},
      {"UTF-16", nullptr},
      {"", nullptr},
      {"-", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t length = std::strlen(c.name);
    const EightBitSet* set = FindEightBitSet(c.name, length);
    const char* found = NamesUtf8(c.name, length) ? "UTF-8" : set ? set->names[0] : nullptr;
    EXPECT_STREQ(found, c.found);
  }
  EXPECT_TRUE(NamesUtf8("UTF-8@euro", 5)) << "only the bytes named count";
}

std::string Encoded(const Charset& charset, int b) {
  return std::string(reinterpret_cast<const char*>(charset.bytes[b]), charset.length[b]);
}

// Any other character set gets its ASCII alone: a character beyond it has no bytes, so the
// screen and a file's name show it as "?"; a typed "?" stays itself, and a typed byte above
// ASCII is no character.
TEST(Charset, AnyOtherSetGetsItsAsciiAlone) {
  for (const char* codeset :
       {"ISO-8859-1", "ANSI_X3.4-1968", "", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(codeset ? codeset : "(none)");
    Charset charset{};
    BuildNamedCharset(charset, codeset);
    for (int b = 0; b < 256; ++b) {
      bool printable = b >= 0x20 && b < 0x7F;
      std::string expected = printable ? std::string(1, static_cast<char>(b)) : "";
      if (b == 0) expected = " ";  // a NUL shows as the PC shows it, a blank
      EXPECT_EQ(Encoded(charset, b), expected) << b;
    }
    struct Typed {
      uint8_t byte;
      DecodeStatus status;
      uint8_t code;
    } typed[] = {{'?', DecodeStatus::Decoded, '?'}, {0xC1, DecodeStatus::Decoded, 0}};
    for (const Typed& t : typed) {
      KeyDecoderState state;
      DecodeResult r = DecodeKey(state, charset, &t.byte, 1, true);
      EXPECT_EQ(r.status, t.status) << int{t.byte};
      EXPECT_EQ(r.key.code, t.code) << int{t.byte};
      EXPECT_EQ(r.consumed, 1);
    }
  }
}

// In every 8-bit set, each code page 866 character it has is one byte, and that byte typed is
// that character again: the keys and the file names round-trip.
TEST(Charset, EightBitSetsRoundTripEveryCharacterTheyHave) {
  constexpr auto kRussian = "АЯаяЁё"_cp866;
  for (const EightBitSet& set : EightBitSets()) {
    SCOPED_TRACE(set.names[0]);
    Charset charset{};
    BuildEightBitCharset(charset, set);
    for (int b = 0x80; b < 256; ++b) {
      if (charset.length[b] == 0) continue;
      ASSERT_EQ(charset.length[b], 1);
      int consumed = 0;
      EXPECT_EQ(MatchTypedCharacter(charset, charset.bytes[b], 1, consumed), b);
      EXPECT_EQ(consumed, 1);
    }
    for (int i = 0; i < kRussian.size; ++i)
      EXPECT_EQ(charset.length[kRussian.bytes[i]], 1) << "every set has the Russian letters";
  }
}

}  // namespace
}  // namespace console
