// The dialogue's fields: the operands, the save answer, the report file's name and the two
// sum labels. Static for the whole run and zero at start; the demonstrations read them.
#pragma once

#include <cstdint>

#include "console/textfile.h"

namespace dialogue {

extern int32_t FirstPositive;
extern int32_t SecondPositive;
extern int32_t FirstNegative;
extern int32_t SecondNegative;
extern bool InputValid;
extern uint8_t LastKey;
extern console::TextFile ReportFile;  // only to create or empty the report file
extern uint8_t SaveChoice;            // the low 8 bits of the typed answer
extern console::ShortText ReportFileName;
extern console::ShortText FirstSumLabel;
extern console::ShortText SecondSumLabel;

}  // namespace dialogue
