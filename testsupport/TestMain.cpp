// Test programs keep their scratch files inside the build tree, never in the shared /tmp, and their
// Python oracles find the shared helpers of testsupport/ (lo_session.py) on the module path. CTest runs
// a whole suite in one process and sets OFFICINA_ALL_SKIPPED_EXIT: a run whose every case was skipped
// ends with that code, so that the suite is reported skipped rather than passed. The LibreOffice oracles
// of one run share one office (testsupport/LibreOffice.h), stopped when the tests have run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "testsupport/LibreOffice.h"

int main(int argc, char** argv) {
  std::string tmp = std::string(OFFICINA_BINARY_DIR) + "/test-tmp";
  ::mkdir(tmp.c_str(), 0700);
  ::setenv("TMPDIR", tmp.c_str(), 1);
  const char* modules = std::getenv("PYTHONPATH");
  std::string path = std::string(OFFICINA_SOURCE_DIR) + "/testsupport";
  if (modules && *modules) path += std::string(":") + modules;
  ::setenv("PYTHONPATH", path.c_str(), 1);
  officina::test::ShareOneOfficePerRun();
  ::testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  officina::test::StopSharedOffice();
  if (result != 0) return result;
  const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
  const char* skipped_exit = std::getenv("OFFICINA_ALL_SKIPPED_EXIT");
  if (!skipped_exit || run.test_to_run_count() == 0) return result;
  if (run.skipped_test_count() != run.test_to_run_count()) return result;
  return std::atoi(skipped_exit);
}
