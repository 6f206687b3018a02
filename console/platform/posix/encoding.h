// What the POSIX terminal learns from the encoding beyond the platforms' shared interface: the
// locale's character set, decided here.
#pragma once

namespace console {

// The character set of the locale the program runs in, as the C library names it: "UTF-8" in
// the C and POSIX locales, that of the locale itself where it is installed, and where it is
// not, the one its name gives after the dot ("ANSI_X3.4-1968", plain ASCII, when it names
// none). UTF-8 is always spelt "UTF-8".
const char* LocaleCodeset();

}  // namespace console
