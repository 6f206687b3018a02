// The page starts the program with no command line, so it writes no messages outside its
// screen: these answer as the page's screen is, Russian in UTF-8, and write nothing.
#include "console/platform/messages.h"

namespace console {

const char* MessagesLocale() {
  return "ru";
}

const char* StandardStreamsCodeset() {
  return "UTF-8";
}

const char* StandardStreamsLineEnd() {
  return "\n";
}

void WriteStandardStream(StandardStream stream, const uint8_t* bytes, int count) {
  (void)stream;
  (void)bytes;
  (void)count;
}

}  // namespace console
