/*
 * Checks the extender against the real file system, with each test that needs files working under
 * its own temporary base folder. The Scratch fixture builds an extender with a class factory and
 * points it at that base; the working folder itself appears only when a test first binds a working
 * file. From there the tests cover the services, the result codes, the stream factories, the
 * refusal of folders that are not private, renaming and the removal of old files. Extenders made
 * without the fixture show what happens when no factory is given.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "lanternarium-engine/host/DAppState.h"
#include "lanternarium-engine/host/DOrlaPlatformExtender.h"
#include "lanternarium-engine/host/DOrlaResourceManager.h"
#include "package/workfile/WorkingFile.h"
#include "package/workfile/WorkingFolder.h"
#include "platform/core/DeviceFolders.h"
#include "platform/core/IBrmClassFactory.h"
#include "platform/core/VFile.h"
#include "platform/core/VFileStream.h"
#include "platform/core/ole/IBrmOleStreamStream.h"
#include "package/zip/VZlibStream.h"
#include "testsupport/TestSupport.h"

namespace {

using lanternarium::DOrlaPlatformExtender;

constexpr time_t kDay = 24 * 60 * 60;

// Widens byte by byte, which gives correct UTF-16 for ASCII paths only.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }
// The pointer is valid only as long as the string. A temporary passed inside a call lives until
// that call has returned, which is enough here.
const uint16_t* U16(const std::u16string& text) { return reinterpret_cast<const uint16_t*>(text.c_str()); }

// Uses lstat, so a link reports its own mode and not its target's. A missing path gives 0, which
// no expected mode equals.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Sets both times back by the age in seconds. Links are not followed, so a link can be aged
// separately from its target.
void SetAge(const std::string& path, time_t age) {
  const time_t when = std::time(nullptr) - age;
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW));
}

std::string PathOf(const VFile& file) {
  char path[4096] = {};
  EXPECT_EQ(NO_ERROR, file.GetFileInfo(path, nullptr));
  return path;
}

// An extender whose base is a scratch folder of the build tree.
struct Scratch {
  // Uses EXPECT because the ASSERT macros return from the function and cannot be used in a
  // constructor.
  Scratch() : base(officina::test::MakeTempDir()) {
    factory = BrmLinuxClassFactory();
    extender = new DOrlaPlatformExtender();
    EXPECT_EQ(NO_ERROR, extender->Init(factory, nullptr));
    EXPECT_EQ(NO_ERROR, extender->SetBaseWorkingDirectory(U16(Wide(base))));
  }
  ~Scratch() {
    // The extender's only reference goes first, which destroys it and returns its reference on the
    // factory; the fixture's own reference follows.
    extender->Release();
    if (factory != nullptr) factory->Release();
  }
  std::string Working() const { return base + "/Lanternarium"; }
  std::string base;
  ILinuxClassFactory* factory = nullptr;
  DOrlaPlatformExtender* extender = nullptr;
};

// Allocated with new because the destructor is private; the releases at the end of the test
// destroy it.
TEST(LntrPlatformExtender, InitSetsUpTheServices) {
  auto* extender = new DOrlaPlatformExtender();
  ASSERT_EQ(NO_ERROR, extender->Init(nullptr, nullptr));
  EXPECT_STREQ(BrmWorkFolder(), extender->GetBaseWorkingDirectory());
  EXPECT_STREQ("Lanternarium", DOrlaPlatformExtender::GetAppWorkingDir());
  EXPECT_NE(nullptr, extender->GetListenerManager());
  EXPECT_NE(nullptr, extender->GetTimerManager());
  EXPECT_NE(nullptr, extender->GetResourceManager());
  ASSERT_NE(nullptr, extender->GetAppState());
  EXPECT_EQ(lanternarium::DAppState::kEditModeCaretOnly, extender->GetAppState()->GetAppEditMode());
  EXPECT_FALSE(extender->GetAppState()->flag);
  EXPECT_EQ(nullptr, extender->GetScrollbarManager());
  EXPECT_EQ(nullptr, extender->GetClassFactory());
  EXPECT_EQ(static_cast<IFreeSpaceChecker*>(extender), extender->GetFreeSpaceChecker());
  EXPECT_FALSE(extender->DoReuseWorkingFiles());
  // The count starts at 1, so it goes to 2, back to 1 and then to 0, where the extender is gone.
  // Nothing may touch it after that line.
  EXPECT_EQ(2, extender->AddRef());
  EXPECT_EQ(1, extender->Release());
  EXPECT_EQ(0, extender->Release());
}

TEST(LntrPlatformExtender, OverflowCodesAndFreeSpace) {
  Scratch s;
  for (BrmResult code : {0x07370001u, 0x07370102u, 0x07370208u, 0x073703FDu, 0x07370601u, 0x07370901u, 0x07370A01u,
                         0x07371301u, 0x07371401u, 0x07371501u, 0x07371901u, 0x07371A01u}) {
    EXPECT_TRUE(s.extender->IsHeapOverflowError(code)) << std::hex << code;
  }
  for (BrmResult code : {0u, 0x07370002u, 0x07370107u, 0x07372801u}) EXPECT_FALSE(s.extender->IsHeapOverflowError(code));
  EXPECT_TRUE(s.extender->IsDiskOverflowError(0x07370107));
  EXPECT_TRUE(s.extender->IsDiskOverflowError(0x07370324));
  EXPECT_FALSE(s.extender->IsDiskOverflowError(0x07370109)) << "the free space always reads 99999999";
  EXPECT_FALSE(s.extender->IsDiskOverflowError(0x07370001));
  uint32_t bytes = 0;
  EXPECT_EQ(NO_ERROR, s.extender->GetFreeDiskSpace(nullptr, &bytes));
  EXPECT_EQ(99999999u, bytes);
  // Starts as true, so the false expected below must have been written by the call.
  bool enough = true;
  EXPECT_EQ(NO_ERROR, s.extender->IsEnoughSpace(100000000, &enough));
  EXPECT_FALSE(enough);
  // One byte less than the refused request above it by the limit: exactly the reported free space
  // still counts as enough.
  EXPECT_EQ(NO_ERROR, s.extender->GetFreeSpaceChecker()->IsEnoughSpace(99999999, &enough));
  EXPECT_TRUE(enough);
  EXPECT_EQ(generalErrInvalidParameter, s.extender->IsEnoughSpace(1, nullptr));
}

TEST(LntrPlatformExtender, StreamFactories) {
  Scratch s;
  EXPECT_EQ(wpPlatformExtenderErrInvalidParam, s.extender->CreateVFileStream(nullptr));
  EXPECT_EQ(wpPlatformExtenderErrInvalidParam, s.extender->CreateVZLibStream(nullptr));
  EXPECT_EQ(ssPlatformExtenderErrInvalidParam, s.extender->CreateOleStreamStream(nullptr));
  VFileStream* file = nullptr;
  ASSERT_EQ(NO_ERROR, s.extender->CreateVFileStream(&file));
  delete file;
  VZlibStream* zlib = nullptr;
  ASSERT_EQ(NO_ERROR, s.extender->CreateVZLibStream(&zlib));
  delete zlib;
  IBrmOleStreamStream* ole = nullptr;
  ASSERT_EQ(NO_ERROR, s.extender->CreateOleStreamStream(&ole));
  ASSERT_NE(nullptr, ole);
  ole->ReleaseStream();
  // Without a factory the extender works for everything except the compound-file stream, which has
  // nothing to make it.
  auto* bare = new DOrlaPlatformExtender();
  ASSERT_EQ(NO_ERROR, bare->Init(nullptr, nullptr));
  EXPECT_EQ(ssPlatformExtenderErrMemoryError, bare->CreateOleStreamStream(&ole)) << "no class factory";
  bare->Release();
}

TEST(LntrPlatformExtender, WorkingFilesLiveInAPrivateFolder) {
  Scratch s;
  VFile file;
  // Null arguments come back with the wpPlatformExtender code, not the linuxUtils code the inner
  // helper returns.
  EXPECT_EQ(wpPlatformExtenderErrInvalidParam, s.extender->InitWorkingFile(nullptr, "x.brm"));
  EXPECT_EQ(wpPlatformExtenderErrInvalidParam, s.extender->InitWorkingFile(&file, nullptr));
  // Missing parents are made too, privately.
  ASSERT_EQ(NO_ERROR, s.extender->SetBaseWorkingDirectory(U16(Wide(s.base + "/a/b"))));
  // Neither "a" nor "b" exists yet, so this one call has to create three folders, and the modes of
  // the outermost and innermost are checked below.
  ASSERT_EQ(NO_ERROR, s.extender->InitWorkingFile(&file, "1Doc.brm"));
  EXPECT_EQ(s.base + "/a/b/Lanternarium/1Doc.brm", PathOf(file));
  EXPECT_EQ(0700u, ModeOf(s.base + "/a/b/Lanternarium"));
  EXPECT_EQ(0700u, ModeOf(s.base + "/a"));
  // Starts as true so that the false below proves the call wrote it.
  bool exists = true;
  EXPECT_EQ(NO_ERROR, file.Exists(&exists));
  EXPECT_FALSE(exists) << "the file itself is not made";
  // A working file made through the package helpers is the user's alone.
  VFile made;
  // The last argument is put before the name, which makes the file "1State.brm".
  ASSERT_EQ(NO_ERROR, CreateWorkingFile(s.extender, &made, "State.brm", "1"));
  EXPECT_EQ(0600u, ModeOf(s.base + "/a/b/Lanternarium/1State.brm"));
}

TEST(LntrPlatformExtender, AFolderThatIsNotPrivateIsRefused) {
  struct Case {
    const char* what;
    void (*prepare)(const std::string& base, const std::string& working);
  };
  const Case cases[] = {
      {"a link to a private folder",
       [](const std::string& base, const std::string& working) {
         // The target is itself a 0700 folder of this user, so only the link can be the reason for
         // the refusal.
         ASSERT_EQ(0, ::mkdir((base + "/elsewhere").c_str(), 0700));
         ASSERT_EQ(0, ::symlink((base + "/elsewhere").c_str(), working.c_str()));
       }},
      {"a file", [](const std::string&, const std::string& working) {
         ASSERT_TRUE(officina::test::WriteFileBytes(working, {1}));
       }},
      {"open to others", [](const std::string&, const std::string& working) {
         ASSERT_EQ(0, ::mkdir(working.c_str(), 0700));
         // The mode given to mkdir is cut by the process's umask, while chmod sets 0755 exactly.
         ASSERT_EQ(0, ::chmod(working.c_str(), 0755));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a new base, because it puts its own object where the working folder would
    // be. The fixture has not created that folder yet.
    Scratch s;
    c.prepare(s.base, s.Working());
    VFile file;
    EXPECT_EQ(wpPlatformExtenderErrInvalidWorkingPath, s.extender->InitWorkingFile(&file, "x.brm"));
  }
  // A base that cannot hold a folder.
  Scratch s;
  // A plain file stands where a parent folder is needed, so creation fails before the privacy
  // check, and the creation error comes through unchanged.
  ASSERT_TRUE(officina::test::WriteFileBytes(s.base + "/plain", {1}));
  ASSERT_EQ(NO_ERROR, s.extender->SetBaseWorkingDirectory(U16(Wide(s.base + "/plain/sub"))));
  VFile file;
  EXPECT_EQ(linuxUtilsErrDirCreateError, s.extender->InitWorkingFile(&file, "x.brm"));
}

TEST(LntrPlatformExtender, RenameWorkingFile) {
  Scratch s;
  VFile file;
  ASSERT_EQ(NO_ERROR, s.extender->InitWorkingFile(&file, "1Old.brm"));
  // Binding the name created only the folder, so the file to rename has to be written here.
  ASSERT_TRUE(officina::test::WriteFileBytes(PathOf(file), {1, 2}));
  EXPECT_EQ(NO_ERROR, s.extender->RenameWorkingFile("1Old.brm", "1New.brm"));
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(officina::test::ReadFileBytes(s.Working() + "/1New.brm", &bytes));
  EXPECT_EQ((std::vector<uint8_t>{1, 2}), bytes);
  // The first rename moved the file, so the same source name can no longer be found.
  EXPECT_NE(NO_ERROR, s.extender->RenameWorkingFile("1Old.brm", "1Other.brm")) << "the source is gone";
  EXPECT_EQ(wpPlatformExtenderErrInvalidParam, s.extender->RenameWorkingFile(nullptr, "1Other.brm"));
}

TEST(LntrPlatformExtender, CleanWorkingDirectoryRemovesOnlyStaleRegularWorkingFiles) {
  Scratch s;
  VFile probe;
  // Called only to create the working folder; "probe.txt" itself is never written.
  ASSERT_EQ(NO_ERROR, s.extender->InitWorkingFile(&probe, "probe.txt"));
  struct AgeCase {
    const char* name;
    time_t age;
    bool kept;
  };
  // The limit is 14 days, with 13 and 15 on either side of it. The 40-day rows are old enough to
  // go, so they stay only for their names: another ending, capitals, or more text after ".brm".
  const AgeCase cases[] = {
      {"old.brm", 15 * kDay, false}, {"recent.brm", 13 * kDay, true}, {"old.doc", 15 * kDay, false},
      {"old.txt", 40 * kDay, true},  {"old.BRM", 40 * kDay, true},    {"old.brm.bak", 40 * kDay, true},
  };
  for (const AgeCase& c : cases) {
    const std::string path = s.Working() + "/" + c.name;
    ASSERT_TRUE(officina::test::WriteFileBytes(path, {1}));
    SetAge(path, c.age);
  }
  // A link and a folder with working-file names stay, and so does what the link points at.
  const std::string target = s.base + "/target.brm";
  ASSERT_TRUE(officina::test::WriteFileBytes(target, {1}));
  // Aged past the limit like the link, so that the target cannot survive merely by being recent.
  SetAge(target, 40 * kDay);
  ASSERT_EQ(0, ::symlink(target.c_str(), (s.Working() + "/link.brm").c_str()));
  SetAge(s.Working() + "/link.brm", 40 * kDay);
  ASSERT_EQ(0, ::mkdir((s.Working() + "/folder.doc").c_str(), 0700));
  // The age is set after the folder is made, since creating it stamps it with the current time.
  SetAge(s.Working() + "/folder.doc", 40 * kDay);
  char before[4096];
  // The working directory is shared by the whole process, so cleaning must not switch to the
  // folder it empties.
  ASSERT_NE(nullptr, ::getcwd(before, sizeof before));
  s.extender->CleanWorkingDirectory();
  char after[4096];
  ASSERT_NE(nullptr, ::getcwd(after, sizeof after));
  EXPECT_STREQ(before, after) << "the process's folder is never changed";
  for (const AgeCase& c : cases) EXPECT_EQ(c.kept, FileExists((s.Working() + "/" + c.name).c_str())) << c.name;
  struct stat st;
  // Looks at the link itself with lstat, so its presence is tested apart from that of its target.
  EXPECT_EQ(0, ::lstat((s.Working() + "/link.brm").c_str(), &st));
  EXPECT_TRUE(FileExists(target.c_str()));
  EXPECT_TRUE(FileExists((s.Working() + "/folder.doc").c_str()));
}

}  // namespace
