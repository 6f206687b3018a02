// The character sets of a POSIX locale, through the C library's converter.
#include "console/platform/encoding.h"

#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "console/platform/posix/encoding.h"

namespace console {
namespace {

// Whether the character set named by the first `length` bytes of `codeset` is shown as UTF-8:
// UTF-8 itself, or plain ASCII, of which UTF-8 is a superset; so is a name that is empty.
bool ShownAsUtf8(const char* codeset, size_t length) {
  if (codeset == nullptr || length == 0) return true;
  for (const char* name : {"UTF-8", "UTF8", "ANSI_X3.4-1968", "ASCII", "US-ASCII"})
    if (strlen(name) == length && strncasecmp(codeset, name, length) == 0) return true;
  return false;
}

bool ShownAsUtf8(const char* codeset) {
  return ShownAsUtf8(codeset, codeset == nullptr ? 0 : strlen(codeset));
}

// The locale's name, as the environment gives it to the character classes.
const char* LocaleName() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* name = getenv(variable);
    if (name != nullptr && name[0] != '\0') return name;
  }
  return nullptr;
}

// Converts the UTF-8 bytes of one character with iconv; 0 when the target lacks it.
int EncodeWith(iconv_t cd, const uint8_t* utf8, int utf8Length, uint8_t* out) {
  char in[kMaxEncodedBytes];
  std::memcpy(in, utf8, static_cast<size_t>(utf8Length));
  char* inPtr = in;
  auto inLeft = static_cast<size_t>(utf8Length);
  char* outPtr = reinterpret_cast<char*>(out);
  size_t outLeft = kMaxEncodedBytes;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) return 0;
  return kMaxEncodedBytes - static_cast<int>(outLeft);
}

}  // namespace

// Loading the locale (setlocale, then nl_langinfo) costs about 230 microseconds, an eighth of
// the program's whole start-up, so the answers that need no locale data are taken from the
// name itself: the C and POSIX locales (ASCII) and a name whose codeset, after its dot, is
// one shown as UTF-8.
const char* LocaleCodeset() {
  const char* name = LocaleName();
  if (name == nullptr || strcmp(name, "C") == 0 || strcmp(name, "POSIX") == 0) return "UTF-8";
  if (const char* dot = strchr(name, '.')) {
    const char* codeset = dot + 1;
    if (ShownAsUtf8(codeset, strcspn(codeset, "@"))) return "UTF-8";
  }
  setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return ShownAsUtf8(codeset) ? "UTF-8" : codeset;
}

void BuildCharset(Charset& charset, const char* codeset) {
  BuildUtf8Charset(charset);
  if (ShownAsUtf8(codeset)) return;
  // From the model's own UTF-8, which has no byte order to name.
  iconv_t cd = iconv_open(codeset, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return;
  for (int b = 0; b < 256; ++b) {
    uint8_t utf8[kMaxEncodedBytes];
    int utf8Length = charset.length[b];
    std::memcpy(utf8, charset.bytes[b], static_cast<size_t>(utf8Length));
    charset.length[b] = static_cast<uint8_t>(EncodeWith(cd, utf8, utf8Length, charset.bytes[b]));
  }
  iconv_close(cd);
}

}  // namespace console
