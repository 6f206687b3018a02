#include "console/platform/windows/codepage.h"

#include <windows.h>

#include "console/model/charset.h"

namespace console {

unsigned TextCodePage() {
  static unsigned codePage = [] {
    UINT console = GetConsoleOutputCP();
    return console != 0 ? console : GetOEMCP();
  }();
  return codePage;
}

int EncodeInCodePage(unsigned codePage, wchar_t c, uint8_t* out) {
  auto* bytes = reinterpret_cast<char*>(out);
  // UTF-8 takes no substitute character and says nothing of one.
  if (codePage == CP_UTF8)
    return WideCharToMultiByte(CP_UTF8, 0, &c, 1, bytes, kMaxEncodedBytes, nullptr, nullptr);
  BOOL substituted = FALSE;
  int n = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, &c, 1, bytes, kMaxEncodedBytes,
                              nullptr, &substituted);
  return substituted ? 0 : n;
}

bool WidenText(unsigned codePage, const char* bytes, wchar_t* out, int capacity) {
  if (bytes[0] == '\0') {
    out[0] = L'\0';
    return true;
  }
  int n = MultiByteToWideChar(codePage, 0, bytes, -1, out, capacity);
  return n > 0;
}

}  // namespace console
