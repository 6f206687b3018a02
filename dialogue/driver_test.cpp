#include "dialogue/driver.h"

#include <gtest/gtest.h>

namespace dialogue {
namespace {

// Each operand in turn takes the values at and just past both ends of its range, the others
// staying at 5 7 -5 -7.
TEST(OperandsInRange, EachOperandAtBothEndsOfItsRange) {
  struct Case {
    int32_t value;
    bool accepted;
  };
  const Case nonNegative[] = {{0, true},      {31000, true},       {-1, false},
                              {31001, false}, {2147483647, false}, {-2147483647 - 1, false}};
  const Case negative[] = {{-1, true},      {-31000, true},      {0, false},
                           {-31001, false}, {2147483647, false}, {-2147483647 - 1, false}};
  for (int position = 0; position < 4; ++position) {
    for (const Case& c : position < 2 ? nonNegative : negative) {
      int32_t operands[4] = {5, 7, -5, -7};
      operands[position] = c.value;
      EXPECT_EQ(OperandsInRange(operands[0], operands[1], operands[2], operands[3]), c.accepted)
          << "operand " << position + 1 << " = " << c.value;
    }
  }
}

}  // namespace
}  // namespace dialogue
