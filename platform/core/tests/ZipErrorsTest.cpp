/*
 * Pins how minizip return values become core result codes: six listed errors get a module code of
 * their own, while 0, -101, -2 and 5 keep their value.
 */
#include "platform/core/ZipErrors.h"

#include <gtest/gtest.h>

namespace {

TEST(ZipErrors, MinizipResultsMapToZipModuleCodes) {
  const struct {
    int zip;
    BrmResult code;
  } cases[] = {
      {0, 0},
      {-100, 0x07373201},
      {-1, 0x07373202},
      {-102, 0x07373203},
      {-103, 0x07373204},
      {-104, 0x07373205},
      {-105, 0x07373206},
      {-101, static_cast<BrmResult>(-101)},
      {-2, static_cast<BrmResult>(-2)},
      {5, 5},
  };
  for (const auto& c : cases) EXPECT_EQ(TranslateMiniZipErrToCoreErr(c.zip), c.code) << c.zip;
}

}  // namespace
