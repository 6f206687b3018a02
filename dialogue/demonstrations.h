// The demonstration stage of a pass: the two additions in 32 binary digits.
#pragma once

namespace dialogue {

// Lists, adds and evaluates the non-negative and then the negative operands, recording
// each sum in the report when the labels ask for it. Ends at the start of an empty row.
void RunDemonstrations();

}  // namespace dialogue
