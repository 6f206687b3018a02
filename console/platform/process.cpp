/*
 * Ends the process by std::exit, which leaves callers' local objects undestroyed.
 */
#include "console/platform/process.h"

#include <cstdlib>

namespace console {

void EndProcess(int status) {
  std::exit(status);
}

}  // namespace console
