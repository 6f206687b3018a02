// The terminal's encoding of each code page 866 byte, as the platform names its character set.
#pragma once

#include "console/model/charset.h"

namespace console {

// Fills `charset` for the character set the device named (TerminalFacts::codeset), as this
// platform spells and converts it.
void BuildCharset(Charset& charset, const char* codeset);

}  // namespace console
