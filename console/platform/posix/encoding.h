// What the POSIX terminal learns from the encoding beyond the platforms' shared interface: the
// locale's character set, decided here with whether it is UTF-8.
#pragma once

namespace console {

// The character set of the locale the program runs in, as the C library names it: "UTF-8"
// wherever the locale is UTF-8 or plain ASCII, which are shown as UTF-8.
const char* LocaleCodeset();

}  // namespace console
