/*
 * Tests the helpers behind working files from the bottom up: number text, path splitting,
 * owner-only file creation, and then the create, open, truncate and close calls that take an
 * extender. The file tests work on real files and check modes, sizes and presence on disk apart
 * from the returned result. Output flags start out with the opposite of the expected value, so a
 * call that writes nothing is noticed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "package/workfile/DecimalText.h"
#include "package/workfile/PrivateFile.h"
#include "package/workfile/SplitPath.h"
#include "package/workfile/WorkingFile.h"
#include "package/tests/FakeExtender.h"
#include "platform/core/VFile.h"
#include "testsupport/TestSupport.h"

namespace work_file_test {

using officina::test::FakeExtender;
using officina::test::MakeTempDir;
using officina::test::ReadFileBytes;
using officina::test::WriteFileBytes;

// Sixteen digits are the limit, so the last row is the largest value accepted.
TEST(DecimalText, WritesDigitsUpToSixteen) {
  struct Case {
    uint64_t value;
    const char* text;
  };
  const Case cases[] = {{0, "0"},
                        {7, "7"},
                        {10, "10"},
                        {4096, "4096"},
                        {4294967295ull, "4294967295"},
                        {9999999999999999ull, "9999999999999999"}};
  for (const Case& c : cases) {
    char text[kDecimalTextCapacity];
    ASSERT_EQ(ConvertDecimalToString(text, sizeof text, c.value), NO_ERROR) << c.text;
    EXPECT_STREQ(text, c.text);
  }
}

// The value has seventeen digits and is refused even though a full-size buffer is given. A refusal
// also empties the text, so that the old "x" can't be taken for a result.
TEST(DecimalText, RefusesWhatDoesNotFit) {
  char text[kDecimalTextCapacity] = "x";
  EXPECT_EQ(ConvertDecimalToString(text, sizeof text, 10000000000000000ull), generalErrInvalidParameter);
  EXPECT_STREQ(text, "");
  // Four bytes hold three digits and the terminator: 123 fits, while 1234 would need five.
  char small[4] = "x";
  EXPECT_EQ(ConvertDecimalToString(small, sizeof small, 1234), generalErrInvalidParameter);
  EXPECT_STREQ(small, "");
  EXPECT_EQ(ConvertDecimalToString(small, sizeof small, 123), NO_ERROR);
  EXPECT_STREQ(small, "123");
  EXPECT_EQ(ConvertDecimalToString(nullptr, 17, 1), generalErrInvalidParameter);
  EXPECT_EQ(ConvertDecimalToString(small, 0, 1), generalErrInvalidParameter);
}

struct SplitCase {
  const char* path;
  const char* directory;
  const char* name;       // with the extension given
  const char* extension;
  // With no extension buffer the name keeps its dot and extension, so "x.doc" stays whole instead
  // of becoming "x". It also keeps a trailing dot, as in "name.".
  const char* fullName;   // without the extension buffer
};

// The slash is found first and the dot is looked for only behind it. That is why "a.b/c" has no
// extension, "archive.tar.gz" gives up just "gz", and ".hidden" is all extension with an empty
// name.
TEST(SplitPath, SplitsAtTheLastSlashAndTheNamesLastDot) {
  const SplitCase cases[] = {
      {"/var/tmp/abc.brm", "/var/tmp/", "abc", "brm", "abc.brm"},
      {"notes", "", "notes", "", "notes"},
      {"/var/tmp/", "/var/tmp/", "", "", ""},
      {"/", "/", "", "", ""},
      {"", "", "", "", ""},
      {"a.b/c", "a.b/", "c", "", "c"},
      {"dir/archive.tar.gz", "dir/", "archive.tar", "gz", "archive.tar.gz"},
      {"dir/.hidden", "dir/", "", "hidden", ".hidden"},
      {"dir/name.", "dir/", "name", "", "name."},
      {"x.doc", "", "x", "doc", "x.doc"},
  };
  for (const SplitCase& c : cases) {
    char directory[64], name[64], extension[64];
    ASSERT_EQ(SplitPath(c.path, {directory, sizeof directory}, {name, sizeof name}, {extension, sizeof extension}),
              NO_ERROR)
        << c.path;
    EXPECT_STREQ(directory, c.directory) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
    EXPECT_STREQ(extension, c.extension) << c.path;
    // An empty braced argument leaves a part out. This is not an error, even when the path has a
    // directory that is then not returned.
    ASSERT_EQ(SplitPath(c.path, {}, {name, sizeof name}, {}), NO_ERROR) << c.path;
    EXPECT_STREQ(name, c.fullName) << c.path;
  }
}

TEST(SplitPath, EmptiesEveryPartAndRefusesSmallBuffers) {
  // The old contents show that each part is emptied even when the path is null and the call fails.
  char directory[4] = "old", name[4] = "old", extension[4] = "old";
  EXPECT_EQ(SplitPath(nullptr, {directory, 4}, {name, 4}, {extension, 4}), generalErrInvalidParameter);
  EXPECT_STREQ(directory, "");
  EXPECT_STREQ(name, "");
  EXPECT_STREQ(extension, "");
  // Each part is judged by itself. "/long/" needs seven bytes and comes back empty, yet "abc" and
  // "brm" fit exactly with their terminators and are still delivered next to the error.
  EXPECT_EQ(SplitPath("/long/abc.brm", {directory, 4}, {name, 4}, {extension, 4}), generalErrBufferTooSmall);
  EXPECT_STREQ(directory, "");
  EXPECT_STREQ(name, "abc");
  EXPECT_STREQ(extension, "brm");
  EXPECT_EQ(SplitPath("/a/abcd.b", {directory, 4}, {name, 4}, {extension, 4}), generalErrBufferTooSmall);
  EXPECT_STREQ(directory, "/a/");
  EXPECT_STREQ(name, "");
}

// Looks at a link itself, not its target, and gives 0 when nothing is there. The result includes
// the file type bits, so callers mask with 07777 to compare permissions.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

TEST(PrivateFile, CreatesNewFilesOwnerOnly) {
  const std::string dir = MakeTempDir();
  VFile file;
  ASSERT_EQ(file.Init((dir + "/work.tmp").c_str()), NO_ERROR);
  // With the mask cleared, mode 0600 can only come from CreatePrivateFile. The mask belongs to the
  // whole process, so it is put back before the assertion, which may leave the test early.
  const mode_t before = umask(0);
  const BrmResult result = CreatePrivateFile(&file);
  umask(before);
  ASSERT_EQ(result, NO_ERROR);
  EXPECT_EQ(ModeOf(dir + "/work.tmp") & 07777, 0600u);
  bool open = true;
  file.IsOpen(&open);
  EXPECT_FALSE(open);
}

// An existing file is accepted if it is a plain one, even while the VFile has it open. Its 100
// bytes go, 0644 becomes 0600, and the VFile ends up closed.
TEST(PrivateFile, EmptiesAnOwnFileAndTakesItsModeAway) {
  const std::string dir = MakeTempDir();
  const std::string path = dir + "/work.tmp";
  ASSERT_TRUE(WriteFileBytes(path, std::vector<uint8_t>(100, 'x')));
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  VFile file;
  ASSERT_EQ(file.Init(path.c_str()), NO_ERROR);
  ASSERT_EQ(file.Open(VFile::kReadWrite), NO_ERROR);
  ASSERT_EQ(CreatePrivateFile(&file), NO_ERROR);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadFileBytes(path, &bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(ModeOf(path) & 07777, 0600u);
  bool open = true;
  file.IsOpen(&open);
  EXPECT_FALSE(open);
}

// Emptying a file through a second name would destroy data kept elsewhere, so symbolic and hard
// links are both refused, as is a folder. The target must still hold its four bytes afterwards.
TEST(PrivateFile, RefusesLinksFoldersAndSharedFolders) {
  const std::string dir = MakeTempDir();
  const std::string target = dir + "/target";
  ASSERT_TRUE(WriteFileBytes(target, {'k', 'e', 'e', 'p'}));
  ASSERT_EQ(symlink(target.c_str(), (dir + "/link").c_str()), 0);
  ASSERT_EQ(link(target.c_str(), (dir + "/hard").c_str()), 0);
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
  for (const char* name : {"/link", "/hard", "/sub"}) {
    VFile file;
    ASSERT_EQ(file.Init((dir + name).c_str()), NO_ERROR);
    EXPECT_EQ(CreatePrivateFile(&file), vfileErrFileAccesDenied) << name;
  }
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadFileBytes(target, &bytes));
  EXPECT_EQ(bytes.size(), 4u);

  // Mode 0755 lets other users into the folder, which is enough to refuse the file inside it. The
  // mode of 0 below shows that nothing was created before the refusal.
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  VFile shared;
  ASSERT_EQ(shared.Init((dir + "/new").c_str()), NO_ERROR);
  EXPECT_EQ(CreatePrivateFile(&shared), vfileErrFileAccesDenied);
  EXPECT_EQ(ModeOf(dir + "/new"), 0u);
  ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
  EXPECT_TRUE(IsPrivateFolder(dir.c_str()));
  EXPECT_FALSE(IsPrivateFolder(target.c_str()));
  EXPECT_EQ(CreatePrivateFile(nullptr), generalErrInvalidParameter);
}

// A link with no target still counts as present, because the link itself is examined.
bool OnDisk(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// A failed read is not reported, so an empty result alone does not prove that the file exists.
std::vector<uint8_t> Bytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  ReadFileBytes(path, &bytes);
  return bytes;
}

// The name on disk is the prefix directly followed by the name. Creating over an existing file
// empties it, and a null prefix means none.
TEST(WorkingFile, CreateJoinsPrefixAndNameInThePrivateFolder) {
  FakeExtender extender;
  VFile file;
  ASSERT_EQ(CreateWorkingFile(&extender, &file, "doc.brm", "ofc_"), NO_ERROR);
  const std::string path = extender.folder + "/ofc_doc.brm";
  EXPECT_EQ(ModeOf(path) & 07777, 0600u);
  bool open = true;
  file.IsOpen(&open);
  EXPECT_FALSE(open);
  ASSERT_TRUE(WriteFileBytes(path, {1, 2, 3}));
  ASSERT_EQ(CreateWorkingFile(&extender, &file, "doc.brm", "ofc_"), NO_ERROR);
  EXPECT_TRUE(Bytes(path).empty());
  ASSERT_EQ(CreateWorkingFile(&extender, &file, "plain", nullptr), NO_ERROR);
  EXPECT_TRUE(OnDisk(extender.folder + "/plain"));
}

// The rules apply to the joined name, not to its halves: 60 characters and "pre" make 63 and pass,
// 61 make 64 and fail. Likewise "." behind the prefix "." forms ".." and is refused, while "..x"
// is an ordinary name.
TEST(WorkingFile, NamesMustBePlainAndShort) {
  FakeExtender extender;
  const std::string longest(63, 'n');
  struct Case {
    std::string name;
    const char* prefix;
    BrmResult result;
  };
  const Case cases[] = {
      {longest, "", NO_ERROR},
      {longest.substr(0, 60), "pre", NO_ERROR},
      {longest + "n", "", generalErrInvalidParameter},
      {longest.substr(0, 61), "pre", generalErrInvalidParameter},
      {"../escape", "", generalErrInvalidParameter},
      {"sub/file", "", generalErrInvalidParameter},
      {"name", "../", generalErrInvalidParameter},
      {"..", "", generalErrInvalidParameter},
      {".", "", generalErrInvalidParameter},
      {".", ".", generalErrInvalidParameter},
      {"", "", generalErrInvalidParameter},
      {"..x", "", NO_ERROR},
  };
  for (const Case& c : cases) {
    VFile file;
    EXPECT_EQ(CreateWorkingFile(&extender, &file, c.name.c_str(), c.prefix), c.result) << c.prefix << c.name;
    // Opening must judge names just as creating does. With the last argument true, it may also
    // make the file.
    EXPECT_EQ(OpenWorkingFile(&extender, &file, c.name.c_str(), c.prefix, true), c.result) << c.prefix << c.name;
    file.Close();
  }
  EXPECT_FALSE(OnDisk(extender.folder + "/../escape"));
  VFile file;
  EXPECT_EQ(CreateWorkingFile(&extender, &file, nullptr, ""), generalErrInvalidParameter);
  EXPECT_EQ(CreateWorkingFile(nullptr, &file, "a", ""), generalErrInvalidParameter);
  EXPECT_EQ(CreateWorkingFile(&extender, nullptr, "a", ""), generalErrInvalidParameter);
  EXPECT_EQ(OpenWorkingFile(&extender, nullptr, "a", "", false), generalErrInvalidParameter);
}

// Without leave to create, a missing file is no error: the call succeeds and the VFile stays
// closed. Callers therefore have to ask IsOpen before reading, and closing with discard still
// succeeds.
TEST(WorkingFile, OpenOfAMissingFileLeavesItClosed) {
  FakeExtender extender;
  VFile file;
  ASSERT_EQ(OpenWorkingFile(&extender, &file, "missing", "", false), NO_ERROR);
  bool open = true;
  file.IsOpen(&open);
  EXPECT_FALSE(open);
  char byte = 0;
  unsigned count = 0;
  EXPECT_EQ(file.Read(1, &byte, &count), generalErrFileNotOpen);
  EXPECT_FALSE(OnDisk(extender.folder + "/missing"));
  EXPECT_EQ(CloseWorkingFile(&extender, &file, true), NO_ERROR);

  ASSERT_EQ(OpenWorkingFile(&extender, &file, "made", "", true), NO_ERROR);
  file.IsOpen(&open);
  EXPECT_TRUE(open);
  EXPECT_EQ(file.Write(3, "abc", &count), NO_ERROR);
  EXPECT_EQ(CloseWorkingFile(&extender, &file, false), NO_ERROR);
  EXPECT_EQ(Bytes(extender.folder + "/made").size(), 3u);
  ASSERT_EQ(OpenWorkingFile(&extender, &file, "made", "", false), NO_ERROR);
  unsigned size = 0;
  file.GetFileSize(&size);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(CloseWorkingFile(&extender, &file, false), NO_ERROR);
}

// The extender decides what discarding means: with reuse the file stays on disk with no bytes,
// without it the file is deleted. Both must work whether or not the caller has already closed the
// VFile.
TEST(WorkingFile, DiscardEmptiesForReuseOrDeletes) {
  for (bool reuse : {true, false}) {
    for (bool leaveOpen : {true, false}) {
      SCOPED_TRACE(std::string(reuse ? "reuse" : "delete") + (leaveOpen ? " open" : " closed"));
      FakeExtender extender(reuse);
      VFile file;
      ASSERT_EQ(OpenWorkingFile(&extender, &file, "work", "", true), NO_ERROR);
      unsigned count = 0;
      ASSERT_EQ(file.Write(5, "hello", &count), NO_ERROR);
      if (!leaveOpen) ASSERT_EQ(file.Close(), NO_ERROR);
      ASSERT_EQ(CloseWorkingFile(&extender, &file, true), NO_ERROR);
      const std::string path = extender.folder + "/work";
      EXPECT_EQ(OnDisk(path), reuse);
      if (reuse) EXPECT_TRUE(Bytes(path).empty());
      bool open = true;
      file.IsOpen(&open);
      EXPECT_FALSE(open);
    }
  }
  // A VFile that has a path but was never created on disk can be closed either way without an
  // error.
  FakeExtender extender;
  VFile never;
  ASSERT_EQ(extender.InitWorkingFile(&never, "never"), NO_ERROR);
  EXPECT_EQ(CloseWorkingFile(&extender, &never, true), NO_ERROR);
  EXPECT_EQ(CloseWorkingFile(&extender, &never, false), NO_ERROR);
  EXPECT_EQ(CloseWorkingFile(&extender, nullptr, false), generalErrInvalidParameter);
}

// The file position becomes the new length: at 10 of 100 bytes, 90 are dropped; at 100 nothing
// changes; at 0 the file is empty. The size is checked through the open VFile and again on disk
// after closing.
TEST(WorkingFile, TruncateCutsAtThePosition) {
  FakeExtender extender;
  struct Case {
    unsigned position;
    unsigned size;
  };
  for (const Case& c : {Case{10, 10}, Case{100, 100}, Case{0, 0}}) {
    VFile file;
    ASSERT_EQ(OpenWorkingFile(&extender, &file, "cut", "", true), NO_ERROR);
    ASSERT_EQ(file.FillN(100, 'z'), NO_ERROR);
    ASSERT_EQ(file.Seek(c.position), NO_ERROR);
    ASSERT_EQ(TruncateFile(&file), NO_ERROR);
    unsigned size = 0;
    file.GetFileSize(&size);
    EXPECT_EQ(size, c.size);
    ASSERT_EQ(CloseWorkingFile(&extender, &file, false), NO_ERROR);
    EXPECT_EQ(Bytes(extender.folder + "/cut").size(), c.size);
  }
  // Null counts as nothing to do here, unlike in the create, open and close calls, which refuse
  // it.
  EXPECT_EQ(TruncateFile(nullptr), NO_ERROR);
}

}  // namespace work_file_test
