/*
 * Runs the Linux platform extender against real files and folders. All tests but the one for the
 * default base start from a scratch extender whose base is a fresh temporary folder, so they
 * neither meet each other's files nor touch the user's. The working folder below that base does
 * not exist at first: InitWorkingFile makes it, so a test that writes working files calls that
 * first, unless it puts something else in the folder's place on purpose. The tests then go on to
 * renaming, cleaning by age, free space, error classes and streams.
 */
#include "lettrino-engine/host/DLinuxPlatformExtender.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "lettrino-engine/host/DAppState.h"
#include "lettrino-engine/host/DLinuxResourceManager.h"
#include "package/workfile/WorkingFolder.h"
#include "package/zip/VZlibStream.h"
#include "platform/core/VFile.h"
#include "platform/core/VFileStream.h"
#include "testsupport/TestSupport.h"

namespace {

using lettrino::DLinuxPlatformExtender;
using officina::test::MakeTempDir;
using officina::test::U16;
using officina::test::Wide;

constexpr time_t kDay = 24 * 60 * 60;

// An extender whose base is a fresh scratch folder inside the build tree.
struct ScratchExtender {
  // Uses EXPECT because the ASSERT macros return from the enclosing function and do not compile in
  // a constructor. A failed set-up is therefore reported, but the test still runs on.
  ScratchExtender() : base(MakeTempDir()) {
    EXPECT_EQ(NO_ERROR, extender.Init(&resources));
    EXPECT_EQ(NO_ERROR, extender.SetBaseWorkingDirectory(U16(Wide(base))));
  }
  std::string Working() const { return base + "/Lettrino"; }

  std::string base;
  // Declared before the extender, which is only lent this manager: members are destroyed in
  // reverse order, so the manager is still there when the extender goes.
  lettrino::DLinuxResourceManager resources;
  DLinuxPlatformExtender extender;
};

// Asks for the length first, then fills a string of exactly that size. The length does not count a
// terminating zero, or the comparisons with plain paths would fail.
std::string PathOf(const VFile& file) {
  unsigned length = 0;
  EXPECT_EQ(NO_ERROR, file.GetFileInfo(nullptr, nullptr, &length, nullptr));
  std::string path(length, '\0');
  EXPECT_EQ(NO_ERROR, file.GetFileInfo(&path[0], nullptr));
  return path;
}

// Uses lstat, so a link would show its own mode and not its target's. The mask drops the file type
// and keeps the permission bits with set-id and sticky.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(0, ::lstat(path.c_str(), &st)) << path;
  return st.st_mode & 07777;
}

// Moves the access and modification times back by the given number of seconds. The ASSERT leaves
// only this helper, so a failure is recorded but the calling test continues.
void SetAge(const std::string& path, time_t seconds) {
  const struct timespec times[2] = {{std::time(nullptr) - seconds, 0}, {std::time(nullptr) - seconds, 0}};
  ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW)) << path;
}

TEST(PlatformExtender, ServicesAfterInit) {
  ScratchExtender s;
  DLinuxPlatformExtender& e = s.extender;
  EXPECT_NE(nullptr, e.GetListenerManager());
  ASSERT_NE(nullptr, e.GetAppState());
  EXPECT_EQ(lettrino::DAppState::kEditModeStarting, e.GetAppState()->GetAppEditMode());
  // The very object given to Init comes back, not a copy.
  EXPECT_EQ(&s.resources, e.GetResourceManager());
  EXPECT_NE(nullptr, e.GetTimerManager());
  // The extender is its own free space checker; the cast makes both sides the same interface
  // pointer before they are compared.
  EXPECT_EQ(static_cast<IFreeSpaceChecker*>(&e), e.GetFreeSpaceChecker());
  EXPECT_FALSE(e.DoReuseWorkingFiles());
  EXPECT_EQ(kLineEndingCrLf, e.GetDefaultLineEnding());
  EXPECT_EQ(VString::kEncodingUTF8, e.GetDefaultNarrowEncodingTypeForTextFile());
  EXPECT_STREQ("Lettrino", DLinuxPlatformExtender::GetAppWorkingDir());
  // Whatever format is set, the getter goes on answering plain text.
  for (ltn_file_format_type format : {LTN_FORMAT_TEXT_UTF16_BE, LTN_FORMAT_OOXML, LTN_FORMAT_TEXT_UTF8_BOM}) {
    e.SetDefaultTextFormat(format);
    EXPECT_EQ(LTN_FORMAT_TEXT, e.GetDefaultTextFormat());
  }
  e.ProfileStart();
  e.ProfileTraceBegin("x");
  e.ProfileTraceEnd("x");
  e.ProfileStop();
  // Starts as true so that an update which cleared it would be noticed.
  bool cancel = true;
  e.PasteProgressStart(true);
  e.PasteProgressDialogUpdate(50, &cancel);
  e.PasteProgressEnd();
  EXPECT_TRUE(cancel) << "the cancel flag is not written";
}

