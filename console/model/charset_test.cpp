/*
 * Checks the code page table and the UTF-8 charset against iconv as an independent reference, and
 * the compile-time literals against bytes written out by hand.
 */
#include "console/model/charset.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <bit>
#include <string>

#include "console/model/cp866.h"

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

}  // namespace
}  // namespace console
