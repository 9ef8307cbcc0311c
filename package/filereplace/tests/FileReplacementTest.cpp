/*
 * Checks that replacing a document either puts the whole new contents in place or leaves the old
 * ones untouched, with no working file left beside it. The tests share one helper that drives a
 * replacement from Begin through the write to Commit, then judge the outcome from what is on disk.
 * Failures come from an injected step, an abandoned object and a real file size limit.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "package/filereplace/FileReplace.h"
#include "platform/core/VFile.h"
#include "testsupport/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;
using officina::test::MakeTempDir;
using officina::test::ReadFileBytes;
using officina::test::WriteFileBytes;

const Bytes kOld = {'o', 'l', 'd', ' ', 'd', 'o', 'c'};

Bytes Big(size_t size) {
  Bytes b(size);
  // The pattern repeats only after 256 bytes (7, 38, 69, ...), so lost or shifted bytes show up in
  // a comparison.
  for (size_t k = 0; k < size; ++k) b[k] = static_cast<uint8_t>(k * 31 + 7);
  return b;
}

mode_t FileMode(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky.
  return st.st_mode & 07777;
}

// Every name in the folder, hidden ones included.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  return names;
}

Bytes Contents(const std::string& path) {
  Bytes bytes;
  ReadFileBytes(path, &bytes);
  return bytes;
}

BrmResult Replace(const std::string& target, const Bytes& data) {
  DFileReplacement replacement;
  BrmResult rc = replacement.Begin(target.c_str());
  // An early return destroys the replacement without a Commit, the same path an abandoned one
  // takes.
  if (rc != NO_ERROR) return rc;
  unsigned written = 0;
  rc = replacement.GetFile()->Write(static_cast<unsigned>(data.size()), data.data(), &written);
  return rc != NO_ERROR ? rc : replacement.Commit();
}

TEST(FileReplacement, ContentsReplacedAndModesKeptUnderAnyUmask) {
  struct Case {
    mode_t mode;    // the document's mode; 0 for a document that does not exist yet
    mode_t umask;
    mode_t expected;
  };
  // An existing document keeps its mode whatever the umask: 0644 stays 0644 under 077. A new one
  // gets 0666 less the umask: 0644 under 022, 0600 under 077.
  const Case cases[] = {
      {0600, 0, 0600}, {0644, 077, 0644}, {0644, 0, 0644}, {0640, 022, 0640}, {0, 022, 0644}, {0, 077, 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.mode << " " << c.umask);
    const std::string folder = MakeTempDir();
    const std::string target = folder + "/report.doc";
    if (c.mode != 0) {
      ASSERT_TRUE(WriteFileBytes(target, kOld));
      ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
    }
    const mode_t old = umask(c.umask);
    BrmResult rc = Replace(target, Big(70000));
    // The umask belongs to the whole process, so it is put back before an assertion can leave the
    // test.
    umask(old);
    ASSERT_EQ(rc, NO_ERROR);
    EXPECT_EQ(Contents(target), Big(70000));
    EXPECT_EQ(FileMode(target), c.expected);
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"report.doc"});
  }
}

TEST(FileReplacement, AFailingRenameOrAnAbandonedReplacementLeavesTheDocument) {
  const std::string folder = MakeTempDir();
  const std::string target = folder + "/report.doc";
  ASSERT_TRUE(WriteFileBytes(target, kOld));
  for (file_replace_step step : {kReplaceStepCreate, kReplaceStepWrite, kReplaceStepFlush, kReplaceStepMode,
                                 kReplaceStepRename}) {
    SCOPED_TRACE(step);
    file_replace_fail_at(step, vfileErrOutOfStorageSpace);
    EXPECT_EQ(Replace(target, Big(1000)), vfileErrOutOfStorageSpace);
    // Disarms the injected failure so that it cannot reach the later steps or the code after the
    // loop.
    file_replace_fail_at(kReplaceStepNone, NO_ERROR);
    EXPECT_EQ(Contents(target), kOld);
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"report.doc"});
  }
  {
    DFileReplacement abandoned;
    ASSERT_EQ(abandoned.Begin(target.c_str()), NO_ERROR);
    ASSERT_EQ(abandoned.GetFile()->Write(3, "new", nullptr), NO_ERROR);
    // While the replacement is open, the folder holds the document and one working file; leaving
    // the scope must remove the latter.
    EXPECT_EQ(FilesIn(folder).size(), 2u);
  }
  EXPECT_EQ(Contents(target), kOld);
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"report.doc"});
  DFileReplacement never;
  EXPECT_EQ(never.Commit(), generalErrNotInitialized);
  // A folder cannot be the target of a replacement.
  EXPECT_EQ(never.Begin(folder.c_str()), vfileErrFileAccesDenied);
}

TEST(FileReplacement, AWriteStoppedByTheFileSizeLimitLeavesTheDocumentByteForByte) {
  const std::string folder = MakeTempDir();
  const std::string target = folder + "/report.doc";
  ASSERT_TRUE(WriteFileBytes(target, kOld));
  // The limit is set in a child process because a lowered hard limit could not be raised again for
  // the other tests.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default SIGXFSZ kills the process; ignored, it lets the write past 4096 bytes fail with
    // an error that Replace can return.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    BrmResult rc = Replace(target, Big(100000));
    // _exit leaves without running the test framework's exit handlers in the child; status 3 tells
    // the parent that Replace reported a failure.
    _exit(rc == NO_ERROR ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(Contents(target), kOld);
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"report.doc"});
}

TEST(FileReplacement, ALinkedDocumentIsReplacedWhereTheLinkPoints) {
  const std::string folder = MakeTempDir();
  const std::string real = folder + "/real.doc";
  const std::string link = folder + "/link.doc";
  ASSERT_TRUE(WriteFileBytes(real, kOld));
  // The link's target is relative, so it resolves against the link's own folder, not the current
  // directory.
  ASSERT_EQ(symlink("real.doc", link.c_str()), 0);
  ASSERT_EQ(Replace(link, Big(10)), NO_ERROR);
  EXPECT_EQ(Contents(real), Big(10));
  struct stat st {};
  // lstat looks at the link itself; stat would follow it and hide a link overwritten by a plain
  // file.
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

}  // namespace
