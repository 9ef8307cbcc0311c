/*
 * Runs MakePrivateFolder on real paths in temporary folders and checks that IsPrivateFolder agrees
 * with its result. A table sets up what stands at the path beforehand, from nothing to a link or a
 * file. A second test covers a missing parent and empty or null names.
 */
#include "package/host/PrivateFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "testsupport/TestSupport.h"

namespace {

struct PrivateCase {
  const char* name;
  std::function<void(const std::string&)> prepare;  // given the folder's path
  BrmResult expected;
};

void MakeFolder(const std::string& path, mode_t mode) {
  ASSERT_EQ(0, ::mkdir(path.c_str(), 0700));
  // The umask cuts down the mode given to mkdir, so chmod sets the exact bits: under umask 077 a
  // folder asked for as 0750 would come out as 0700 and look private.
  ASSERT_EQ(0, ::chmod(path.c_str(), mode));
}

TEST(PrivateFolder, MakesPrivateFoldersAndRefusesSharedOnes) {
  const PrivateCase cases[] = {
      {"missing: made 0700", nullptr, NO_ERROR},
      {"existing private folder", [](const std::string& p) { MakeFolder(p, 0700); }, NO_ERROR},
      {"open to the group", [](const std::string& p) { MakeFolder(p, 0750); }, vfileErrFileAccesDenied},
      {"open to others", [](const std::string& p) { MakeFolder(p, 0701); }, vfileErrFileAccesDenied},
      {"a link to a private folder",
       [](const std::string& p) {
         MakeFolder(p + ".target", 0700);
         // The target is itself private, so the refusal has to come from the link.
         ASSERT_EQ(0, ::symlink((p + ".target").c_str(), p.c_str()));
       },
       vfileErrFileAccesDenied},
      {"a file in its place", [](const std::string& p) { ASSERT_TRUE(officina::test::WriteFileBytes(p, {1})); },
       vfileErrFileAccesDenied},
  };
  for (const PrivateCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = officina::test::MakeTempDir() + "/work";
    // The nullptr of the first row makes an empty function, which leaves the path missing.
    if (c.prepare) c.prepare(folder);
    EXPECT_EQ(c.expected, MakePrivateFolder(folder.c_str()));
    EXPECT_EQ(c.expected == NO_ERROR, IsPrivateFolder(folder.c_str()));
    if (c.expected != NO_ERROR) continue;
    struct stat st;
    // lstat does not follow links, so the mode read is that of the path itself.
    ASSERT_EQ(0, ::lstat(folder.c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777u);
  }
}

TEST(PrivateFolder, MissingParentAndEmptyNames) {
  const std::string base = officina::test::MakeTempDir();
  EXPECT_EQ(vfileErrFileNotFound, MakePrivateFolder((base + "/missing/work").c_str()));
  EXPECT_EQ(vfileErrFileNotFound, MakePrivateFolder(""));
  EXPECT_EQ(vfileErrFileNotFound, MakePrivateFolder(nullptr));
  EXPECT_FALSE(IsPrivateFolder(nullptr));
  EXPECT_TRUE(IsPrivateFolder(base.c_str()));
}

}  // namespace
