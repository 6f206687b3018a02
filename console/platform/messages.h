// What the program's messages outside its screen (the answers to its command line, written
// before the terminal is opened) take from the platform: the locale whose language they are
// in, the character set of the standard streams, and the streams themselves.
#pragma once

#include <cstdint>

namespace console {

// The process's standard streams that carry text: output, and errors.
enum class StandardStream { Output, Errors };

// The name of the locale the user's messages are in, as the platform names it ("ru_RU.UTF-8",
// "ru"); an empty text when none is set.
const char* MessagesLocale();

// The character set that text on the standard streams is in, as BuildCharset takes its name.
const char* StandardStreamsCodeset();

// How a line of text ends on the standard streams: LF, or CR LF where the system's own text
// does.
const char* StandardStreamsLineEnd();

// Writes `count` bytes to `stream`, as far as it takes them; a stream that fails or is closed
// gets the rest of them no more.
void WriteStandardStream(StandardStream stream, const uint8_t* bytes, int count);

}  // namespace console
