// The program driver: passes of the dialogue until the closing key is not Enter.
#pragma once

#include <cstdint>

namespace dialogue {

// The whole control flow after InitConsole; ends the process with status 0.
[[noreturn]] void RunProgram();

// Whether the four operands lie in their ranges: 0..31000 twice, then -31000..-1 twice.
bool OperandsInRange(int32_t firstPositive, int32_t secondPositive, int32_t firstNegative,
                     int32_t secondNegative);

}  // namespace dialogue
