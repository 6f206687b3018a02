// The character set of the text that leaves the screen, through the system's own code page
// tables: the console takes its screen as UTF-16 cells and needs none.
#include "console/platform/encoding.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "console/platform/windows/codepage.h"

namespace console {

void BuildCharset(Charset& charset, const char* codeset) {
  BuildUtf8Charset(charset);
  // The device names the code page "CP" and its number.
  if (codeset == nullptr || std::strncmp(codeset, "CP", 2) != 0) return;
  auto codePage = static_cast<unsigned>(std::strtoul(codeset + 2, nullptr, 10));
  if (codePage == 0 || codePage == CP_UTF8 || !IsValidCodePage(codePage)) return;
  for (int b = 0; b < 256; ++b) {
    auto c = static_cast<wchar_t>(DisplayCodePoint(static_cast<uint8_t>(b)));
    charset.length[b] = static_cast<uint8_t>(EncodeInCodePage(codePage, c, charset.bytes[b]));
  }
}

}  // namespace console
