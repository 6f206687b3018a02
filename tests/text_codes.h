// The tests' texts in other codes: UTF-8, in which the tests are written, as code points and
// as code page 866 bytes.
#pragma once

#include <string>

#if __has_include(<iconv.h>)
#include <iconv.h>
#else
#include "console/model/cp866.h"
#endif

namespace testing_support {

// The code points of a UTF-8 text.
inline std::u32string CodePoints(const std::string& utf8) {
  std::u32string points;
  for (size_t i = 0; i < utf8.size();) {
    auto b = static_cast<unsigned char>(utf8[i]);
    int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? b : b & (0x3F >> (length - 1));
    for (int k = 1; k < length && i + k < utf8.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    points.push_back(c);
    i += static_cast<size_t>(length);
  }
  return points;
}

// The bytes of a UTF-8 text in code page 866, up to its first character that the code page
// lacks: through the C library's converter, or where there is none (Windows) through the code
// page's own table.
inline std::string Cp866(const std::string& utf8) {
  std::string out;
#if __has_include(<iconv.h>)
  iconv_t cd = iconv_open("CP866", "UTF-8");
  out.assign(utf8.size() * 2 + 8, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* o = out.data();
  size_t outLeft = out.size();
  iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  out.resize(out.size() - outLeft);
#else
  for (char32_t c : CodePoints(utf8)) {
    int code = console::UnicodeToCp866(c);
    if (code < 0) break;
    out.push_back(static_cast<char>(code));
  }
#endif
  return out;
}

#if __has_include(<iconv.h>)
// `bytes` in the character set `from` as the C library's converter writes them in `to`, in
// `out`; false when it cannot convert them all: a byte `from` lacks, or a character `to` lacks.
inline bool Convert(const char* from, const char* to, const std::string& bytes, std::string& out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out.assign(bytes.size() * 4 + 8, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* o = out.data();
  size_t outLeft = out.size();
  bool whole = iconv(cd, &in, &inLeft, &o, &outLeft) != static_cast<size_t>(-1) && inLeft == 0;
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return whole;
}
#endif

}  // namespace testing_support
