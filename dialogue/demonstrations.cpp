#include "dialogue/demonstrations.h"

#include "arith/digits.h"
#include "console/console.h"
#include "console/runtime.h"
#include "console/streams.h"
#include "dialogue/fields.h"
#include "present/listing.h"
#include "present/report.h"

namespace dialogue {

using namespace console;
using arith::DigitVector;

// The stage's own fields; every one is written before it is read within a pass.
arith::StartPosition StartPosition;
int32_t HeadingFirst;
int32_t HeadingSecond;
DigitVector WorkDigits1;
DigitVector WorkDigits2;
DigitVector WorkDigits3;
DigitVector WorkDigits4;
DigitVector SumDigits;
arith::Real FirstSumValue;
arith::Real SecondSumValue;

namespace {

// Only the low 16 bits of the heading numbers reach the listing.
void ShowWithHeading(const DigitVector& digits) {
  present::ShowDigits(digits, static_cast<int16_t>(HeadingFirst),
                      static_cast<int16_t>(HeadingSecond), StartPosition);
}

// "  В десятичной системе a + b = value" and its line end: one statement.
void WriteDecimalLine(int32_t left, int32_t right, arith::Real value) {
  SetTextColor(kLightGreen);
  WriteText(ConsoleOutput, "  В десятичной системе "_cp866, 0);
  WriteInteger(ConsoleOutput, left, 0);
  WriteText(ConsoleOutput, " + "_cp866, 0);
  WriteInteger(ConsoleOutput, right, 0);
  WriteText(ConsoleOutput, " = "_cp866, 0);
  WriteReal(ConsoleOutput, value, 4, 0);
  WriteLineEnd(ConsoleOutput);
  CheckIo();
}

void DemonstratePositive() {
  arith::EncodeMagnitude(FirstPositive, WorkDigits3, StartPosition);
  HeadingFirst = FirstPositive;
  HeadingSecond = 0;
  ShowWithHeading(WorkDigits3);
  arith::EncodeMagnitude(SecondPositive, WorkDigits4, StartPosition);
  HeadingFirst = SecondPositive;
  ShowWithHeading(WorkDigits4);
  arith::AddDigits(WorkDigits3, WorkDigits4, StartPosition, SumDigits);
  arith::EvaluateDigits(SumDigits, FirstSumValue);
  // Recorded before it is listed.
  present::AppendReport(SumDigits, FirstSumLabel, ReportFileName, FirstSumValue, FirstPositive,
                        SecondPositive);
  HeadingFirst = FirstPositive;
  HeadingSecond = SecondPositive;
  ShowWithHeading(SumDigits);
  WriteDecimalLine(FirstPositive, SecondPositive, FirstSumValue);
}

void DemonstrateNegative() {
  arith::EncodeMagnitude(FirstNegative, WorkDigits1, StartPosition);
  arith::NegateDigits(StartPosition, WorkDigits1, WorkDigits2);
  HeadingFirst = FirstNegative;
  HeadingSecond = 0;
  ShowWithHeading(WorkDigits2);
  arith::EncodeMagnitude(SecondNegative, WorkDigits1, StartPosition);
  arith::NegateDigits(StartPosition, WorkDigits1, WorkDigits3);
  HeadingFirst = SecondNegative;
  ShowWithHeading(WorkDigits3);
  arith::AddDigits(WorkDigits2, WorkDigits3, StartPosition, SumDigits);
  // Listed before it is recorded.
  HeadingFirst = FirstNegative;
  HeadingSecond = SecondNegative;
  ShowWithHeading(SumDigits);
  arith::DecodeNegative(SumDigits, WorkDigits4);
  arith::EvaluateDigits(WorkDigits4, SecondSumValue);
  SecondSumValue = -SecondSumValue;
  // The two's complement digits go into the record, not the magnitude.
  present::AppendReport(SumDigits, SecondSumLabel, ReportFileName, SecondSumValue, FirstNegative,
                        SecondNegative);
  WriteDecimalLine(FirstNegative, SecondNegative, SecondSumValue);
}

}  // namespace

void RunDemonstrations() {
  DemonstratePositive();
  DemonstrateNegative();
}

}  // namespace dialogue
