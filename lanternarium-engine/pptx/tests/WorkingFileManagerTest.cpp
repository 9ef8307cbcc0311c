// The working-file manager: parts read in place or checked out into working copies named by their
// number, given back and handed out again, new parts and copies of parts, change files, and a folder
// left empty by Close.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lanternarium-engine/pptx/files/DXmlTempFileManager.h"
#include "lanternarium-engine/model/DPowerPointState.h"
#include "lanternarium-engine/pptx/files/PptxFileCodes.h"
#include "lanternarium-engine/pptx/tests/PptxFixtures.h"
#include "lanternarium-engine/pptx/tests/PptxPackageZip.h"
#include "lanternarium-engine/pptx/tests/PptxStreamText.h"
#include "package/tests/FakeExtender.h"
#include "package/zip/ZipWriter.h"
#include "platform/core/ZipErrors.h"

namespace {

using lanternarium::DXmlStream;
using lanternarium::DXmlTempFileManager;
using lanternarium::pptx_test::Fixture;
using lanternarium::pptx_test::OpenedPackage;
using lanternarium::pptx_test::StreamText;

// A saved state in the extender's folder under the prefix: the source of working-file numbers (200 and on)
// and the list of change files.
struct State {
  lanternarium::DPowerPointState state;
  State(IPlatformModelExtender* extender, const char* prefix) {
    EXPECT_EQ(state.Init(extender, prefix, true, true), NO_ERROR);
  }
  ~State() { state.UnInit(true); }
  std::vector<uint32_t> Recoverable() {
    uint32_t count = 0;
    EXPECT_EQ(state.GetRecoverableFileCount(&count), NO_ERROR);
    std::vector<uint32_t> ids(count);
    for (uint32_t i = 0; i < count; ++i) EXPECT_EQ(state.GetRecoverableIDatIndex(i, &ids[i]), NO_ERROR);
    return ids;
  }
};

std::string TakePath(char* path) {
  std::string text = path != nullptr ? path : "(none)";
  std::free(path);
  return text;
}

struct Manager {
  officina::test::FakeExtender extender;
  OpenedPackage package{Fixture("plain.pptx")};
  State saved{&extender, "42"};
  DXmlTempFileManager files;
  Manager() { EXPECT_EQ(files.Init(&extender, &package.file, package.zip, &saved.state, "42"), NO_ERROR); }
  // The working folder without the saved states' files.
  std::vector<std::string> Folder() {
    std::vector<std::string> names;
    for (const std::string& name : officina::test::FilesIn(extender.folder))
      if (name != "42PptSavedState.brm" && name != "7PptSavedState.brm") names.push_back(name);
    return names;
  }
  // The part's bytes in the package, through a read-only checkout given back at once.
  std::string PackageBytes(const char* path) {
    DXmlTempFileManager other;
    State otherState(&extender, "7");
    EXPECT_EQ(other.Init(&extender, &package.file, package.zip, &otherState.state, "7"), NO_ERROR);
    DXmlStream* stream = nullptr;
    EXPECT_EQ(other.GetTempFile(path, 0, &stream), NO_ERROR) << path;
    std::string bytes = stream != nullptr ? StreamText(stream) : std::string();
    EXPECT_EQ(other.Close(false, false), NO_ERROR);
    return bytes;
  }
};

}  // namespace

