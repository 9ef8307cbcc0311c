// Test programs keep their scratch files inside the build tree, never in the shared /tmp.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <clocale>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  std::string tmp = std::string(OFFICINA_BINARY_DIR) + "/test-tmp";
  ::mkdir(tmp.c_str(), 0700);
  ::setenv("TMPDIR", tmp.c_str(), 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
