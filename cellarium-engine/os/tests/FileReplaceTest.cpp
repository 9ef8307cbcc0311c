/*
 * Runs cel_file_replace and cel_os_move on real files in a temporary folder. The fixture puts an
 * old document there with known contents and mode; the tests replace it through a writer callback
 * or by a move, then compare contents, permission bits and the folder's listing, where a leftover
 * working file would show as an extra name. Failures at a chosen step are set up with
 * file_replace_fail_at, and TearDown clears that setting so that it cannot reach the next test.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "cellarium-engine/os/FileReplace.h"
#include "cellarium-engine/os/OsMove.h"
#include "platform/core/VFile.h"
#include "testsupport/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The lengths differ (7 and 10 bytes), so a file of the wrong size or of mixed contents equals
// neither.
const Bytes kOld = {'o', 'l', 'd', ' ', 'd', 'o', 'c'};
const Bytes kNew = {'a', ' ', 'n', 'e', 'w', ' ', 'o', 'n', 'e', '!'};

// A folder that cannot be opened gives an empty set, which matches none of the listings expected
// here, since each of them holds at least "book.xls".
std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    }
    ::closedir(d);
  }
  return names;
}

Bytes Contents(const std::string& path) {
  Bytes bytes;
  officina::test::ReadFileBytes(path, &bytes);
  return bytes;
}

// The mask keeps the set-id and sticky bits along with the access bits and drops the file type. If
// stat fails, the zeroed struct gives mode 0, which no test expects.
mode_t ModeOf(const std::string& path) {
  struct stat st{};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// The context is the Bytes to write. The tests cast away const only to pass it as void*; it is
// just read here.
BrmResult WriteNew(void* context, brm_io* out) {
  const Bytes* bytes = static_cast<const Bytes*>(context);
  return io_write_exact(out, bytes->data(), static_cast<unsigned>(bytes->size()), 0);
}

// Writes four bytes before it reports the error, so the replacement is already partly filled when
// the writer gives up.
BrmResult FailingWriter(void*, brm_io* out) {
  io_write_exact(out, "half", 4, 0);
  return vfileErrOutOfStorageSpace;
}

class FileReplace : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = officina::test::MakeTempDir();
    target = folder + "/book.xls";
    ASSERT_TRUE(officina::test::WriteFileBytes(target, kOld));
    // Set explicitly because the umask may cut the bits of a newly created file. It differs from
    // the 0600 of the moved working files, so a mode check tells whose access was kept.
    ASSERT_EQ(0, ::chmod(target.c_str(), 0640));
  }
  void TearDown() override { file_replace_fail_at(kReplaceStepNone, NO_ERROR); }
  std::string folder;
  std::string target;
};

TEST_F(FileReplace, ReplacesTheContentsAndKeepsTheAccess) {
  ASSERT_EQ(NO_ERROR, cel_file_replace(target.c_str(), WriteNew, const_cast<Bytes*>(&kNew)));
  EXPECT_EQ(kNew, Contents(target));
  EXPECT_EQ(0640u, ModeOf(target));
  EXPECT_EQ(std::set<std::string>{"book.xls"}, Listing(folder));
}

TEST_F(FileReplace, FollowsALinkToTheFileItNames) {
  const std::string link = folder + "/link.xls";
  // The link's text is relative, so it must be resolved against the link's own folder and not the
  // current directory.
  ASSERT_EQ(0, ::symlink("book.xls", link.c_str()));
  ASSERT_EQ(NO_ERROR, cel_file_replace(link.c_str(), WriteNew, const_cast<Bytes*>(&kNew)));
  struct stat st;
  // lstat looks at the link itself: replacing the link instead of the file it names would leave a
  // regular file here.
  ASSERT_EQ(0, ::lstat(link.c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(kNew, Contents(target));
  EXPECT_EQ(0640u, ModeOf(target));
  EXPECT_EQ((std::set<std::string>{"book.xls", "link.xls"}), Listing(folder));
}

TEST_F(FileReplace, NewFileTakesTheUmasksBits) {
  // A new file has no access to inherit: 0666 without the bits of 027 is the 0640 expected below.
  // The umask belongs to the whole process, so the replacement is checked with EXPECT, which lets
  // the test go on and restore it after a failure.
  const mode_t mask = ::umask(027);
  const std::string fresh = folder + "/fresh.xls";
  EXPECT_EQ(NO_ERROR, cel_file_replace(fresh.c_str(), WriteNew, const_cast<Bytes*>(&kNew)));
  ::umask(mask);
  EXPECT_EQ(kNew, Contents(fresh));
  EXPECT_EQ(0640u, ModeOf(fresh));
}

// The loop counts on the steps from create to rename being consecutive enum values. The folder
// flush is tested last because it is the one case here that changes the target.
TEST_F(FileReplace, AFailureAtAnyStepLeavesTheTargetAsItWas) {
  for (int step = kReplaceStepCreate; step <= kReplaceStepRename; ++step) {
    SCOPED_TRACE(step);
    file_replace_fail_at(static_cast<file_replace_step>(step), vfileErrOutOfStorageSpace);
    EXPECT_EQ(vfileErrOutOfStorageSpace, cel_file_replace(target.c_str(), WriteNew, const_cast<Bytes*>(&kNew)));
    EXPECT_EQ(kOld, Contents(target));
    EXPECT_EQ(0640u, ModeOf(target));
    EXPECT_EQ(std::set<std::string>{"book.xls"}, Listing(folder));
  }
  // The injected failure is cleared so that the error can come only from the writer, which returns
  // the same code.
  file_replace_fail_at(kReplaceStepNone, NO_ERROR);
  EXPECT_EQ(vfileErrOutOfStorageSpace, cel_file_replace(target.c_str(), FailingWriter, nullptr));
  EXPECT_EQ(kOld, Contents(target));
  EXPECT_EQ(std::set<std::string>{"book.xls"}, Listing(folder));
  // The folder flush comes after the rename: the new contents are in place and the failure is told.
  file_replace_fail_at(kReplaceStepFolderFlush, vfileErrUnknown);
  EXPECT_EQ(vfileErrUnknown, cel_file_replace(target.c_str(), WriteNew, const_cast<Bytes*>(&kNew)));
  EXPECT_EQ(kNew, Contents(target));
  EXPECT_EQ(std::set<std::string>{"book.xls"}, Listing(folder));
}

TEST_F(FileReplace, RefusesWhatCannotBeReplaced) {
  const std::string sub = folder + "/sub";
  ASSERT_EQ(0, ::mkdir(sub.c_str(), 0700));
  EXPECT_EQ(vfileErrFileAccesDenied, cel_file_replace(sub.c_str(), WriteNew, const_cast<Bytes*>(&kNew)));
  const std::string loop = folder + "/loop";
  // The link names itself, so following it never reaches a file.
  ASSERT_EQ(0, ::symlink("loop", loop.c_str()));
  EXPECT_EQ(vfileErrFileAccesDenied, cel_file_replace(loop.c_str(), WriteNew, const_cast<Bytes*>(&kNew)));
  const std::string long_path = folder + "/" + std::string(4100, 'x');
  EXPECT_EQ(generalErrInvalidParameter, cel_file_replace(long_path.c_str(), WriteNew, const_cast<Bytes*>(&kNew)));
  EXPECT_EQ(generalErrNULLPointer, cel_file_replace(target.c_str(), nullptr, nullptr));
  EXPECT_EQ(kOld, Contents(target));
  EXPECT_EQ((std::set<std::string>{"book.xls", "loop", "sub"}), Listing(folder));
}

// A folder on another file system than the build tree, or "" when there is none to write in.
std::string OtherFileSystemFolder(const std::string& here) {
  struct stat a, b;
  // Equal device numbers mean one file system, where a plain rename would succeed and the copying
  // path would go untested.
  if (::stat("/dev/shm", &b) != 0 || ::stat(here.c_str(), &a) != 0 || a.st_dev == b.st_dev) return "";
  // A writable array, because mkdtemp puts the generated name over the X's.
  char templ[] = "/dev/shm/cel-move.XXXXXX";
  return ::mkdtemp(templ) ? templ : "";
}

struct MoveCase {
  const char* name;
  bool across;  // the source lies on another file system
  bool through_link;
};

// Each case writes the old contents again, but 0640 is set only in SetUp, so the mode has to
// survive the earlier moves as well.
TEST_F(FileReplace, MoveReplacesTheDestinationWithinAndAcrossFileSystems) {
  const std::string other = OtherFileSystemFolder(folder);
  const MoveCase cases[] = {{"within", false, false}, {"within through a link", false, true},
                            {"across", true, false}, {"across through a link", true, true}};
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.across && other.empty()) {
      std::printf("FileReplace: no second file system to move across; skipped\n");
      continue;
    }
    ASSERT_TRUE(officina::test::WriteFileBytes(target, kOld));
    const std::string work = (c.across ? other : officina::test::MakeTempDir()) + "/1a_tmp_save";
    ASSERT_TRUE(officina::test::WriteFileBytes(work, kNew));
    // The private mode of a working file; the 0640 checked after the move must therefore come from
    // the replaced document.
    ASSERT_EQ(0, ::chmod(work.c_str(), 0600));
    const std::string destination_path = c.through_link ? folder + "/link.xls" : target;
    if (c.through_link) ::symlink("book.xls", destination_path.c_str());
    VFile destination, source;
    ASSERT_EQ(NO_ERROR, destination.Init(destination_path.c_str()));
    ASSERT_EQ(NO_ERROR, source.Init(work.c_str()));
    ASSERT_EQ(NO_ERROR, cel_os_move(&destination, &source));
    EXPECT_EQ(kNew, Contents(target));
    EXPECT_EQ(0640u, ModeOf(target));
    EXPECT_NE(0, ::access(work.c_str(), F_OK));
    if (c.through_link) {
      struct stat st;
      ASSERT_EQ(0, ::lstat(destination_path.c_str(), &st));
      EXPECT_TRUE(S_ISLNK(st.st_mode));
      ::unlink(destination_path.c_str());
    }
    // The link was removed just above, so one listing serves every case and the next case can
    // create its link again.
    EXPECT_EQ(std::set<std::string>{"book.xls"}, Listing(folder));
  }
  // rmdir takes only an empty folder; the moves have taken their working files out of it.
  if (!other.empty()) ::rmdir(other.c_str());
}

TEST_F(FileReplace, FailedMoveAcrossFileSystemsLeavesBothFiles) {
  const std::string other = OtherFileSystemFolder(folder);
  if (other.empty()) GTEST_SKIP() << "no second file system to move across";
  const std::string work = other + "/1a_tmp_save";
  ASSERT_TRUE(officina::test::WriteFileBytes(work, kNew));
  VFile destination, source;
  ASSERT_EQ(NO_ERROR, destination.Init(target.c_str()));
  ASSERT_EQ(NO_ERROR, source.Init(work.c_str()));
  // The move's own rename does not pass through this setting: it fails because the file systems
  // differ, and the injected error then hits the rename inside cel_file_replace. The source is
  // deleted only after that call succeeds, so both files must remain.
  file_replace_fail_at(kReplaceStepRename, vfileErrOutOfStorageSpace);
  EXPECT_EQ(vfileErrOutOfStorageSpace, cel_os_move(&destination, &source));
  EXPECT_EQ(kOld, Contents(target));
  EXPECT_EQ(kNew, Contents(work));
  EXPECT_EQ(std::set<std::string>{"book.xls"}, Listing(folder));
  ::unlink(work.c_str());
  ::rmdir(other.c_str());
}

TEST_F(FileReplace, MoveReportsTheSystemsErrorAndRefusesLongPaths) {
  VFile destination, source;
  ASSERT_EQ(NO_ERROR, destination.Init(target.c_str()));
  ASSERT_EQ(NO_ERROR, source.Init((folder + "/missing").c_str()));
  // The source is opened for its mode before anything is renamed, so a missing one is reported by
  // errno's own value with the destination untouched.
  EXPECT_EQ(static_cast<BrmResult>(ENOENT), cel_os_move(&destination, &source));
  EXPECT_EQ(kOld, Contents(target));
  VFile long_source;
  ASSERT_EQ(NO_ERROR, long_source.Init((folder + "/" + std::string(4100, 'x')).c_str()));
  EXPECT_EQ(generalErrInvalidParameter, cel_os_move(&destination, &long_source));
  EXPECT_EQ(generalErrNULLPointer, cel_os_move(nullptr, &source));
}

}  // namespace
