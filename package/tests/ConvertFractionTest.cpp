#include "package/geometry/ConvertFraction.h"

#include <gtest/gtest.h>

namespace {

TEST(ConvertFraction, Proportions) {
  struct Case {
    uint32_t a, b, c, result;
  } cases[] = {
      {1, 3, 300, 100},  {5, 4, 100, 0},   {2, 0, 7, 0},       {0, 5, 7, 0},        {3, 3, 0, 0},
      {1, 2, 1000, 500}, {1, 1, 7, 7},     {2000, 4000, 5000, 2500},
      {1, 2, 0x10000000, 0x08000000},      // c above 0x3fffff: scaled by 1024 without overflow
      {0x500000, 0xA00000, 3000, 1500},    // b above 1024 and c above 1024: a rescaled
      {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFC00},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, ConvertFraction(c.a, c.b, c.c)) << c.a << "/" << c.b << " of " << c.c;
}

}  // namespace
