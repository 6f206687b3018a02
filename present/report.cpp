/*
 * Writes a record in stages (label, operands, digits, decimal value) between opening the file for
 * append and closing it. An error check after each stage stops the program before the next one
 * begins.
 */
#include "present/report.h"

#include "console/runtime.h"
#include "console/streams.h"
#include "console/textfile.h"

namespace present {

using namespace console;

void AppendReport(const arith::DigitVector& digits, const ShortText& label,
                  const ShortText& fileName, arith::Real total, int32_t left, int32_t right) {
  const arith::DigitVector copyDigits = digits;
  const ShortText copyLabel = label;
  const ShortText copyName = fileName;
  // The label "0" is the dialogue's word that no report is wanted.
  if (TextEquals(copyLabel, "0"_cp866)) return;
  TextFile report;
  AssignFile(report, copyName);
  AppendFile(report);
  // A missing file stops the program here; it is not created.
  CheckIo();
  WriteText(report, View(copyLabel), 0);
  CheckIo();
  WriteInteger(report, left, 0);
  WriteChar(report, '+', 0);
  WriteInteger(report, right, 0);
  WriteChar(report, '=', 0);
  CheckIo();
  for (int p = 1; p <= arith::kDigitCount; ++p) {
    WriteInteger(report, copyDigits.digit[p], 0);
    CheckIo();
  }
  WriteText(report, " В десятичной системе: "_cp866, 0);
  WriteLineEnd(report);
  CheckIo();
  // No decimals, at least 4 characters: 12.0000000001 becomes "  12".
  WriteReal(report, total, 4, 0);
  WriteChar(report, ';', 0);
  CheckIo();
  CloseFile(report);
  CheckIo();
}

}  // namespace present
