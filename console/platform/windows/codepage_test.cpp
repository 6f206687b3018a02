#include "console/platform/windows/codepage.h"

#include <gtest/gtest.h>

#include <string>

#include "console/model/charset.h"
#include "console/platform/encoding.h"

namespace console {
namespace {

TEST(TextCodePageFor, TheConsolesOwnWhereItHasTheRussianLetters) {
  struct Case {
    unsigned found;
    unsigned taken;
  };
  const Case cases[] = {
      {866, 866}, {1251, 1251}, {20866, 20866}, {65001, 65001},  // KOI8-R, UTF-8
      {437, 866}, {1252, 866},  {0, 866},                        // no Cyrillic, none at all
  };
  for (const Case& c : cases) EXPECT_EQ(TextCodePageFor(c.found), c.taken) << c.found;
}

// The transcript's and the names' bytes: code page 866 is itself, 1251 and UTF-8 are the same
// letters in other bytes, and a character the code page lacks has none.
TEST(BuildCharset, TheSystemsTablesForTheCodePagesName) {
  static Charset charset;
  auto bytes = [&](uint8_t b) {
    return std::string(reinterpret_cast<const char*>(charset.bytes[b]), charset.length[b]);
  };
  BuildCharset(charset, "CP866");
  EXPECT_EQ(bytes(0xAF), "\xAF");  // п
  EXPECT_EQ(bytes('7'), "7");
  BuildCharset(charset, "CP1251");
  EXPECT_EQ(bytes(0xAF), "\xEF");
  EXPECT_EQ(bytes(0xB0), "") << "a box-drawing shade, which 1251 lacks";
  BuildCharset(charset, "CP65001");
  EXPECT_EQ(bytes(0xAF), "\xD0\xBF");
}

}  // namespace
}  // namespace console
