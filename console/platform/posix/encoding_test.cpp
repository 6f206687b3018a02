/*
 * Checks that BuildCharset's tables, indexed by the model's CP866 byte, hold the locale's own
 * byte, lead back from it when typed, and mark a missing character with length 0.
 */
#include "console/platform/encoding.h"

#include <gtest/gtest.h>

#include "console/model/cp866.h"

namespace console {
namespace {

TEST(Charset, SingleByteLocaleEncodingsRoundTrip) {
  const uint8_t zhe = "Ж"_cp866.bytes[0];
  struct Case {
    const char* codeset;
    uint8_t zhe;  // Ж in that character set, from its own table
  } cases[] = {{"KOI8-R", 0xF6}, {"CP866", 0x86}, {"ISO-8859-5", 0xB6}, {"CP1251", 0xC6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codeset);
    Charset charset{};
    BuildCharset(charset, c.codeset);
    // Where iconv cannot open the set, the table stays UTF-8 and Ж takes two bytes, which ends the
    // test here.
    ASSERT_EQ(charset.length[zhe], 1);
    EXPECT_EQ(charset.bytes[zhe][0], c.zhe);
    int consumed = 0;
    EXPECT_EQ(MatchTypedCharacter(charset, charset.bytes[zhe], 1, consumed), zhe);
    EXPECT_EQ(consumed, 1);
  }
}

TEST(Charset, ACharacterTheLocaleLacksHasNoEncoding) {
  Charset charset{};
  BuildCharset(charset, "KOI8-R");
  EXPECT_EQ(charset.length["╬"_cp866.bytes[0]], 1) << "KOI8-R has the box drawings";
  // The same table can be reused, since each build refills it from UTF-8 first.
  BuildCharset(charset, "ISO-8859-5");
  EXPECT_EQ(charset.length["╬"_cp866.bytes[0]], 0) << "ISO-8859-5 has none";
}

}  // namespace
}  // namespace console