TEST(PlatformExtender, DefaultBaseFollowsTheEnvironment) {
  lettrino::DLinuxResourceManager resources;
  // Set before the extender is built and initialised, so the new base is visible at whichever of
  // the two steps reads it.
  setenv("OFFICINA_WORK_DIR", "/tmp/officina-elsewhere", 1);
  DLinuxPlatformExtender moved;
  ASSERT_EQ(NO_ERROR, moved.Init(&resources));
  EXPECT_STREQ("/tmp/officina-elsewhere", moved.GetBaseWorkingDirectory());
  // Removed again so that neither the second extender nor later tests in this process see it.
  unsetenv("OFFICINA_WORK_DIR");
  DLinuxPlatformExtender standard;
  ASSERT_EQ(NO_ERROR, standard.Init(&resources));
  EXPECT_STREQ("/var/tmp", standard.GetBaseWorkingDirectory());
}

// The base is joined to the folder name with one slash and is not tidied: a trailing slash gives
// two in a row, and an empty base gives a path at the root. Bytes outside ASCII must survive the
// way through UTF-16 and back unchanged.
TEST(PlatformExtender, BaseWorkingDirectoryIsTakenAsGiven) {
  ScratchExtender s;
  struct BaseCase {
    const char* given;
    const char* expected;  // of GetWorkingDirPath("Lettrino")
  };
  const BaseCase cases[] = {
      {"/var/tmp", "/var/tmp/Lettrino"},
      {"/var/tmp/", "/var/tmp//Lettrino"},  // the separator is always added
      {"", "/Lettrino"},
      {"/home/\xc3\xa9l\xc3\xa8ve", "/home/\xc3\xa9l\xc3\xa8ve/Lettrino"},
  };
  for (const BaseCase& c : cases) {
    SCOPED_TRACE(c.given);
    ASSERT_EQ(NO_ERROR, s.extender.SetBaseWorkingDirectory(U16(Wide(c.given))));
    char* path = nullptr;
    ASSERT_EQ(NO_ERROR, s.extender.GetWorkingDirPath("Lettrino", &path));
    EXPECT_STREQ(c.expected, path);
    // The path is handed over as a C allocation, so the caller releases it with free and not with
    // delete.
    std::free(path);
  }
  // Null is accepted and means an empty base; it is not an error.
  ASSERT_EQ(NO_ERROR, s.extender.SetBaseWorkingDirectory(nullptr));
  EXPECT_STREQ("", s.extender.GetBaseWorkingDirectory());
}

// Naming a working file is what brings the folder into being. The call creates it with access for
// the owner alone and stores the full path in the file object.
TEST(PlatformExtender, InitWorkingFileMakesAPrivateFolder) {
  ScratchExtender s;
  VFile file;
  ASSERT_EQ(NO_ERROR, s.extender.InitWorkingFile(&file, "123WdDoc.brm"));
  EXPECT_EQ(s.Working() + "/123WdDoc.brm", PathOf(file));
  EXPECT_EQ(0700u, ModeOf(s.Working()));
  bool exists = true;
  ASSERT_EQ(NO_ERROR, file.Exists(&exists));
  EXPECT_FALSE(exists) << "the file itself is neither opened nor created";
  // A second file finds the folder there.
  VFile second;
  EXPECT_EQ(NO_ERROR, s.extender.InitWorkingFile(&second, "123Table.brm"));
}

