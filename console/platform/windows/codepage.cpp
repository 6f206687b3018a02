#include "console/platform/windows/codepage.h"

#include <windows.h>

#include <initializer_list>

#include "console/model/charset.h"

namespace console {

namespace {

constexpr unsigned kRussianCodePage = 866;

// Whether `codePage` has the Cyrillic letters, which the program's every text needs.
bool HoldsCyrillic(unsigned codePage) {
  uint8_t bytes[kMaxEncodedBytes];
  for (wchar_t c : {L'А', L'я', L'Ё', L'ё'})
    if (EncodeInCodePage(codePage, c, bytes) == 0) return false;
  return true;
}

}  // namespace

unsigned TextCodePageFor(unsigned found) {
  // A code page without them would lose the Russian letters typed and written; the
  // program's own code page keeps them.
  return IsValidCodePage(found) && HoldsCyrillic(found) ? found : kRussianCodePage;
}

unsigned TextCodePage() {
  static unsigned codePage = [] {
    UINT found = GetConsoleOutputCP();
    return TextCodePageFor(found != 0 ? found : GetOEMCP());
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
