// The POSIX locale's messages: their language from the locale of the messages category, their
// character set from the locale's character classes, as the screen's.
#include "console/platform/messages.h"

#include <errno.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>

#include "console/platform/posix/encoding.h"

namespace console {

// The locale of the messages category, looked up as the C library looks it up.
const char* MessagesLocale() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* name = getenv(variable);
    if (name != nullptr && name[0] != '\0') return name;
  }
  return "";
}

const char* StandardStreamsCodeset() {
  return LocaleCodeset();
}

const char* StandardStreamsLineEnd() {
  return "\n";
}

void WriteStandardStream(StandardStream stream, const uint8_t* bytes, int count) {
  int descriptor = stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO;
  for (int done = 0; done < count;) {
    ssize_t written = write(descriptor, bytes + done, static_cast<size_t>(count - done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    done += static_cast<int>(written);
  }
}

}  // namespace console
