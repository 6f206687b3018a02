#include "dialogue/driver.h"

#include <gtest/gtest.h>

namespace dialogue {
namespace {

TEST(OperandsInRange, EachOperandOnItsFull32BitValue) {
  struct Case {
    int32_t a, b, c, d;
    bool accepted;
  } cases[] = {
      {5, 7, -5, -7, true},
      {0, 0, -1, -1, true},
      {31000, 31000, -31000, -31000, true},
      {31001, 7, -5, -7, false},
      {5, 31001, -5, -7, false},
      {-1, 7, -5, -7, false},
      {5, 7, 0, -7, false},
      {5, 7, -5, 0, false},
      {5, 7, -31001, -7, false},
      {5, 7, -5, -2147483647 - 1, false},
      {2147483647, 7, -5, -7, false},
      {5, 7, 5, -7, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OperandsInRange(c.a, c.b, c.c, c.d), c.accepted)
        << c.a << " " << c.b << " " << c.c << " " << c.d;
}

}  // namespace
}  // namespace dialogue
