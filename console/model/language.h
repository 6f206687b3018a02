// The language of the program's messages outside its screen (the answers to its command line),
// as a locale's name gives it.
#pragma once

namespace console {

// Whether the locale named `name` is one of the Russian language: its language code, the part
// before any territory, character set or modifier ("ru" in "ru_RU.KOI8-R", "ru-RU", "ru"), is
// "ru" in either case. False for no name and for an empty one.
bool NamesRussianLanguage(const char* name);

}  // namespace console
