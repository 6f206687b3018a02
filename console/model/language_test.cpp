/*
 * Checks the locale-name test against a table of names and expected answers.
 */
#include "console/model/language.h"

#include <gtest/gtest.h>

namespace console {
namespace {

TEST(NamesRussianLanguage, TakesTheLanguageCodeAloneWhateverFollowsIt) {
  // "rue_UA" fails on its third character, "r" on its terminator, before name[2] is read.
  const struct {
    const char* name;
    bool russian;
  } cases[] = {
      {"ru_RU.UTF-8", true}, {"ru_RU.KOI8-R", true}, {"ru_UA.utf8", true}, {"ru-RU", true},
      {"ru", true},          {"RU_ru", true},        {"ru@latin", true},   {"ru.CP1251", true},
      {"C", false},          {"POSIX", false},       {"C.UTF-8", false},   {"en_US.UTF-8", false},
      {"rue_UA", false},     {"uk_UA.UTF-8", false}, {"r", false},         {"", false},
      {nullptr, false},
  };
  // The failing name is printed, as every row shares one expectation.
  for (const auto& c : cases)
    EXPECT_EQ(NamesRussianLanguage(c.name), c.russian) << (c.name ? c.name : "no name");
}

}  // namespace
}  // namespace console