// An existing entry is accepted only if it is a real directory without access for group or others.
// Anything else gives the invalid path error; the call does not repair it.
TEST(PlatformExtender, InitWorkingFileRefusesUnsafeFolders) {
  struct UnsafeCase {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*prepare)(const std::string& working);
  };
  const UnsafeCase cases[] = {
      {"a link to a private folder",
       [](const std::string& w) {
         // The target is itself a private directory, so the link is the only thing left that can
         // cause the refusal.
         ASSERT_EQ(0, ::mkdir((w + ".target").c_str(), 0700));
         ASSERT_EQ(0, ::symlink((w + ".target").c_str(), w.c_str()));
       }},
      {"a file", [](const std::string& w) { ASSERT_TRUE(officina::test::WriteFileBytes(w, {1})); }},
      {"open to the group",
       [](const std::string& w) {
         // The mode given to mkdir is cut by the process's umask, so the exact bits are set with
         // chmod afterwards.
         ASSERT_EQ(0, ::mkdir(w.c_str(), 0700));
         ASSERT_EQ(0, ::chmod(w.c_str(), 0770));
       }},
      {"open to others",
       [](const std::string& w) {
         ASSERT_EQ(0, ::mkdir(w.c_str(), 0700));
         ASSERT_EQ(0, ::chmod(w.c_str(), 0755));
       }},
  };
  for (const UnsafeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own base, because the one before leaves an unusable entry in the working
    // folder's place.
    ScratchExtender s;
    c.prepare(s.Working());
    VFile file;
    EXPECT_EQ(wpPlatformExtenderErrInvalidWorkingPath, s.extender.InitWorkingFile(&file, "1WdDoc.brm"));
  }
}

TEST(PlatformExtender, InitWorkingFileArguments) {
  ScratchExtender s;
  VFile file;
  EXPECT_EQ(wpPlatformExtenderErrInvalidParam, s.extender.InitWorkingFile(nullptr, "x.brm"));
  EXPECT_EQ(wpPlatformExtenderErrInvalidParam, s.extender.InitWorkingFile(&file, nullptr));
  // The three-argument form reports its null argument with a code of another family than the
  // two-argument form above.
  EXPECT_EQ(linuxUtilsErrInvalidParam, s.extender.InitWorkingFile(&file, nullptr, "x.brm"));
  // A base whose parents are missing: they are made too, privately.
  const std::string deep = s.base + "/a/b";
  ASSERT_EQ(NO_ERROR, s.extender.SetBaseWorkingDirectory(U16(Wide(deep))));
  EXPECT_EQ(NO_ERROR, s.extender.InitWorkingFile(&file, "x.brm"));
  EXPECT_EQ(0700u, ModeOf(s.base + "/a"));
  // A base below a file cannot be made.
  ASSERT_TRUE(officina::test::WriteFileBytes(s.base + "/plain", {1}));
  // Setting a base that can never exist succeeds; the failure shows only when a working file is
  // asked for.
  ASSERT_EQ(NO_ERROR, s.extender.SetBaseWorkingDirectory(U16(Wide(s.base + "/plain/sub"))));
  EXPECT_EQ(linuxUtilsErrDirCreateError, s.extender.InitWorkingFile(&file, "x.brm"));
}

