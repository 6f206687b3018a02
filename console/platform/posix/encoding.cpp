// The character sets of a POSIX locale, through the C library's converter.
#include "console/platform/encoding.h"

#include <iconv.h>
#include <strings.h>

namespace console {
namespace {

bool IsUtf8OrAscii(const char* codeset) {
  return codeset == nullptr || codeset[0] == '\0' || strcasecmp(codeset, "UTF-8") == 0 ||
         strcasecmp(codeset, "UTF8") == 0 || strcasecmp(codeset, "ANSI_X3.4-1968") == 0 ||
         strcasecmp(codeset, "ASCII") == 0 || strcasecmp(codeset, "US-ASCII") == 0;
}

// Converts one character with iconv; 0 when the target lacks it.
int EncodeWith(iconv_t cd, char32_t c, uint8_t* out) {
  char32_t in[1] = {c};
  char* inPtr = reinterpret_cast<char*>(in);
  size_t inLeft = sizeof(in);
  char* outPtr = reinterpret_cast<char*>(out);
  size_t outLeft = kMaxEncodedBytes;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) return 0;
  return kMaxEncodedBytes - static_cast<int>(outLeft);
}

}  // namespace

void BuildCharset(Charset& charset, const char* codeset) {
  BuildUtf8Charset(charset);
  if (IsUtf8OrAscii(codeset)) return;
  iconv_t cd = iconv_open(codeset, "UTF-32LE");
  if (cd == reinterpret_cast<iconv_t>(-1)) return;
  for (int b = 0; b < 256; ++b)
    charset.length[b] = static_cast<uint8_t>(
        EncodeWith(cd, DisplayCodePoint(static_cast<uint8_t>(b)), charset.bytes[b]));
  iconv_close(cd);
}

}  // namespace console
