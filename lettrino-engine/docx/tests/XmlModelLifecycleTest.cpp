// The later life of a package's working files: the decision of a reopen by id (saved state, stored
// changes, check value, the caller's preference), a resume that reads nothing of the package but its
// recognition, and what a purge and a close with and without discarding leave, with working files
// reused and not.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "lettrino-engine/docx/tests/WordPackageFixture.h"
#include "lettrino-engine/docx/tests/XmlModelFixture.h"
#include "package/zip/Unzip.h"

namespace xml_lifecycle_test {

using namespace word_package_test;
using lettrino::DXmlWordModel;

constexpr const char* kW = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

std::string Para(const std::string& text) {
  return "<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

// Main text with a footnote, styles, settings and core properties.
Members Package() {
  const std::string document = std::string("<?xml version=\"1.0\"?><w:document ") + kW + "><w:body>" +
                               "<w:p><w:r><w:t>Kept</w:t></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p>" +
                               Para("second") + "<w:sectPr/></w:body></w:document>";
  const std::string rels = RootRels(Rel("rId1", "styles", "styles.xml") + Rel("rId2", "settings", "settings.xml") +
                                    Rel("rId3", "footnotes", "footnotes.xml"));
  return {
      {"[Content_Types].xml", ContentTypes(Override("/word/document.xml", kWordMain))},
      {"_rels/.rels", RootRels(OfficeDocument("word/document.xml"))},
      {"word/document.xml", document},
      {"word/_rels/document.xml.rels", rels},
      {"word/styles.xml", std::string("<w:styles ") + kW +
                              "><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
                              "w:val=\"Normal\"/></w:style></w:styles>"},
      {"word/settings.xml", std::string("<w:settings ") + kW + "/>"},
      {"word/footnotes.xml", std::string("<w:footnotes ") + kW + "><w:footnote w:id=\"1\">" + Para("Note") +
                                 "</w:footnote></w:footnotes>"},
      {"docProps/core.xml", "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/"
                            "metadata/core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                            "<dc:title>Lifecycle</dc:title></cp:coreProperties>"},
  };
}

// The entries opened for reading while an observer is set.
struct EntryLog {
  std::vector<std::string> names;
  static void Record(const char* name, void* user) { static_cast<EntryLog*>(user)->names.push_back(name); }
  EntryLog() { BrmZip::unzSetOpenObserver(&Record, this); }
  ~EntryLog() { BrmZip::unzSetOpenObserver(nullptr, nullptr); }
  bool Read(const std::string& name) const { return std::find(names.begin(), names.end(), name) != names.end(); }
};

// A model whose saves are counted instead of written.
class CountingModel : public DXmlWordModel {
 public:
  BrmResult SaveFile() override {
    ++saves;
    return NO_ERROR;
  }
  int saves = 0;
};

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The saved state's value and stored-change count, written into its header.
void WriteSavedState(const std::string& path, uint16_t state, uint32_t changes) {
  std::string bytes = ReadBytes(path);
  ASSERT_GE(bytes.size(), 10u) << path;
  bytes[4] = static_cast<char>(state & 0xFF);
  bytes[5] = static_cast<char>(state >> 8);
  for (int k = 0; k < 4; ++k) bytes[6 + k] = static_cast<char>(changes >> (8 * k));
  WriteBytes(path, bytes);
}

uint16_t SavedStateOf(const std::string& path) {
  const std::string bytes = ReadBytes(path);
  return bytes.size() < 6 ? 0xFFFF : static_cast<uint16_t>(static_cast<uint8_t>(bytes[4]) | static_cast<uint8_t>(bytes[5]) << 8);
}

// Every file of the folder with its size.
std::set<std::string> FilesWithSizes(const std::string& folder) {
  std::set<std::string> files;
  for (const std::string& name : xml_model_test::FolderEntries(folder))
    files.insert(name + ":" + std::to_string(ReadBytes(folder + "/" + name).size()));
  return files;
}

// Every file of the folder that holds something.
std::set<std::string> FilesInUse(const std::string& folder) {
  std::set<std::string> files;
  for (const std::string& name : xml_model_test::FolderEntries(folder))
    if (!ReadBytes(folder + "/" + name).empty()) files.insert(name);
  return files;
}

// A working folder, its extender (reusing working files or not) and the package.
struct Session {
  explicit Session(bool reuse) : folder(officina::test::MakeTempDir()) {
    extender.reset(reuse ? new lettrino::test::ReusingExtender(folder) : new lettrino::test::FakeExtender(folder));
    package = officina::test::MakeTempDir() + "/lifecycle.docx";
    WritePackage(package, Package());
    file.Init(package.c_str());
  }
  // Opens the package in a new model and suspends it; the signature names its working files.
  ltn_file_signature OpenAndSuspend() {
    DXmlWordModel model;
    unsigned flags = 0;
    EXPECT_EQ(NO_ERROR, model.OpenFile(&file, extender.get(), nullptr, nullptr, nullptr, &flags));
    ltn_file_signature signature{};
    model.GetFileSignature(&signature);
    EXPECT_EQ(1u, signature.check);
    EXPECT_EQ(NO_ERROR, model.SuspendFile(nullptr));
    return signature;
  }
  std::string Path(const ltn_file_signature& signature, const char* name) const {
    return folder + "/" + std::to_string(signature.id) + name;
  }

  std::string folder;
  std::unique_ptr<lettrino::test::FakeExtender> extender;
  std::string package;
  VFile file;
};

enum class Outcome { kResumed, kRecovered, kFresh, kRefused };

struct ResumeCase {
  const char* what;
  bool checkMatches;
  uint32_t storedChanges;
  uint16_t savedState;  // in the file before the unsuspend, which turns 7 (suspended) into 8
  ltn_data_recovery_preference preference;
  Outcome outcome;
  BrmResult result;
  bool leak;        // the purge kept the old files in a leak file
  bool saveAfter;   // a save follows the open
};

constexpr auto kNeither = LTN_RECOVERY_UNSUSPEND;
constexpr auto kRecover = LTN_RECOVERY_RECOVER_EDITS;
constexpr auto kAbandon = LTN_RECOVERY_ABANDON_EDITS;

const ResumeCase kResumeCases[] = {
    {"check, no changes, state 8", true, 0, 7, kNeither, Outcome::kResumed, NO_ERROR, false, false},
    {"check, changes, state 8, recover", true, 3, 7, kRecover, Outcome::kResumed, NO_ERROR, false, false},
    {"check, changes, state 1, recover", true, 3, 1, kRecover, Outcome::kRecovered, NO_ERROR, false, false},
    {"check, changes, state 4, recover", true, 3, 4, kRecover, Outcome::kRecovered, NO_ERROR, false, false},
    {"check, changes, state 1, abandon", true, 3, 1, kAbandon, Outcome::kFresh, NO_ERROR, false, false},
    {"check, changes, state 4, abandon", true, 3, 4, kAbandon, Outcome::kFresh, NO_ERROR, true, false},
    {"check, changes, state 1, neither", true, 3, 1, kNeither, Outcome::kRefused, wdmErrFileNeedsRecovery, false, false},
    {"check, no changes, state 1", true, 0, 1, kNeither, Outcome::kFresh, NO_ERROR, false, false},
    {"other check, changes, state 8, recover", false, 3, 7, kRecover, Outcome::kResumed, NO_ERROR, false, true},
    {"other check, changes, state 8, abandon", false, 3, 7, kAbandon, Outcome::kFresh, NO_ERROR, false, false},
    {"other check, changes, state 8, neither", false, 3, 7, kNeither, Outcome::kRefused,
     wdmErrFileNeedsConflictResolution, false, false},
    {"other check, changes, state 1, recover", false, 3, 1, kRecover, Outcome::kFresh, NO_ERROR, false, false},
    {"other check, no changes, state 8", false, 0, 7, kNeither, Outcome::kFresh, NO_ERROR, false, false},
};

}  // namespace xml_lifecycle_test

using namespace xml_lifecycle_test;

TEST(XmlModelLifecycle, ResumeDecisionTable) {
  for (const ResumeCase& row : kResumeCases) {
    SCOPED_TRACE(row.what);
    Session session(false);
    ltn_file_signature signature = session.OpenAndSuspend();
    const std::string state = session.Path(signature, "SavedState.brm");
    WriteSavedState(state, row.savedState, row.storedChanges);
    // A file only a purge removes: a save's scratch file.
    const std::string scratch = session.Path(signature, "EncryptCopyFile.brm");
    WriteBytes(scratch, "scratch");
    if (!row.checkMatches) signature.check = 2;

    CountingModel model;
    bool fresh = true, recovered = true;
    EntryLog log;
    const BrmResult rc = model.UnsuspendFile(&session.file, session.extender.get(), signature, nullptr,
                                             row.preference, nullptr, &fresh, &recovered);
    EXPECT_EQ(row.result, rc);
    EXPECT_FALSE(fresh);
    EXPECT_EQ(row.outcome == Outcome::kRecovered, recovered);
    EXPECT_EQ(row.saveAfter ? 1 : 0, model.saves);
    EXPECT_EQ(row.outcome == Outcome::kRecovered || row.outcome == Outcome::kFresh, log.Read("word/document.xml"));
    const bool leak = ReadBytes(session.folder + "/RecoveredData_1.brm").size() > 0;
    EXPECT_EQ(row.leak, leak);
    EXPECT_EQ(row.outcome == Outcome::kFresh ? "" : "scratch", ReadBytes(scratch));
    if (row.outcome == Outcome::kRefused) {
      // The caller asks the user and tries again: the files and the saved state are as they were.
      EXPECT_EQ(row.savedState, SavedStateOf(state));
      continue;
    }
    ASSERT_EQ(NO_ERROR, rc);
    ltn_file_signature now{};
    model.GetFileSignature(&now);
    EXPECT_EQ(signature.id, now.id);
    // A resume keeps the caller's check value until the document is saved; a fresh open takes the
    // package's.
    EXPECT_EQ(row.outcome == Outcome::kResumed && !row.checkMatches ? 2u : 1u, now.check);
    unsigned start = 0, end = 0;
    VString text;
    ASSERT_EQ(NO_ERROR, model.GetDomainRange(lettrino::kDomainMain, &start, &end));
    ASSERT_EQ(NO_ERROR, model.GetText(lettrino::kDomainMain, 0, end, &text));
    EXPECT_EQ(13u, text.GetNumChars()) << "Kept, the reference, a mark, second, a mark";
    xml_model_test::ReadCounts counts;
    EXPECT_EQ("", xml_model_test::ReadEverything(&model, &counts));
    EXPECT_EQ(NO_ERROR, model.CloseFile());
    std::vector<std::string> left = xml_model_test::FolderEntries(session.folder);
    left.erase(std::remove(left.begin(), left.end(), "RecoveredData_1.brm"), left.end());
    EXPECT_EQ(std::vector<std::string>(), left);
  }
}

// A resume needs the main part's working zip, the change log and a saved state that holds something;
// without any of them the package is opened afresh, and what the old id had is removed.
TEST(XmlModelLifecycle, MissingRequiredFilesOpenTheDocumentAfresh) {
  struct Missing {
    const char* name;
    bool emptied;  // emptied instead of removed
  };
  for (const Missing& missing : {Missing{"XMLMainDocPart.zip", false}, Missing{"SavedState.brm", false},
                                 Missing{"SavedState.brm", true}, Missing{"GChange.brm", false}}) {
    SCOPED_TRACE(std::string(missing.name) + (missing.emptied ? " emptied" : " removed"));
    Session session(false);
    const ltn_file_signature signature = session.OpenAndSuspend();
    const std::string path = session.Path(signature, missing.name);
    if (missing.emptied)
      WriteBytes(path, "");
    else
      ASSERT_EQ(0, std::remove(path.c_str()));
    DXmlWordModel model;
    EntryLog log;
    bool fresh = false, recovered = true;
    ASSERT_EQ(NO_ERROR, model.UnsuspendFile(&session.file, session.extender.get(), signature, nullptr, kNeither,
                                            nullptr, &fresh, &recovered));
    EXPECT_TRUE(fresh);
    EXPECT_FALSE(recovered);
    EXPECT_TRUE(log.Read("word/document.xml"));
    // The old id's files went; the new id's go with the close.
    const std::string oldId = std::to_string(signature.id);
    for (const std::string& name : xml_model_test::FolderEntries(session.folder))
      EXPECT_NE(0u, name.rfind(oldId, 0)) << name << " stayed";
    EXPECT_EQ(NO_ERROR, model.CloseFile());
    EXPECT_EQ(std::vector<std::string>(), xml_model_test::FolderEntries(session.folder));
  }
}

// A resume from the suspended state reads the package's recognition only: nothing is unpacked or
// parsed, and the document reads as before.
TEST(XmlModelLifecycle, AResumeReadsNothingOfThePackage) {
  Session session(false);
  std::string before;
  {
    EntryLog log;
    xml_model_test::OpenedPackage opened(session.package);
    ASSERT_EQ(NO_ERROR, opened.Open());
    before = officina::test::Utf8(opened.Text(lettrino::kDomainMain)) + "|" +
             officina::test::Utf8(opened.Text(lettrino::kDomainFootnote));
    EXPECT_TRUE(log.Read("word/document.xml"));
    EXPECT_TRUE(log.Read("word/styles.xml"));
  }
  const ltn_file_signature signature = session.OpenAndSuspend();
  const std::set<std::string> suspended = FilesWithSizes(session.folder);
  EXPECT_EQ(7u, SavedStateOf(session.Path(signature, "SavedState.brm")));

  DXmlWordModel model;
  EntryLog log;
  bool fresh = true, recovered = true;
  ASSERT_EQ(NO_ERROR, model.UnsuspendFile(&session.file, session.extender.get(), signature, nullptr, kNeither, nullptr,
                                          &fresh, &recovered));
  EXPECT_FALSE(fresh);
  EXPECT_FALSE(recovered);
  // Recognition, then the parts no working file keeps: settings and core properties. The main part's
  // working zip is read through the same layer (its part list).
  EXPECT_EQ((std::vector<std::string>{"_rels/.rels", "[Content_Types].xml", "ZipParts", "word/settings.xml",
                                      "docProps/core.xml"}),
            log.names);
  unsigned start = 0, end = 0;
  VString main, note;
  ASSERT_EQ(NO_ERROR, model.GetDomainRange(lettrino::kDomainMain, &start, &end));
  ASSERT_EQ(NO_ERROR, model.GetText(lettrino::kDomainMain, 0, end, &main));
  ASSERT_EQ(NO_ERROR, model.GetDomainRange(lettrino::kDomainFootnote, &start, &end));
  ASSERT_EQ(NO_ERROR, model.GetText(lettrino::kDomainFootnote, 0, end, &note));
  auto utf8 = [](const VString& text) {
    std::u16string units;
    for (unsigned i = 0; i < text.GetNumChars(); ++i) units += static_cast<char16_t>(text.GetUCharAt(i));
    return officina::test::Utf8(units);
  };
  EXPECT_EQ(before, utf8(main) + "|" + utf8(note));
  xml_model_test::ReadCounts counts;
  EXPECT_EQ("", xml_model_test::ReadEverything(&model, &counts));
  // Suspended again, it leaves the same files.
  ASSERT_EQ(NO_ERROR, model.SuspendFile(nullptr));
  EXPECT_EQ(suspended.size(), FilesWithSizes(session.folder).size());
}

// What a suspension, a purge keeping the data, a close and a plain purge leave, working files reused
// or not.
TEST(XmlModelLifecycle, PurgeAndCloseLeaveWhatTheySay) {
  const char* const planted[] = {"xmlLvc.brm",          "xmlCommentStart.brm",   "xmlCommentEnd.brm",
                                 "xmlCommentStrTbl.brm", "xmlBookmarkStrTbl.brm", "xmlSections.brm",
                                 "xmlByteCache.brm",    "DecryptedWordFile.brm", "XMLContentTypes.xml",
                                 "DecryptedTempFile.brm", "EncryptCopyFile.brm"};
  for (bool reuse : {false, true}) {
    SCOPED_TRACE(reuse ? "reused working files" : "working files not reused");
    Session session(reuse);
    auto plant = [&](const ltn_file_signature& signature) {
      for (const char* name : planted) WriteBytes(session.Path(signature, name), "planted");
    };
    auto leftOver = [&](const std::set<std::string>& allowed) {
      EXPECT_EQ(allowed, FilesInUse(session.folder));
      if (reuse) return;
      const std::vector<std::string> names = xml_model_test::FolderEntries(session.folder);
      EXPECT_EQ(allowed, std::set<std::string>(names.begin(), names.end()));
    };

    // A suspension keeps the working files with what they hold.
    const ltn_file_signature signature = session.OpenAndSuspend();
    const std::string id = std::to_string(signature.id);
    const std::set<std::string> kept = FilesInUse(session.folder);
    for (const char* name : {"XMLMainDocPart.zip", "SavedState.brm", "XMLTableStream.brm", "XMLMainDocRelPart.xml",
                             "XMLStylesPart.xml", "XMLFootnotesDocPart.xml"})
      EXPECT_EQ(1u, kept.count(id + name)) << name;
    // The change log of a document without edits is empty, yet there.
    EXPECT_EQ("", ReadBytes(session.Path(signature, "GChange.brm")));
    EXPECT_EQ(0, access(session.Path(signature, "GChange.brm").c_str(), F_OK));

    // A purge keeping the data appends every file that held something to one leak file, the change
    // files of every data kind and a save's scratch files included, and discards them.
    plant(signature);
    const std::set<std::string> held = FilesInUse(session.folder);
    DXmlWordModel purger;
    ASSERT_EQ(NO_ERROR, purger.CloseSuspendedFile(session.extender.get(), signature, true));
    leftOver({"RecoveredData_1.brm"});
    const std::string leak = ReadBytes(session.folder + "/RecoveredData_1.brm");
    for (const std::string& name : held) EXPECT_NE(std::string::npos, leak.find(name.substr(id.size()))) << name;
    ASSERT_EQ(0, std::remove((session.folder + "/RecoveredData_1.brm").c_str()));

    // Without its working files the document is opened afresh from the package.
    DXmlWordModel model;
    bool fresh = false, recovered = true;
    ASSERT_EQ(NO_ERROR, model.UnsuspendFile(&session.file, session.extender.get(), signature, nullptr, kNeither,
                                            nullptr, &fresh, &recovered));
    EXPECT_TRUE(fresh);
    EXPECT_FALSE(recovered);
    ltn_file_signature opened{};
    model.GetFileSignature(&opened);
    // A close discards every working file of the document.
    plant(opened);
    ASSERT_EQ(NO_ERROR, model.CloseFile());
    leftOver({});

    // A plain purge does too, keeping nothing.
    const ltn_file_signature third = session.OpenAndSuspend();
    plant(third);
    DXmlWordModel cleaner;
    ASSERT_EQ(NO_ERROR, cleaner.CloseSuspendedFile(session.extender.get(), third, false));
    leftOver({});
  }
}
