// The descriptors the program opens for itself (its own description of the terminal, the
// wake-up pipe, the report's file), kept off the standard streams' numbers.
#pragma once

namespace console {

// Moves a descriptor of the program's own off 0, 1 and 2, which belong to the standard
// streams even when those are closed; a negative one (a failed open) is passed on as it is.
int AboveStandardStreams(int fd);

}  // namespace console
