// The terminal's encoding of each code page 866 byte, as the platform converts characters.
#pragma once

#include "console/model/charset.h"

namespace console {

// Fills `charset` for the named character set; UTF-8 when it names plain ASCII, names
// nothing, or cannot be converted to.
void BuildCharset(Charset& charset, const char* codeset);

}  // namespace console
