#include "console/platform/encoding.h"

#include <gtest/gtest.h>

#include "console/model/cp866.h"

namespace console {
namespace {

TEST(Charset, SingleByteLocaleEncodingsRoundTrip) {
  Charset charset{};
  BuildCharset(charset, "KOI8-R");
  const uint8_t zhe = "Ж"_cp866.bytes[0];
  ASSERT_EQ(charset.length[zhe], 1);
  EXPECT_EQ(charset.bytes[zhe][0], 0xF6) << "Ж in KOI8-R";
  int consumed = 0;
  EXPECT_EQ(MatchTypedCharacter(charset, charset.bytes[zhe], 1, consumed), zhe);
  EXPECT_EQ(consumed, 1);
}

}  // namespace
}  // namespace console
