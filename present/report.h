// The report file: one record per sum, appended to the file the user named.
#pragma once

#include <cstdint>

#include "arith/digits.h"
#include "console/textfile.h"

namespace present {

// Appends the record of one sum to the existing file `fileName` and closes it again; with
// the label "0" touches no file at all. Failures stop the program with their code.
void AppendReport(const arith::DigitVector& digits, const console::ShortText& label,
                  const console::ShortText& fileName, arith::Real total, int32_t left,
                  int32_t right);

}  // namespace present
