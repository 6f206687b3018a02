/*
 * Builds the listing from separate writes to the console output, all in one colour, and looks for
 * an I/O error after the heading line and after each digit.
 */
#include "present/listing.h"

#include "console/console.h"
#include "console/runtime.h"
#include "console/streams.h"

namespace present {

using namespace console;

void ShowDigits(const arith::DigitVector& digits, int16_t left, int16_t right,
                arith::StartPosition start) {
  const arith::DigitVector copy = digits;
  SetTextColor(kLightRed);
  if (right == 0) {
    WriteText(ConsoleOutput, "  Число "_cp866);
    // Width 4 is a minimum: 5 is padded to "   5", while -31000 keeps its six characters.
    WriteInteger(ConsoleOutput, left, 4);
    WriteText(ConsoleOutput, " в дополнительном коде: "_cp866);
  } else {
    WriteInteger(ConsoleOutput, left, 8);
    WriteText(ConsoleOutput, " + "_cp866);
    WriteInteger(ConsoleOutput, right, 0);
    WriteText(ConsoleOutput, " = "_cp866);
  }
  WriteLineEnd(ConsoleOutput);
  CheckIo();
  // One statement per digit, so that a failure stops right after the digit it hit.
  for (int p = start; p <= arith::kDigitCount; ++p) {
    WriteInteger(ConsoleOutput, copy.digit[p], 0);
    CheckIo();
  }
}

}  // namespace present
