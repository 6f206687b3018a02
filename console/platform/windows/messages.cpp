// The Windows user's messages: their language from the user's display language, their
// character set and line ends those that the transcript is written in.
#include "console/platform/messages.h"

#include <windows.h>

#include <cstdio>

#include "console/platform/windows/codepage.h"

namespace console {

// The user's display language as its two-letter code ("ru"); where Windows cannot tell it,
// an empty text.
const char* MessagesLocale() {
  static char name[16];
  wchar_t wide[16] = {};
  LCID locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
  int length = GetLocaleInfoW(locale, LOCALE_SISO639LANGNAME, wide, 16);
  // The codes are ASCII letters.
  for (int i = 0; i + 1 < length && i + 1 < static_cast<int>(sizeof name); ++i)
    name[i] = static_cast<char>(wide[i]);
  return name;
}

const char* StandardStreamsCodeset() {
  static char name[16];
  std::snprintf(name, sizeof name, "CP%u", TextCodePage());
  return name;
}

// As the transcript's lines and the report's end, as a Windows program's text does.
const char* StandardStreamsLineEnd() {
  return "\r\n";
}

void WriteStandardStream(StandardStream stream, const uint8_t* bytes, int count) {
  HANDLE handle =
      GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  for (int done = 0; done < count;) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes + done, static_cast<DWORD>(count - done), &written, nullptr) ||
        written == 0)
      return;
    done += static_cast<int>(written);
  }
}

}  // namespace console