TEST(WorkingFileManager, PartsAreReadInPlaceOrCheckedOutIntoNumberedWorkingCopies) {
  ASSERT_FALSE(lanternarium::pptx_test::FixtureFolder().empty());
  Manager m;
  const std::string slide = m.PackageBytes("ppt/slides/slide1.xml");
  ASSERT_NE(slide.find("Caf"), std::string::npos);
  EXPECT_EQ(m.Folder(), std::vector<std::string>{"42archive.brm"});
  // Read in place: no working file.
  DXmlStream* readOnly = nullptr;
  ASSERT_EQ(m.files.GetTempFile("ppt/slides/slide1.xml", 0, &readOnly), NO_ERROR);
  EXPECT_EQ(readOnly->GetStreamType(), DXmlStream::kReadOnlyStream);
  EXPECT_EQ(StreamText(readOnly), slide);
  EXPECT_EQ(m.Folder(), std::vector<std::string>{"42archive.brm"});
  // Checked out twice without giving it back: the second call is refused.
  DXmlStream* again = reinterpret_cast<DXmlStream*>(&m);
  EXPECT_EQ(m.files.GetTempFile("ppt/slides/slide1.xml", 0, &again), lanternarium::kPptxErrPartBusy);
  EXPECT_EQ(again, nullptr);
  // Given back, it is handed out again: the same stream, nothing copied.
  m.files.ReleaseFile(readOnly);
  ASSERT_EQ(m.files.GetTempFile("ppt/slides/slide1.xml", 1, &again), NO_ERROR);
  EXPECT_EQ(again, readOnly);
  // An editable copy: a working file named by the prefix and its number, holding the part, not edited.
  DXmlStream* editable = nullptr;
  ASSERT_EQ(m.files.GetTempFile("ppt/presentation.xml", DXmlTempFileManager::kEditableCopy, &editable), NO_ERROR);
  EXPECT_EQ(editable->GetStreamType(), DXmlStream::kEditStream);
  EXPECT_FALSE(editable->GetIsEdited());
  EXPECT_EQ(StreamText(editable), m.PackageBytes("ppt/presentation.xml"));
  EXPECT_EQ(m.Folder(), (std::vector<std::string>{"42archive.brm", "42xmltmp201.brm"}));
  struct stat info {};
  ASSERT_EQ(::stat((m.extender.folder + "/42xmltmp201.brm").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The picture, stored in the package, copied byte for byte.
  DXmlStream* picture = nullptr;
  ASSERT_EQ(m.files.GetTempFile("ppt/media/image1.png", DXmlTempFileManager::kEditableCopy, &picture), NO_ERROR);
  EXPECT_EQ(StreamText(picture), m.PackageBytes("ppt/media/image1.png"));
  // A part the package lacks: the zip's answer, no entry and no working file left.
  DXmlStream* missing = nullptr;
  EXPECT_EQ(m.files.GetTempFile("ppt/slides/slide9.xml", DXmlTempFileManager::kEditableCopy, &missing),
            zipErrEndOfListOfFile);
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(m.Folder(), (std::vector<std::string>{"42archive.brm", "42xmltmp201.brm", "42xmltmp202.brm"}));
  bool exists = true;
  EXPECT_EQ(m.files.DoesFileExist("ppt/slides/slide9.xml", &exists), NO_ERROR);
  EXPECT_FALSE(exists);
  EXPECT_EQ(m.files.DoesFileExist("ppt/slides/slide1.xml", &exists), NO_ERROR);
  EXPECT_TRUE(exists);
  // Close leaves the working folder empty.
  EXPECT_EQ(m.files.Close(false, false), NO_ERROR);
  EXPECT_TRUE(m.Folder().empty());
  EXPECT_EQ(m.files.GetEntryCount(), 0u);
}

TEST(WorkingFileManager, NewPartPathsNeverNameAnExistingPart) {
  ASSERT_FALSE(lanternarium::pptx_test::FixtureFolder().empty());
  Manager m;
  // Numbers come from the saved state one after the other, from 200 on.
  struct Case {
    const char* templatePath;
    bool duplicate;
    const char* path;
  } cases[] = {
      {"ppt/slides/slide1.xml", false, "ppt/slides/new200.xml"},
      {"ppt/slides/slide1.xml", true, "ppt/slides/duplicate201.xml"},
      {"ppt/media/image1.png", false, "ppt/media/new202.png"},
      {"ppt/name.with.dots/file", false, "ppt/name.with.dots/new203"},
      {"noslash.xml", false, "new204.xml"},
  };
  for (const Case& c : cases) {
    char* path = nullptr;
    EXPECT_EQ(m.files.GetNewFilePath(c.templatePath, c.duplicate, &path), NO_ERROR);
    EXPECT_EQ(TakePath(path), c.path) << c.templatePath;
  }
  // A part of the next name held by an entry is passed over: the new part takes number 205 for its
  // working file, so the next draw (206) names the part just made and 207 is taken instead.
  char* created = static_cast<char*>(std::malloc(32));
  std::strcpy(created, "ppt/slides/new206.xml");
  DXmlStream* stream = nullptr;
  ASSERT_EQ(m.files.CreateTempFile("ppt/slides/slide1.xml", &stream, &created), NO_ERROR);
  EXPECT_EQ(TakePath(created), "ppt/slides/new206.xml");
  char* path = nullptr;
  EXPECT_EQ(m.files.GetNewFilePath("ppt/slides/slide1.xml", false, &path), NO_ERROR);
  EXPECT_EQ(TakePath(path), "ppt/slides/new207.xml");
  EXPECT_EQ(m.files.Close(false, false), NO_ERROR);
  EXPECT_TRUE(m.Folder().empty());
}

TEST(WorkingFileManager, NewPartsAndCopiesOfParts) {
  ASSERT_FALSE(lanternarium::pptx_test::FixtureFolder().empty());
  Manager m;
  // A new part: empty, edited, created, checked out under the name given.
  char* newPath = nullptr;
  DXmlStream* made = nullptr;
  ASSERT_EQ(m.files.CreateTempFile("ppt/slides/slide1.xml", &made, &newPath), NO_ERROR);
  EXPECT_EQ(TakePath(newPath), "ppt/slides/new200.xml");
  EXPECT_TRUE(made->GetIsEdited());
  EXPECT_EQ(StreamText(made), "");
  // A copy of a part checked out and edited copies its edited bytes, not the package's.
  DXmlStream* slide = nullptr;
  ASSERT_EQ(m.files.GetTempFile("ppt/slides/slide1.xml", DXmlTempFileManager::kEditableCopy, &slide), NO_ERROR);
  ASSERT_EQ(slide->Seek(0, IBrmStream::kFromStart), NO_ERROR);
  ASSERT_EQ(slide->Insert(6, "edited"), NO_ERROR);
  const std::string edited = StreamText(slide);
  ASSERT_EQ(edited.substr(0, 6), "edited");
  char* copyPath = nullptr;
  DXmlStream* copy = nullptr;
  ASSERT_EQ(m.files.DuplicateTempFile("ppt/slides/slide1.xml", &copy, &copyPath), NO_ERROR);
  EXPECT_EQ(TakePath(copyPath), "ppt/slides/duplicate203.xml");
  EXPECT_EQ(StreamText(copy), edited);
  EXPECT_TRUE(copy->GetIsEdited());
  // A copy of a part nobody touched comes from the package; a name given is kept.
  char* given = static_cast<char*>(std::malloc(32));
  std::strcpy(given, "ppt/theme/theme2.xml");
  DXmlStream* theme = nullptr;
  ASSERT_EQ(m.files.DuplicateTempFile("ppt/theme/theme1.xml", &theme, &given), NO_ERROR);
  EXPECT_EQ(TakePath(given), "ppt/theme/theme2.xml");
  EXPECT_EQ(StreamText(theme), m.PackageBytes("ppt/theme/theme1.xml"));
  const DXmlTempFileManager::Entry* entry = nullptr;
  for (uint32_t i = 0; i < m.files.GetEntryCount(); ++i) {
    if (std::string(m.files.GetEntry(i)->path) == "ppt/theme/theme2.xml") entry = m.files.GetEntry(i);
  }
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->flags & DXmlTempFileManager::kCreated, DXmlTempFileManager::kCreated);
  EXPECT_EQ(entry->state, DXmlTempFileManager::kCheckedOut);
  // A copy of a missing part: the zip's answer, nothing left behind.
  const auto before = m.Folder();
  char* lost = nullptr;
  DXmlStream* none = nullptr;
  EXPECT_EQ(m.files.DuplicateTempFile("ppt/slides/slide9.xml", &none, &lost), zipErrEndOfListOfFile);
  std::free(lost);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(m.Folder(), before);
  EXPECT_EQ(m.files.Close(false, false), NO_ERROR);
  EXPECT_TRUE(m.Folder().empty());
}

TEST(WorkingFileManager, ChangeFilesAndStreamAccess) {
  ASSERT_FALSE(lanternarium::pptx_test::FixtureFolder().empty());
  Manager m;
  DXmlStream* slide = nullptr;
  ASSERT_EQ(m.files.GetTempFile("ppt/slides/slide1.xml", DXmlTempFileManager::kEditableCopy, &slide), NO_ERROR);
  VFile* change = nullptr;
  EXPECT_EQ(m.files.GetChangeFile(slide, &change), lanternarium::kPptxErrNoChangeFile);
  ASSERT_EQ(m.files.CreateChangeFile(slide, &change), NO_ERROR);
  ASSERT_NE(change, nullptr);
  EXPECT_EQ(m.saved.Recoverable(), std::vector<uint32_t>{200});
  VFile* second = nullptr;
  EXPECT_EQ(m.files.CreateChangeFile(slide, &second), lanternarium::kPptxErrChangeFileExists);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(m.saved.Recoverable(), std::vector<uint32_t>{200});
  EXPECT_EQ(m.files.GetChangeFile(slide, &second), NO_ERROR);
  EXPECT_EQ(second, change);
  EXPECT_EQ(m.Folder(), (std::vector<std::string>{"42archive.brm", "42xmltmp200.brm", "42xmltmp200.chg"}));
  EXPECT_EQ(m.files.GetChangeFile(nullptr, &second), lanternarium::kPptxErrPartNotHeld);
  // Shared access: the held stream without a reference; direct access: a stream to read and release.
  DXmlStream* shared = nullptr;
  EXPECT_EQ(m.files.GetSharedStreamAccess("ppt/slides/slide1.xml", &shared), NO_ERROR);
  EXPECT_EQ(shared, slide);
  EXPECT_EQ(m.files.GetSharedStreamAccess("ppt/presentation.xml", &shared), lanternarium::kPptxErrPartNotHeld);
  IBrmStream* direct = nullptr;
  ASSERT_EQ(m.files.GetDirectStreamAccess("ppt/presentation.xml", &direct), NO_ERROR);
  EXPECT_EQ(StreamText(direct), m.PackageBytes("ppt/presentation.xml"));
  direct->ReleaseStream();
  ASSERT_EQ(m.files.GetDirectStreamAccess("ppt/slides/slide1.xml", &direct), NO_ERROR);
  EXPECT_EQ(direct, slide);
  direct->ReleaseStream();
  EXPECT_EQ(m.files.GetDirectStreamAccess("ppt/slides/slide9.xml", &direct), zipErrEndOfListOfFile);
  // The package closed around a save: parts it held follow it, others cannot be reached.
  EXPECT_EQ(m.files.UpdateSourceZip(nullptr, nullptr), NO_ERROR);
  EXPECT_EQ(m.files.GetDirectStreamAccess("ppt/presentation.xml", &direct), lanternarium::kPptxErrPartNotHeld);
  EXPECT_EQ(m.files.UpdateSourceZip(&m.package.file, m.package.zip), NO_ERROR);
  BrmZip::unzFile located = nullptr;
  EXPECT_EQ(m.files.LocateZipPartInSource("docProps/core.xml", &located), NO_ERROR);
  EXPECT_EQ(located, m.package.zip);
  EXPECT_EQ(m.files.Close(false, false), NO_ERROR);
  EXPECT_TRUE(m.Folder().empty());
}

namespace {

// Writes an archive of the working folder the way compression and suspension leave it: deflated entries.
void WriteArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  BrmZip::zipFile writer = BrmZip::zipOpen(path.c_str(), 0);
  ASSERT_NE(writer, nullptr);
  for (const auto& entry : entries) {
    ASSERT_EQ(BrmZip::zipOpenNewFileInZip(writer, entry.first.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, 8, 1),
              BrmZip::kZipOk);
    ASSERT_EQ(BrmZip::zipWriteInFileInZip(writer, entry.second.data(), static_cast<unsigned>(entry.second.size())),
              BrmZip::kZipOk);
    ASSERT_EQ(BrmZip::zipCloseFileInZip(writer), BrmZip::kZipOk);
  }
  ASSERT_EQ(BrmZip::zipClose(writer, nullptr), BrmZip::kZipOk);
}

struct CacheRecord {
  uint16_t state;
  uint16_t flags;
  uint32_t number;
  std::string path;
};

std::vector<uint8_t> CacheBytes(const std::vector<CacheRecord>& records) {
  std::vector<uint8_t> bytes;
  const auto put = [&bytes](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  for (const CacheRecord& r : records) {
    put(r.state, 2);
    put(r.flags, 2);
    put(r.number, 4);
    put(static_cast<uint32_t>(r.path.size()), 2);
    bytes.insert(bytes.end(), r.path.begin(), r.path.end());
  }
  return bytes;
}

// The names of the archive's entries, sorted as python would list them (zipfile).
std::vector<std::string> ArchiveNames(const std::string& path) {
  std::vector<std::string> names;
  OpenedPackage archive(path);
  if (archive.zip == nullptr) return names;
  char name[256];
  for (int step = BrmZip::unzGoToFirstFile(archive.zip); step == BrmZip::kZipOk;
       step = BrmZip::unzGoToNextFile(archive.zip)) {
    BrmZip::unz_file_info info{};
    if (BrmZip::unzGetCurrentFileInfo(archive.zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) == BrmZip::kZipOk)
      names.push_back(name);
  }
  return names;
}

}  // namespace

// A resumed document's archived parts come back with their change files; the archive lets them go only
// once both are back, so a part whose change file is missing stays archived and nothing is lost.
TEST(WorkingFileManager, ArchivedPartsLeaveTheArchiveOnlyWhenWhollyRestored) {
  ASSERT_FALSE(lanternarium::pptx_test::FixtureFolder().empty());
  officina::test::FakeExtender extender;
  OpenedPackage package(Fixture("plain.pptx"));
  State saved(&extender, "42");
  const std::string folder = extender.folder;
  WriteArchive(folder + "/42archive.brm", {{"ppt/slides/slide1.xml", "<p:sld>edited slide</p:sld>"},
                                           {"xmltmp205.chg", "change records"},
                                           {"ppt/presentation.xml", "<p:presentation>edited</p:presentation>"},
                                           {"ppt/slides/new300.xml", "<p:sld>created</p:sld>"}});
  ASSERT_TRUE(officina::test::WriteFileBytes(folder + "/42TempFileCache.brm",
                                             CacheBytes({{1, 0, 205, "ppt/slides/slide1.xml"},
                                                         {0, 0, 0, ""},
                                                         {1, 0, 206, "ppt/presentation.xml"},
                                                         {1, DXmlTempFileManager::kCreated, 300, "ppt/slides/new300.xml"}})));
  DXmlTempFileManager files;
  ASSERT_EQ(files.Unsuspend(&extender, &package.file, package.zip, &saved.state, "42"), NO_ERROR);
  ASSERT_EQ(files.GetEntryCount(), 4u);
  EXPECT_EQ(files.GetEntry(1)->state, DXmlTempFileManager::kFree);
  EXPECT_EQ(files.GetEntry(2)->state, DXmlTempFileManager::kArchived);
  EXPECT_EQ(officina::test::FilesIn(folder), (std::vector<std::string>{"42PptSavedState.brm", "42archive.brm"}));
  // A part with its change file: both back, edited, and out of the archive.
  DXmlStream* slide = nullptr;
  ASSERT_EQ(files.GetTempFile("ppt/slides/slide1.xml", 0, &slide), NO_ERROR);
  EXPECT_EQ(StreamText(slide), "<p:sld>edited slide</p:sld>");
  EXPECT_TRUE(slide->GetIsEdited());
  VFile* change = nullptr;
  ASSERT_EQ(files.GetChangeFile(slide, &change), NO_ERROR);
  std::vector<uint8_t> changeBytes;
  ASSERT_TRUE(officina::test::ReadFileBytes(folder + "/42xmltmp205.chg", &changeBytes));
  EXPECT_EQ(std::string(changeBytes.begin(), changeBytes.end()), "change records");
  EXPECT_EQ(ArchiveNames(folder + "/42archive.brm"),
            (std::vector<std::string>{"ppt/presentation.xml", "ppt/slides/new300.xml"}));
  // A part of the package whose change file is missing: the failure leaves it archived, nothing lost.
  DXmlStream* presentation = nullptr;
  EXPECT_EQ(files.GetTempFile("ppt/presentation.xml", 0, &presentation), zipErrEndOfListOfFile);
  EXPECT_EQ(presentation, nullptr);
  EXPECT_EQ(files.GetEntry(2)->state, DXmlTempFileManager::kArchived);
  EXPECT_EQ(ArchiveNames(folder + "/42archive.brm"),
            (std::vector<std::string>{"ppt/presentation.xml", "ppt/slides/new300.xml"}));
  EXPECT_EQ(officina::test::FilesIn(folder), (std::vector<std::string>{"42PptSavedState.brm", "42archive.brm",
                                                                      "42xmltmp205.brm", "42xmltmp205.chg"}));
  // A created part that had no change yet comes back without a change file.
  DXmlStream* created = nullptr;
  ASSERT_EQ(files.GetTempFile("ppt/slides/new300.xml", 0, &created), NO_ERROR);
  EXPECT_EQ(StreamText(created), "<p:sld>created</p:sld>");
  EXPECT_EQ(files.GetChangeFile(created, &change), lanternarium::kPptxErrNoChangeFile);
  EXPECT_EQ(ArchiveNames(folder + "/42archive.brm"), std::vector<std::string>{"ppt/presentation.xml"});
  EXPECT_EQ(files.Close(false, false), NO_ERROR);
  EXPECT_EQ(officina::test::FilesIn(folder), std::vector<std::string>{"42PptSavedState.brm"});
}

TEST(WorkingFileManager, AMissingOrDamagedCacheFileIsRefused) {
  ASSERT_FALSE(lanternarium::pptx_test::FixtureFolder().empty());
  officina::test::FakeExtender extender;
  OpenedPackage package(Fixture("plain.pptx"));
  State saved(&extender, "42");
  {
    DXmlTempFileManager files;
    EXPECT_EQ(files.Unsuspend(&extender, &package.file, package.zip, &saved.state, "42"), ssdmErrMissingTempFiles);
  }
  std::vector<uint8_t> longPath = CacheBytes({{1, 0, 205, std::string(300, 'a')}});
  std::vector<uint8_t> cut = CacheBytes({{1, 0, 205, "ppt/slides/slide1.xml"}});
  cut.resize(cut.size() - 3);
  const std::vector<std::vector<uint8_t>> damaged = {longPath, cut, CacheBytes({{7, 0, 205, "x.xml"}}),
                                                     CacheBytes({{1, 0, 205, ""}}), {1, 0, 0}};
  for (const auto& bytes : damaged) {
    ASSERT_TRUE(officina::test::WriteFileBytes(extender.folder + "/42TempFileCache.brm", bytes));
    DXmlTempFileManager files;
    EXPECT_EQ(files.Unsuspend(&extender, &package.file, package.zip, &saved.state, "42"), ssdmErrFailedRecovery);
  }
}
