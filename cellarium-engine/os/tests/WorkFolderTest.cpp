/*
 * Checks how a given folder turns into a private working folder, using real folders with chosen
 * modes, owners and contents. A table covers which folders are used as they are, which get one
 * inside and which existing ones are refused; further tests cover a foreign owner, odd paths and
 * the UTF-16 form. Every test works in fresh temporary folders, so folders made by one case cannot
 * affect another.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "cellarium-engine/os/OsTempFile.h"
#include "testsupport/TestSupport.h"

namespace {

// Begins with the slash so that it can be appended straight to a folder, and uses the effective
// user id as the resolver does: "/Cellarium-1000" for user 1000.
const std::string kInside = "/Cellarium-" + std::to_string(::geteuid());

// A null prepare leaves the given folder empty, so the private one has to be created. The
// used_as_is flag matters only when success is expected.
struct FolderCase {
  const char* name;
  mode_t mode;                                   // of the given folder
  std::function<void(const std::string&)> prepare;  // given the folder's "Cellarium-<uid>" path
  BrmResult expected;
  bool used_as_is;
};

// mkdir's mode is cut by the umask, so chmod sets the exact bits; otherwise 01777 could lose its
// write bits for others. ASSERT leaves only this function, not the calling test.
void MakeFolder(const std::string& path, mode_t mode) {
  ASSERT_EQ(0, ::mkdir(path.c_str(), 0700));
  ASSERT_EQ(0, ::chmod(path.c_str(), mode));
}

TEST(WorkFolder, ResolvesPrivateFoldersAndRefusesSharedOnes) {
  const FolderCase cases[] = {
      {"own folder 0700 is used as is", 0700, nullptr, NO_ERROR, true},
      {"own folder 0755 gets a private one inside", 0755, nullptr, NO_ERROR, false},
      {"sticky shared folder gets a private one inside", 01777, nullptr, NO_ERROR, false},
      {"private one already there is reused", 0755, [](const std::string& p) { MakeFolder(p, 0700); }, NO_ERROR, false},
      {"private one as a link is refused", 0755,
       [](const std::string& p) {
         // The link's target is itself private, so only the link can be the reason for the
         // refusal.
         MakeFolder(p + ".target", 0700);
         ASSERT_EQ(0, ::symlink((p + ".target").c_str(), p.c_str()));
       },
       vfileErrFileAccesDenied, false},
      {"private one open to the group is refused", 0755, [](const std::string& p) { MakeFolder(p, 0750); },
       vfileErrFileAccesDenied, false},
      {"private one open to others is refused", 0755, [](const std::string& p) { MakeFolder(p, 0701); },
       vfileErrFileAccesDenied, false},
      {"a file in its place is refused", 0755,
       [](const std::string& p) { ASSERT_TRUE(officina::test::WriteFileBytes(p, {1})); }, vfileErrFileAccesDenied,
       false},
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string given = officina::test::MakeTempDir() + "/given";
    MakeFolder(given, c.mode);
    if (c.prepare) c.prepare(given + kInside);
    char resolved[4097] = {};
    EXPECT_EQ(c.expected, cel_os_private_work_dir(given.c_str(), resolved, sizeof resolved));
    if (c.expected != NO_ERROR) continue;
    const std::string expected = c.used_as_is ? given : given + kInside;
    EXPECT_EQ(expected, resolved);
    struct stat st;
    // lstat does not follow links, so a link to a folder would fail the check below.
    ASSERT_EQ(0, ::lstat(resolved, &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(0700u, st.st_mode & 07777);
  }
}

TEST(WorkFolder, ForeignOwnerIsRefused) {
  // Only root may give a folder away. Mode bits do not stop root either, so the refusal has to
  // come from comparing owners.
  if (::geteuid() != 0) GTEST_SKIP() << "handing a folder to another user needs root";
  const std::string given = officina::test::MakeTempDir();
  ASSERT_EQ(0, ::chmod(given.c_str(), 0755));
  const std::string inside = given + kInside;
  MakeFolder(inside, 0700);
  ASSERT_EQ(0, ::chown(inside.c_str(), 65534, 65534));
  char resolved[4097];
  EXPECT_EQ(vfileErrFileAccesDenied, cel_os_private_work_dir(given.c_str(), resolved, sizeof resolved));
  // A given folder of another user is not private to this one either.
  ASSERT_EQ(0, ::chown(given.c_str(), 65534, 65534));
  ASSERT_EQ(0, ::chmod(given.c_str(), 0700));
  // The given folder is now 0700 but foreign, so the resolver turns to the one inside it, which
  // still belongs to the other user.
  EXPECT_EQ(vfileErrFileAccesDenied, cel_os_private_work_dir(given.c_str(), resolved, sizeof resolved));
}

TEST(WorkFolder, EdgesOfTheGivenPath) {
  const std::string scratch = officina::test::MakeTempDir();
  char resolved[4097];
  EXPECT_EQ(vfileErrFileNotFound, cel_os_private_work_dir((scratch + "/missing").c_str(), resolved, sizeof resolved));
  // Both trailing slashes are cut, and the private scratch folder is returned without them.
  ASSERT_EQ(NO_ERROR, cel_os_private_work_dir((scratch + "//").c_str(), resolved, sizeof resolved));
  EXPECT_EQ(scratch, resolved);
  const std::string long_path = scratch + "/" + std::string(5000, 'x');
  EXPECT_EQ(generalErrInvalidParameter, cel_os_private_work_dir(long_path.c_str(), resolved, sizeof resolved));
  char tiny[4];
  EXPECT_EQ(generalErrBufferTooSmall, cel_os_private_work_dir(scratch.c_str(), tiny, sizeof tiny));
  EXPECT_EQ(generalErrNULLPointer, cel_os_private_work_dir(scratch.c_str(), nullptr, 0));
}

TEST(WorkFolder, Utf16FolderKeepsTheCallersUnits) {
  const std::string scratch = officina::test::MakeTempDir();
  // "é€😀" as UTF-8 on disk and UTF-16 (with a surrogate pair) in the call.
  const std::string leaf = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  // Mode 0755 makes the resolver add its own folder, so the result has both a given part and a new
  // tail.
  MakeFolder(scratch + "/" + leaf, 0755);
  std::u16string given(scratch.begin(), scratch.end());
  given += u"/\u00E9\u20AC\U0001F600/";
  uint16_t* resolved = nullptr;
  ASSERT_EQ(NO_ERROR, cel_os_resolve_work_dir(reinterpret_cast<const uint16_t*>(given.c_str()), &resolved));
  // Drops the trailing slash, which the resolver cuts too.
  given.pop_back();
  const std::u16string expected = given + std::u16string(kInside.begin(), kInside.end());
  EXPECT_EQ(expected, std::u16string(reinterpret_cast<char16_t*>(resolved)));
  // The resolver returns a new[] array that the caller owns.
  delete[] resolved;
  struct stat st;
  // Finding the folder under its UTF-8 name shows that the conversion also reached the disk
  // correctly.
  EXPECT_EQ(0, ::lstat((scratch + "/" + leaf + kInside).c_str(), &st));
  EXPECT_EQ(generalErrNULLPointer, cel_os_resolve_work_dir(nullptr, nullptr));
}

}  // namespace
