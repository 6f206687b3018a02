// The page's terminal speaks UTF-8 alone, so no character set is ever converted to another,
// and the C library's converter, whose tables would be most of the download, is left out.
#include "console/platform/encoding.h"

namespace console {

void BuildCharset(Charset& charset, const char*) {
  BuildUtf8Charset(charset);
}

}  // namespace console