// In use means existing with at least one byte: a missing file and an empty one both answer false,
// and both calls still succeed.
TEST(PlatformExtender, WorkingFileInUse) {
  ScratchExtender s;
  struct UseCase {
    const char* name;
    int bytes;  // -1: no file
    bool inUse;
  };
  const UseCase cases[] = {{"1None.brm", -1, false}, {"1Empty.brm", 0, false}, {"1One.brm", 1, true}};
  for (const UseCase& c : cases) {
    SCOPED_TRACE(c.name);
    VFile file;
    ASSERT_EQ(NO_ERROR, s.extender.InitWorkingFile(&file, c.name));
    if (c.bytes >= 0) {
      ASSERT_TRUE(officina::test::WriteFileBytes(PathOf(file), std::vector<uint8_t>(c.bytes, 7)));
    }
    // Starts as the opposite of the expected answer, so a call that wrote nothing would fail the
    // check.
    bool inUse = !c.inUse;
    EXPECT_EQ(NO_ERROR, s.extender.WorkingFileInUse(&file, &inUse));
    EXPECT_EQ(c.inUse, inUse);
  }
  VFile file;
  bool inUse = false;
  EXPECT_EQ(generalErrInvalidParameter, s.extender.WorkingFileInUse(nullptr, &inUse));
  EXPECT_EQ(generalErrInvalidParameter, s.extender.WorkingFileInUse(&file, nullptr));
}

// Both arguments are bare names that are resolved inside the working folder, and the content moves
// with the file. A missing or null source gives 0xFFFFFFFF, while a null new name has an error
// code of its own.
TEST(PlatformExtender, RenameWorkingFile) {
  ScratchExtender s;
  VFile file;
  ASSERT_EQ(NO_ERROR, s.extender.InitWorkingFile(&file, "1Old.brm"));
  ASSERT_TRUE(officina::test::WriteFileBytes(PathOf(file), {1, 2}));
  EXPECT_EQ(NO_ERROR, s.extender.RenameWorkingFile("1Old.brm", "1New.brm"));
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(officina::test::ReadFileBytes(s.Working() + "/1New.brm", &bytes));
  EXPECT_EQ((std::vector<uint8_t>{1, 2}), bytes);
  EXPECT_EQ(0xFFFFFFFFu, s.extender.RenameWorkingFile("1Old.brm", "1Other.brm")) << "the source is gone";
  EXPECT_EQ(0xFFFFFFFFu, s.extender.RenameWorkingFile(nullptr, "1Other.brm"));
  EXPECT_EQ(wpPlatformExtenderErrInvalidParam, s.extender.RenameWorkingFile("1New.brm", nullptr));
}

// A file goes only if it is old enough and its name ends in .brm or .doc. The limit lies between
// 14 days less a minute, which is kept, and 15 days, which is removed.
TEST(PlatformExtender, CleanWorkingDirectoryRemovesOnlyStaleWorkingFiles) {
  ScratchExtender s;
  VFile file;
  // Called for its side effect: it creates the folder into which the cases are written. The probe
  // file itself never exists.
  ASSERT_EQ(NO_ERROR, s.extender.InitWorkingFile(&file, "probe.txt"));
  struct AgeCase {
    const char* name;
    time_t age;
    bool kept;
  };
  // The minute taken off 14 days leaves room for the time that passes between setting the age and
  // cleaning. The other kept rows show that the ending is compared with its case, must stand last
  // in the name and needs its dot.
  const AgeCase cases[] = {
      {"old.brm", 15 * kDay, false},   {"recent.brm", 13 * kDay, true}, {"nearly.brm", 14 * kDay - 60, true},
      {"old.doc", 15 * kDay, false},   {"old.BRM", 40 * kDay, true},    {"old.txt", 40 * kDay, true},
      {"old.brm.bak", 40 * kDay, true}, {"brm", 40 * kDay, true},
  };
  for (const AgeCase& c : cases) {
    const std::string path = s.Working() + "/" + c.name;
    ASSERT_TRUE(officina::test::WriteFileBytes(path, {1}));
    // The age has to be set after the write, since writing brings the modification time back to
    // now.
    SetAge(path, c.age);
  }
  char cwd[4096];
  ASSERT_NE(nullptr, ::getcwd(cwd, sizeof cwd));
  s.extender.CleanWorkingDirectory();
  char after[4096];
  ASSERT_NE(nullptr, ::getcwd(after, sizeof after));
  EXPECT_STREQ(cwd, after) << "the process's folder is never changed";
  for (const AgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.kept, ::FileExists((s.Working() + "/" + c.name).c_str()));
  }
}

