// Small file helpers of the word document tests.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testsupport/TestSupport.h"

namespace doc_test {

// The permission bits of the file at path.
inline mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

inline std::vector<uint8_t> FileBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(officina::test::ReadFileBytes(path, &bytes)) << path;
  return bytes;
}

}  // namespace doc_test
