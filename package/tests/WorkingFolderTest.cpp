/*
 * Runs the working folder functions against real temporary folders. The removal tests age entries
 * by setting their modification times, then pass the moment to count as now, so the age limit is
 * met to the second without waiting. What is left on disk afterwards is the result, since the
 * removal call's outcome is not looked at.
 */
#include "package/workfile/WorkingFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "testsupport/TestSupport.h"

namespace {

using officina::test::MakeTempDir;
using officina::test::WriteFileBytes;

// AT_SYMLINK_NOFOLLOW stamps a link itself and not what it points to, so a link and its target can
// be aged separately.
void SetModified(const std::string& path, time_t when) {
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW));
}

TEST(WorkingFolder, CreateDirectoryAndFileExists) {
  const std::string base = MakeTempDir();
  EXPECT_EQ(NO_ERROR, CreateDirectory(base.c_str(), false)) << "an existing folder";
  // With true the missing parents x and y are made too; with false, below, a missing parent is an
  // error and nothing is created.
  EXPECT_EQ(NO_ERROR, CreateDirectory((base + "/x/y/z").c_str(), true));
  EXPECT_TRUE(FileExists((base + "/x/y/z").c_str()));
  struct stat st;
  ASSERT_EQ(0, ::stat((base + "/x").c_str(), &st));
  EXPECT_EQ(0700u, st.st_mode & 0777) << "made for this user alone";
  EXPECT_EQ(linuxUtilsErrDirCreateError, CreateDirectory((base + "/p/q").c_str(), false));
  EXPECT_FALSE(FileExists((base + "/p").c_str()));
  ASSERT_TRUE(WriteFileBytes(base + "/f", {}));
  EXPECT_FALSE(FileExists((base + "/f/inside").c_str())) << "not a folder";
  EXPECT_EQ(linuxUtilsErrDirCreateError, CreateDirectory("", true));
}

TEST(WorkingFolder, AnEntryExactlyFourteenDaysOldStays) {
  const std::string folder = MakeTempDir();
  const time_t modified = std::time(nullptr) - 30 * 24 * 60 * 60;
  for (const char* name : {"a.brm", "b.doc"}) {
    ASSERT_TRUE(WriteFileBytes(folder + "/" + name, {1}));
    SetModified(folder + "/" + name, modified);
  }
  // An entry's age here is exactly the limit, which still counts as fresh; one second more, in the
  // next call, removes both files.
  RemoveStaleWorkingFiles(folder.c_str(), modified + kStaleWorkingFileSeconds);
  EXPECT_TRUE(FileExists((folder + "/a.brm").c_str()));
  RemoveStaleWorkingFiles(folder.c_str(), modified + kStaleWorkingFileSeconds + 1);
  EXPECT_FALSE(FileExists((folder + "/a.brm").c_str()));
  EXPECT_FALSE(FileExists((folder + "/b.doc").c_str()));
  // A null folder must simply return; no expectation follows.
  RemoveStaleWorkingFiles(nullptr, modified);
}

TEST(WorkingFolder, OnlyRegularFilesGo) {
  const std::string folder = MakeTempDir();
  const std::string outside = MakeTempDir() + "/kept.brm";
  ASSERT_TRUE(WriteFileBytes(outside, {1}));
  const time_t modified = std::time(nullptr) - 30 * 24 * 60 * 60;
  ASSERT_EQ(0, ::symlink(outside.c_str(), (folder + "/link.brm").c_str()));
  ASSERT_EQ(0, ::mkdir((folder + "/folder.doc").c_str(), 0700));
  ASSERT_EQ(0, ::mkfifo((folder + "/pipe.brm").c_str(), 0600));
  // All three are 30 days old, well past the limit, so it is their type that keeps them.
  for (const char* name : {"link.brm", "folder.doc", "pipe.brm"}) SetModified(folder + "/" + name, modified);
  SetModified(outside, modified);
  RemoveStaleWorkingFiles(folder.c_str(), std::time(nullptr));
  struct stat st;
  // lstat looks at the entry itself, so the link is found whatever became of its target.
  EXPECT_EQ(0, ::lstat((folder + "/link.brm").c_str(), &st));
  EXPECT_EQ(0, ::lstat((folder + "/folder.doc").c_str(), &st));
  EXPECT_EQ(0, ::lstat((folder + "/pipe.brm").c_str(), &st));
  EXPECT_TRUE(FileExists(outside.c_str()));
}

TEST(WorkingFolder, ALinkInTheFoldersPlaceIsLeftAlone) {
  const std::string base = MakeTempDir();
  ASSERT_EQ(0, ::mkdir((base + "/real").c_str(), 0700));
  ASSERT_TRUE(WriteFileBytes(base + "/real/old.brm", {1}));
  SetModified(base + "/real/old.brm", std::time(nullptr) - 30 * 24 * 60 * 60);
  // old.brm is a regular file past the limit and would go if the sweep followed this link.
  ASSERT_EQ(0, ::symlink((base + "/real").c_str(), (base + "/linked").c_str()));
  RemoveStaleWorkingFiles((base + "/linked").c_str(), std::time(nullptr));
  EXPECT_TRUE(FileExists((base + "/real/old.brm").c_str()));
}

}  // namespace
