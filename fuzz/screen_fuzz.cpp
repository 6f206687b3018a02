// Any bytes onto the screen model, with clears and colour changes, rendered after each run:
// the cursor always on the screen, the renderer never past its frame.
#include <cstdint>
#include <cstdlib>

#include "console/model/charset.h"
#include "console/model/render.h"
#include "console/model/screen.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

console::ScreenModel screen;
console::TerminalView view;
console::Frame frame;
console::Charset charset;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  console::BuildUtf8Charset(charset);
  // The first two bytes choose the size, so small and odd screens are tried too.
  console::ResetScreen(screen, 1 + data[0] % 100, 1 + data[1] % 40, console::kStartAttribute);
  console::AssumeBlankView(view, screen, console::kStartAttribute, console::kEcma48Terminal);
  for (size_t i = 2; i < size; ++i) {
    uint8_t b = data[i];
    if (b == 0xFE && i + 1 < size) {
      screen.attr = console::ColourAttribute(screen.attr, data[++i]);
    } else if (b == 0xFD) {
      console::ClearModel(screen);
    } else if (b == 0xFC && i + 2 < size) {
      console::ForgetView(view, 1 + data[i + 1] % 120, 1 + data[i + 2] % 50);
      i += 2;
    } else {
      console::PutByte(screen, b);
    }
    Check(screen.column >= 1 && screen.column <= screen.columns);
    Check(screen.row >= 1 && screen.row <= screen.rows);
    if (i % 64 == 0 || i + 1 == size) {
      frame.size = 0;
      console::RenderChanges(screen, view, charset, frame);
      Check(frame.size >= 0 && frame.size <= console::kFrameCapacity);
    }
  }
  return 0;
}
