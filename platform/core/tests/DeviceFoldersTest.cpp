/*
 * Checks that the folder functions follow their environment variables at the time of the call, and
 * that an unset, relative or empty value gives the built-in default.
 */
#include "platform/core/DeviceFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct FolderCase {
  const char* variable;
  const char* (*folder)();
  const char* fallback;
};

TEST(DeviceFolders, DefaultsAndOverrides) {
  const FolderCase cases[] = {
      {"OFFICINA_WORK_DIR", BrmWorkFolder, "/var/tmp"},
      {"OFFICINA_ICON_DIR", BrmIconFolder, "/usr/share/icons/ofc"},
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.variable);
    // The variable may be set in the environment the tests run in, so it is cleared before the
    // default is checked.
    unsetenv(c.variable);
    EXPECT_STREQ(c.folder(), c.fallback);
    setenv(c.variable, "/tmp/elsewhere", 1);
    EXPECT_STREQ(c.folder(), "/tmp/elsewhere");
    setenv(c.variable, "relative/folder", 1);  // only absolute folders are taken
    EXPECT_STREQ(c.folder(), c.fallback);
    setenv(c.variable, "", 1);
    EXPECT_STREQ(c.folder(), c.fallback);
    unsetenv(c.variable);
  }
}

}  // namespace
