// Test programs keep their scratch files inside the build tree, never in the shared /tmp, and their
// Python oracles find the shared helpers of testsupport/ (lo_session.py) on the module path.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <clocale>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  std::string tmp = std::string(OFFICINA_BINARY_DIR) + "/test-tmp";
  ::mkdir(tmp.c_str(), 0700);
  ::setenv("TMPDIR", tmp.c_str(), 1);
  const char* modules = std::getenv("PYTHONPATH");
  std::string path = std::string(OFFICINA_SOURCE_DIR) + "/testsupport";
  if (modules && *modules) path += std::string(":") + modules;
  ::setenv("PYTHONPATH", path.c_str(), 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
