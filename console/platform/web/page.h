// The page's side of the browser platform, as the browser file system needs it. Defined in
// terminal_web.cpp, the one file that talks to the page.
#pragma once

#include <cstdint>

namespace console {

// Puts the bytes on the page's terminal at once, as a terminal's output stream would.
void ShowOnPage(const uint8_t* bytes, int count);

// Tells the page that the file `name` was closed holding these bytes, so that it can offer
// them for download.
void OfferFileOnPage(const char* name, const uint8_t* bytes, int count);

}  // namespace console