TEST(PlatformExtender, CleanWorkingDirectoryLeavesALinkedFolderAlone) {
  ScratchExtender s;
  const std::string elsewhere = s.base + "/elsewhere";
  ASSERT_EQ(0, ::mkdir(elsewhere.c_str(), 0700));
  ASSERT_TRUE(officina::test::WriteFileBytes(elsewhere + "/old.brm", {1}));
  // By age and ending this file is due for removal, so it survives only if the cleaner does not
  // follow the link.
  SetAge(elsewhere + "/old.brm", 30 * kDay);
  ASSERT_EQ(0, ::symlink(elsewhere.c_str(), s.Working().c_str()));
  s.extender.CleanWorkingDirectory();
  EXPECT_TRUE(::FileExists((elsewhere + "/old.brm").c_str()));
  // No working folder at all: nothing happens.
  ScratchExtender empty;
  empty.extender.CleanWorkingDirectory();
  // Cleaning does not create the missing folder either.
  EXPECT_FALSE(::FileExists(empty.Working().c_str()));
}

// Free space is a fixed figure of 99999999, and a request for exactly that amount still fits; one
// more does not.
TEST(PlatformExtender, SpaceAndErrorClasses) {
  ScratchExtender s;
  bool enough = false;
  EXPECT_EQ(NO_ERROR, s.extender.IsEnoughSpace(99999999, &enough));
  EXPECT_TRUE(enough);
  // The flag is still true from the call before, so the refusal has to be written actively.
  EXPECT_EQ(NO_ERROR, s.extender.IsEnoughSpace(100000000, &enough));
  EXPECT_FALSE(enough);
  EXPECT_EQ(generalErrInvalidParameter, s.extender.IsEnoughSpace(1, nullptr));
  uint32_t free = 0;
  VFile file;
  EXPECT_EQ(NO_ERROR, s.extender.GetFreeDiskSpace(&file, &free));
  EXPECT_EQ(99999999u, free);

  struct ClassCase {
    BrmResult code;
    bool heap;
    bool disk;
  };
  // No row belongs to both classes, and 0, the success value, belongs to neither. Close codes can
  // differ: 0x07370107 counts as disk while 0x07370109 is in no class, so a range test in place of
  // exact codes would break rows here.
  const ClassCase cases[] = {
      {0x07370001, true, false},  {0x07370102, true, false},  {0x07370208, true, false},
      {0x073703FD, true, false},  {0x07370601, true, false},  {0x07370901, true, false},
      {0x07370A01, true, false},  {0x07371301, true, false},  {0x07371401, true, false},
      {0x07371501, true, false},  {0x07371901, true, false},  {0x07371A01, true, false},
      {0x07370324, false, true},  {0x07370107, false, true},  {0x07370109, false, false},
      {0, false, false},          {0x07370003, false, false}, {0x07372504, false, false},
      {0x07370327, false, false},
  };
  for (const ClassCase& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.heap, s.extender.IsHeapOverflowError(c.code));
    EXPECT_EQ(c.disk, s.extender.IsDiskOverflowError(c.code));
  }
}

// Both factories pass ownership to the caller, who deletes the stream, and both refuse a null
// result pointer.
TEST(PlatformExtender, Streams) {
  ScratchExtender s;
  VFileStream* stream = nullptr;
  ASSERT_EQ(NO_ERROR, s.extender.CreateVFileStream(&stream));
  EXPECT_NE(nullptr, stream);
  delete stream;
  EXPECT_EQ(wpPlatformExtenderErrInvalidParam, s.extender.CreateVFileStream(nullptr));
  VZlibStream* inflating = nullptr;
  ASSERT_EQ(NO_ERROR, s.extender.CreateVZLibStream(&inflating));
  EXPECT_NE(nullptr, inflating);
  delete inflating;
  EXPECT_EQ(wpPlatformExtenderErrInvalidParam, s.extender.CreateVZLibStream(nullptr));
}

}  // namespace
