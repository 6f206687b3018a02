// The character sets of a POSIX locale: the locale names one, and the model holds its table.
#include "console/platform/encoding.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "console/platform/posix/encoding.h"

namespace console {
namespace {

// What the C library calls plain ASCII, the character set of its C locale.
constexpr const char* kAscii = "ANSI_X3.4-1968";

// The locale's name, as the environment gives it to the character classes.
const char* LocaleName() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* name = getenv(variable);
    if (name != nullptr && name[0] != '\0') return name;
  }
  return nullptr;
}

bool IsCLocale(std::string_view name) {
  return name == "C" || name == "POSIX";
}

// The codeset that the locale's name spells after its dot, before any "@modifier"; nullptr,
// with `length` 0, when it spells none. Looked for byte by byte: the name is short.
const char* NamedCodeset(const char* name, size_t& length) {
  const char* dot = name;
  while (*dot != '\0' && *dot != '.') ++dot;
  length = 0;
  if (*dot == '\0') return nullptr;
  while (dot[1 + length] != '\0' && dot[1 + length] != '@') ++length;
  return length == 0 ? nullptr : dot + 1;
}

}  // namespace

// Loading the locale (setlocale, then nl_langinfo) costs about 230 microseconds, an eighth of
// the program's whole start-up, so the answers that need no locale data are taken from the
// name itself: the C and POSIX locales, and a name whose codeset is UTF-8.
const char* LocaleCodeset() {
  const char* name = LocaleName();
  if (name == nullptr || IsCLocale(name)) return "UTF-8";
  size_t length = 0;
  const char* named = NamedCodeset(name, length);
  if (named != nullptr && NamesUtf8(named, length)) return "UTF-8";
  const char* loaded = setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  // A locale whose files are missing leaves the C library in its C locale, plain ASCII; the
  // name still says what the terminal shows.
  bool installed = loaded != nullptr && !IsCLocale(loaded) && std::string_view(codeset) != kAscii;
  if (installed || named == nullptr) return NamesUtf8(codeset, strlen(codeset)) ? "UTF-8" : codeset;
  static char spelt[64];
  if (length >= sizeof spelt) return kAscii;  // no character set has such a name
  memcpy(spelt, named, length);
  spelt[length] = '\0';
  return spelt;
}

void BuildCharset(Charset& charset, const char* codeset) {
  BuildNamedCharset(charset, codeset);
}

}  // namespace console
