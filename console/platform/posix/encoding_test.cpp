#include "console/platform/encoding.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <bit>
#include <clocale>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "console/model/cp866.h"
#include "console/platform/posix/encoding.h"
#include "text_codes.h"

namespace console {
namespace {

using testing_support::Convert;

// iconv's name for UTF-32 in this machine's byte order, as a char32_t holds it.
constexpr const char* kUtf32 = std::endian::native == std::endian::big ? "UTF-32BE" : "UTF-32LE";

std::string Encoded(const Charset& charset, int b) {
  return std::string(reinterpret_cast<const char*>(charset.bytes[b]), charset.length[b]);
}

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

// Every byte of every 8-bit set the program holds, both ways, and plain ASCII, against the C
// library's converter: the character each byte of the set stands for, and how each code page
// 866 byte on the screen is written in it (nothing where the set lacks its character).
TEST(Charset, EveryTableAgreesWithTheCLibrarysConverter) {
  struct Case {
    const char* codeset;
    const EightBitSet* set;  // nullptr: ASCII
  };
  std::vector<Case> cases = {{"ANSI_X3.4-1968", nullptr}};
  for (const EightBitSet& set : EightBitSets()) cases.push_back({set.names[0], &set});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codeset);
    if (c.set != nullptr) {
      for (int b = 0; b < 256; ++b) {
        std::string point;
        char32_t expected = 0;
        if (Convert(c.codeset, kUtf32, std::string(1, static_cast<char>(b)), point))
          std::memcpy(&expected, point.data(), sizeof expected);
        char32_t held = b < 0x80 ? static_cast<char32_t>(b) : c.set->upper[b - 0x80];
        EXPECT_EQ(held, expected) << "byte " << b;
      }
      for (const char* name : c.set->names) {
        std::string ignored;
        if (name == nullptr) continue;
        EXPECT_TRUE(Convert("UTF-8", name, "a", ignored)) << name << " is the C library's name";
      }
    }
    Charset charset{};
    BuildCharset(charset, c.codeset);
    for (int b = 0; b < 256; ++b) {
      char32_t shown = DisplayCodePoint(static_cast<uint8_t>(b));
      std::string expected;
      if (!Convert(kUtf32, c.codeset, std::string(reinterpret_cast<char*>(&shown), 4), expected))
        expected.clear();
      EXPECT_EQ(Encoded(charset, b), expected) << "code page 866 byte " << b;
    }
  }
}

// The environment of one case: LC_ALL, LC_CTYPE and LANG set as it says (nullptr: unset) and
// the locale of the character classes the C locale again, put back as they were at its end.
class LocaleEnvironment {
 public:
  LocaleEnvironment(const char* all, const char* ctype, const char* lang) {
    for (int i = 0; i < 3; ++i) {
      const char* was = getenv(kNames[i]);
      saved_[i] = was == nullptr ? std::nullopt : std::optional<std::string>(was);
    }
    Set(all, ctype, lang);
  }
  ~LocaleEnvironment() {
    for (int i = 0; i < 3; ++i) Put(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
    setlocale(LC_CTYPE, "C");
  }

 private:
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_CTYPE", "LANG"};
  static void Put(const char* name, const char* value) {
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  }
  void Set(const char* all, const char* ctype, const char* lang) {
    Put("LC_ALL", all);
    Put("LC_CTYPE", ctype);
    Put("LANG", lang);
  }
  std::optional<std::string> saved_[3];
};

// The character set comes from the first of LC_ALL, LC_CTYPE and LANG that is set and not
// empty, as the C library takes it; where that locale is not installed (no "xx_XX" is), from
// the codeset its name spells, before any "@modifier". The C locale is shown as UTF-8; a set
// the program does not hold, or none named, gets ASCII alone, and "?" for the rest.
TEST(LocaleCodeset, TheLocalesNameSaysWhatItsMissingFilesWould) {
  struct Case {
    const char* all;
    const char* ctype;
    const char* lang;
    const char* codeset;
    const char* zhe;  // Ж as the terminal gets it; "" where the set lacks it
  } cases[] = {
      {nullptr, nullptr, nullptr, "UTF-8", "\u0416"},
      {"", "", "", "UTF-8", "\u0416"},
      {nullptr, nullptr, "C", "UTF-8", "\u0416"},
      {"POSIX", nullptr, "xx_XX.KOI8-R", "UTF-8", "\u0416"},
      {nullptr, "C", "xx_XX.KOI8-R", "UTF-8", "\u0416"},
      {nullptr, nullptr, "xx_XX.KOI8-R", "KOI8-R", "\xF6"},
      {"", "", "xx_XX.KOI8-R", "KOI8-R", "\xF6"},
      {nullptr, "xx_XX.koi8r", "xx_XX.CP1251", "koi8r", "\xF6"},
      {"xx_XX.CP1251", "xx_XX.KOI8-R", "C.UTF-8", "CP1251", "\xC6"},
      {nullptr, nullptr, "xx_XX.ISO-8859-5@cyrillic", "ISO-8859-5", "\xB6"},
      {nullptr, nullptr, "xx_XX.iso88595", "iso88595", "\xB6"},
      {nullptr, nullptr, "xx_XX.IBM866", "IBM866", "\x86"},
      {nullptr, nullptr, "xx_XX.KOI8-U", "KOI8-U", "\xF6"},
      {nullptr, nullptr, "xx_XX.utf8@euro", "UTF-8", "\u0416"},
      {nullptr, nullptr, "xx_XX.ISO-8859-1", "ISO-8859-1", ""},
      {nullptr, nullptr, "xx_XX", "ANSI_X3.4-1968", ""},
      {nullptr, nullptr, "xx_XX@latin", "ANSI_X3.4-1968", ""},
      {nullptr, nullptr, "xx_XX.", "ANSI_X3.4-1968", ""},
  };
  const uint8_t zhe = "Ж"_cp866.bytes[0];
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.all ? c.all : "(unset)") + " / " + (c.ctype ? c.ctype : "(unset)") +
                 " / " + (c.lang ? c.lang : "(unset)"));
    LocaleEnvironment environment(c.all, c.ctype, c.lang);
    const char* codeset = LocaleCodeset();
    EXPECT_STREQ(codeset, c.codeset);
    Charset charset{};
    BuildCharset(charset, codeset);
    EXPECT_EQ(Encoded(charset, zhe), c.zhe);
    EXPECT_EQ(Encoded(charset, '7'), "7") << "ASCII is itself in every set";
  }
}

}  // namespace
}  // namespace console
