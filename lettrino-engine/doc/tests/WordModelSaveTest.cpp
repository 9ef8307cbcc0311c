// Saving binary documents: the three stream copies go back into the file beside the document, which
// replaces it; every other stream stays as it was, the file carries this program's creator mark,
// the history is gone after a save in place, and independent readers (python3-olefile, antiword,
// python3-msoffcrypto-tool for protected documents) read the result. A save that fails leaves the
// document as it was.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/doc/DDocEncryption.h"
#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/doc/tests/DocTestFiles.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/tests/support/AntiwordText.h"
#include "lettrino-engine/tests/support/ChangeHistory.h"
#include "package/filereplace/FileReplace.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "platform/core/ole/OleCompoundFile.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {
namespace {

constexpr unsigned kCreatorMark = 0x4E4C;
constexpr char kPassword15[] = "fifteen-chars!!";

std::string Fixture(const std::string& name) {
  return officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/" + name;
}

// One saved document as the oracle reads it.
struct Reading {
  std::map<std::string, std::string> streams;  // path -> digest
  unsigned creator36 = 0, creator40 = 0, flags = 0;
  std::string salt, text, error;
};

// Runs python oracle script over args and hands each answer line "<n> <kind> <rest>" about one of count
// files to take(reading n, kind, the rest as words); returns the readings.
template <typename ReadingT, typename Take>
std::vector<ReadingT> ReadNumberedLines(const std::string& script, const std::vector<std::string>& args,
                                        size_t count, Take take) {
  std::string out;
  const std::string path = officina::test::SourceDir() + "/lettrino-engine/doc/tests/" + script;
  EXPECT_EQ(officina::test::RunPythonCached(path, args, &out), 0) << out;
  std::vector<ReadingT> readings(count);
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    size_t n = 0;
    std::string kind;
    words >> n >> kind;
    if (n < readings.size()) take(&readings[n], kind, words);
  }
  return readings;
}

// The oracle's readings of files (with their passwords, "" for none), in the order given.
std::vector<Reading> ReadSaved(const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<std::string> args;
  for (const auto& file : files) {
    args.push_back(file.first);
    args.push_back(file.second);
  }
  return ReadNumberedLines<Reading>("saved_docs_oracle.py", args, files.size(),
                                    [](Reading* r, const std::string& kind, std::istringstream& words) {
                                      if (kind == "stream") {
                                        std::string path, digest;
                                        words >> path >> digest;
                                        r->streams[path] = digest;
                                      } else if (kind == "creator") {
                                        words >> r->creator36 >> r->creator40 >> r->flags;
                                      } else if (kind == "salt") {
                                        words >> r->salt;
                                      } else if (kind == "text") {
                                        words >> r->text;
                                      } else if (kind == "error") {
                                        std::getline(words, r->error);
                                      }
                                    });
}

bool IsRewrittenStream(const std::string& path) {
  return path == "WordDocument" || path == "0Table" || path == "1Table" || path == "Data";
}

// A document copied into a private folder, with a model over it whose working files live in a
// folder of their own.
struct SavedDocument {
  explicit SavedDocument(const std::string& fixture, const std::string& name = "doc.doc")
      : folder(officina::test::MakeTempDir()), work(officina::test::MakeTempDir()), extender(work) {
    path = folder + "/" + name;
    original = doc_test::FileBytes(fixture);
    EXPECT_TRUE(officina::test::WriteFileBytes(path, original));
    file.Init(path.c_str());
  }
  ~SavedDocument() { model.CloseFile(); }
  BrmResult Open(const char* password = nullptr) {
    VString text;
    if (password != nullptr) text.Copy(password, VString::kEncodingWindows1252);
    unsigned flags = 0;
    return model.OpenFile(&file, &extender, password != nullptr ? &text : nullptr, nullptr, nullptr, &flags);
  }
  // One change the log keeps: the save then writes every stream copy back.
  BrmResult MarkEdited() {
    BrmResult rc = model.StartLinkedChange(kChangeText, true);
    return rc == NO_ERROR ? model.EndLinkedChange() : rc;
  }
  struct Keystroke {
    unsigned start, end;
    std::u16string text;
  };
  // Replaces ranges of the main story by texts one after the other in one change, as typing does
  // (typing and backspace at the typed text's end go on in the change the first one began).
  BrmResult Type(const std::vector<Keystroke>& keys) {
    BrmResult rc = model.SetDataDomain(kDomainMain);
    if (rc == NO_ERROR) rc = model.StartLinkedChange(kChangeText, true);
    for (const Keystroke& key : keys) {
      VString string;
      string.SetString(reinterpret_cast<const unsigned short*>(key.text.data()),
                       static_cast<unsigned>(key.text.size()), VString::kEncodingUTF16LE);
      DSelection document{key.start, key.end};
      DSelection story{key.start, key.end};
      if (rc == NO_ERROR) rc = model.EditText(&document, &story, &string, model.GetDataChangeMessage(), 0);
      if (rc == NO_ERROR) rc = model.BroadcastDataChange();
    }
    if (rc == NO_ERROR) rc = model.EndLinkedChange();
    return rc;
  }
  // Replaces [start, end) of the main story by text in a change of its own.
  BrmResult Type(unsigned start, unsigned end, const std::u16string& text) { return Type({{start, end, text}}); }
  unsigned ChangeNumber() {
    DWordState* state = nullptr;
    return model.GetWordStatePointer(&state) == NO_ERROR && state != nullptr ? state->GetCurrentChangeNumber()
                                                                              : ~0u;
  }
  std::u16string MainText() {
    unsigned start = 0, end = 0;
    VString text;
    if (model.GetDomainRange(kDomainMain, &start, &end) != NO_ERROR) return u"?";
    if (model.GetText(kDomainMain, start, end - start, &text) != NO_ERROR) return u"?";
    const unsigned short* wide = text.GetWideStringPointer();
    return wide == nullptr ? u"" : std::u16string(reinterpret_cast<const char16_t*>(wide), text.GetNumChars());
  }

  std::string folder, work, path;
  std::vector<uint8_t> original;
  FakeExtender extender;
  VFile file;
  DWordModel model;
};

// The main text of a document opened afresh.
std::u16string ReopenedText(const std::string& path, const char* password = nullptr) {
  SavedDocument reopened(path);
  EXPECT_EQ(reopened.Open(password), NO_ERROR) << path;
  return reopened.MainText();
}

TEST(WordModelSave, ASaveInPlaceRewritesOnlyTheThreeStreamsAndForgetsTheHistory) {
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> keep;
  for (const char* fixture : {"plain.doc", "tables.doc"}) {
    SCOPED_TRACE(fixture);
    SavedDocument doc(Fixture(fixture));
    ASSERT_EQ(doc.Open(), NO_ERROR);
    const std::u16string before = doc.MainText();
    ASSERT_EQ(doc.MarkEdited(), NO_ERROR);
    EXPECT_EQ(doc.ChangeNumber(), 1u);
    EXPECT_EQ(doc.model.SaveFile(), NO_ERROR);
    EXPECT_EQ(doc.ChangeNumber(), 0u);
    bool edited = true;
    EXPECT_EQ(doc.model.GetFileEdited(&edited), NO_ERROR);
    EXPECT_FALSE(edited);
    EXPECT_EQ(officina::test::FilesIn(doc.folder), std::vector<std::string>{"doc.doc"});
    EXPECT_EQ(doc_test::ModeOf(doc.path), doc_test::ModeOf(Fixture(fixture)));
    EXPECT_EQ(ReopenedText(doc.path), before);
    // Kept for the oracle beside the original.
    const std::string saved = officina::test::MakeTempDir() + "/saved_" + fixture;
    ASSERT_TRUE(officina::test::WriteFileBytes(saved, doc_test::FileBytes(doc.path)));
    files.push_back({Fixture(fixture), ""});
    files.push_back({saved, ""});
  }
  const std::vector<Reading> readings = ReadSaved(files);
  for (size_t k = 0; k + 1 < readings.size(); k += 2) {
    const Reading& original = readings[k];
    const Reading& saved = readings[k + 1];
    SCOPED_TRACE(files[k].first);
    EXPECT_EQ(saved.error, "");
    EXPECT_EQ(saved.creator36, kCreatorMark);
    EXPECT_EQ(saved.creator40, kCreatorMark);
    EXPECT_FALSE(saved.text.empty());
    EXPECT_EQ(saved.text, original.text);
    ASSERT_EQ(saved.streams.size(), original.streams.size());
    for (const auto& [name, digest] : original.streams) {
      ASSERT_EQ(saved.streams.count(name), 1u) << name;
      if (!IsRewrittenStream(name)) EXPECT_EQ(saved.streams.at(name), digest) << name;
    }
  }
  // LibreOffice reads the saved documents' text as the originals'.
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  std::vector<std::string> inputs;
  for (const auto& file : files) inputs.push_back(file.first);
  const std::string texts = officina::test::LibreOfficeStore(inputs, "Text", "txt");
  ASSERT_NE(texts, "");
  for (const char* fixture : {"plain", "tables"}) {
    SCOPED_TRACE(fixture);
    std::vector<uint8_t> original, saved;
    ASSERT_TRUE(officina::test::ReadFileBytes(texts + "/" + fixture + ".txt", &original));
    ASSERT_TRUE(officina::test::ReadFileBytes(texts + "/saved_" + fixture + ".txt", &saved));
    EXPECT_FALSE(original.empty());
    EXPECT_EQ(saved, original);
  }
}

// Typed text, a new paragraph and a deletion reach the saved file: antiword reads the edited text, and
// the saved document reopens with it.
TEST(WordModelSave, TextEditsAreReadInTheSavedFile) {
  const struct {
    const char* fixture;
    const char* password;
  } kCases[] = {{"plain.doc", nullptr}, {"tables.doc", nullptr}, {"password_15.doc", kPassword15}};
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> expected;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fixture);
    SavedDocument doc(Fixture(c.fixture));
    ASSERT_EQ(doc.Open(c.password), NO_ERROR);
    ASSERT_EQ(doc.Type(0, 0, u"Zebracrossing "), NO_ERROR);
    ASSERT_EQ(doc.Type(5, 5, u"Quokka\r"), NO_ERROR);
    ASSERT_EQ(doc.Type(2, 4, u""), NO_ERROR);
    const std::u16string edited = doc.MainText();
    EXPECT_EQ(edited.substr(0, 10), u"ZeaQuokka\r");
    ASSERT_EQ(doc.model.SaveFile(), NO_ERROR);
    EXPECT_EQ(ReopenedText(doc.path, c.password), edited);
    const std::string kept = officina::test::MakeTempDir() + "/" + c.fixture;
    ASSERT_TRUE(officina::test::WriteFileBytes(kept, doc_test::FileBytes(doc.path)));
    files.push_back({kept, c.password != nullptr ? c.password : ""});
    expected.push_back(LettersOutsideFieldCodes(edited));
  }
  const std::vector<Reading> readings = ReadSaved(files);
  for (size_t k = 0; k < readings.size(); ++k) {
    SCOPED_TRACE(files[k].first);
    EXPECT_EQ(readings[k].error, "");
    EXPECT_EQ(readings[k].text.substr(0, 14), "ZeaQuokkacross");
    EXPECT_EQ(readings[k].text, expected[k]);
  }
  // LibreOffice reads the plain ones' edited text too: the new paragraph and the rest.
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string texts = officina::test::LibreOfficeStore({files[0].first, files[1].first}, "Text", "txt");
  ASSERT_NE(texts, "");
  for (const char* name : {"plain", "tables"}) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(officina::test::ReadFileBytes(texts + "/" + name + ".txt", &bytes)) << name;
    std::string text(bytes.begin(), bytes.end());
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    EXPECT_EQ(text.substr(0, 10), "ZeaQuokka\n") << name;
    std::string letters;
    for (char c : text) {
      if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) letters += c;
    }
    EXPECT_EQ(letters, expected[name[0] == 'p' ? 0 : 1]) << name;
  }
}

// How the paragraph runs of files cover their text (python3-olefile): per file its runs' count and
// digest, the characters in no run and the characters other than marks a run ends at.
struct ParagraphRuns {
  std::string runs, error;
  int uncovered = -1, falseEnds = -1;
};

std::vector<ParagraphRuns> ReadParagraphRuns(const std::vector<std::string>& files) {
  return ReadNumberedLines<ParagraphRuns>(
      "paragraph_runs_oracle.py", files, files.size(),
      [](ParagraphRuns* r, const std::string& kind, std::istringstream& words) {
        if (kind == "runs") std::getline(words, r->runs);
        if (kind == "uncovered") words >> r->uncovered;
        if (kind == "falseends") words >> r->falseEnds;
        if (kind == "error") std::getline(words, r->error);
      });
}

// Text typed inside paragraphs (no mark of its own) lies in paragraph runs of the saved file, and no
// run ends inside it: after typing in a paragraph, after typing a mark and text behind it, after
// backspace over typed text and marks (also in a change that ends after its mark was taken back);
// undo of everything gives back the original runs, redo the edited ones. antiword reads the typed
// words, and the saved file reopens with its text.
TEST(WordModelSave, TextTypedInsideAParagraphLiesInParagraphRuns) {
  // Per fixture: the fixture itself, then its copies saved after the edits, after undo and after redo;
  // one oracle run over them all.
  const std::string folder = officina::test::MakeTempDir();
  std::vector<std::string> files, redone;
  std::vector<std::u16string> texts;
  for (const std::string fixture : {"plain", "tables"}) {
    SCOPED_TRACE(fixture);
    SavedDocument doc(Fixture(fixture + ".doc"));
    ASSERT_EQ(doc.Open(), NO_ERROR);
    const std::string copy = folder + "/" + fixture;
    ASSERT_EQ(doc.Type({{3, 3, u"Zebrax"}, {8, 9, u""}}), NO_ERROR);
    ASSERT_EQ(doc.Type(1, 1, u"Quo\rkka"), NO_ERROR);
    ASSERT_EQ(doc.Type({{12, 12, u"w\ry"}, {14, 15, u""}, {13, 14, u""}, {13, 13, u"v"}}), NO_ERROR);
    ASSERT_EQ(doc.Type(16, 16, u"Gnu"), NO_ERROR);
    ASSERT_EQ(doc.Type({{20, 20, u"ab\r"}, {22, 23, u""}}), NO_ERROR);
    const std::u16string text = doc.MainText();
    EXPECT_EQ(text.substr(1, 7), u"Quo\rkka");
    EXPECT_EQ(text.substr(10, 12), u"ZewvbrGnuaab");
    files.push_back(Fixture(fixture + ".doc"));
    for (const auto& [name, step] :
         {std::pair<const char*, int>{"-edited.doc", 0}, {"-undone.doc", -1}, {"-redone.doc", 1}}) {
      if (step < 0) ASSERT_EQ(UndoAll(&doc.model), NO_ERROR);
      if (step > 0) ASSERT_EQ(RedoAll(&doc.model), NO_ERROR);
      files.push_back(copy + name);
      VFile file;
      ASSERT_EQ(file.Init(files.back().c_str()), NO_ERROR);
      ASSERT_EQ(doc.model.CopyFileAs(&file), NO_ERROR);
    }
    redone.push_back(files.back());
    EXPECT_EQ(ReopenedText(redone.back()), text);
    texts.push_back(text);
  }
  const std::vector<ParagraphRuns> runs = ReadParagraphRuns(files);
  const std::map<std::string, std::string> letters = AntiwordLetters(redone);
  for (size_t f = 0; f < texts.size(); ++f) {
    SCOPED_TRACE(files[4 * f]);
    for (size_t k = 4 * f; k < 4 * f + 4; ++k) {
      EXPECT_EQ(runs[k].error, "") << files[k];
      EXPECT_EQ(runs[k].uncovered, 0) << files[k];
      EXPECT_EQ(runs[k].falseEnds, 0) << files[k];
    }
    EXPECT_EQ(runs[4 * f + 2].runs, runs[4 * f].runs);
    EXPECT_EQ(runs[4 * f + 3].runs, runs[4 * f + 1].runs);
    const auto read = letters.find(redone[f]);
    EXPECT_EQ(read != letters.end() ? read->second : "(antiword refused the file)", LettersOutsideFieldCodes(texts[f]));
  }
}

TEST(WordModelSave, AFailedSaveLeavesTheDocumentAndTheHistory) {
  const struct {
    file_replace_step step;
    BrmResult code;
  } kCases[] = {
      {kReplaceStepWrite, vfileErrOutOfStorageSpace},
      {kReplaceStepFlush, vfileErrOutOfStorageSpace},
      {kReplaceStepRename, vfileErrFileAccesDenied},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.step);
    SavedDocument doc(Fixture("plain.doc"));
    ASSERT_EQ(doc.Open(), NO_ERROR);
    ASSERT_EQ(doc.MarkEdited(), NO_ERROR);
    file_replace_fail_at(c.step, c.code);
    EXPECT_NE(doc.model.SaveFile(), NO_ERROR);
    file_replace_fail_at(kReplaceStepNone, NO_ERROR);
    EXPECT_EQ(doc_test::FileBytes(doc.path), doc.original);
    EXPECT_EQ(officina::test::FilesIn(doc.folder), std::vector<std::string>{"doc.doc"});
    EXPECT_EQ(doc.ChangeNumber(), 1u);
    // The document stays open and saves once the disk allows it.
    EXPECT_EQ(doc.model.SaveFile(), NO_ERROR);
    EXPECT_EQ(doc.ChangeNumber(), 0u);
    EXPECT_NE(doc_test::FileBytes(doc.path), doc.original);
  }
}

TEST(WordModelSave, LowSpaceRefusesASaveWhoseStreamsGrowOnly) {
  SavedDocument doc(Fixture("plain.doc"));
  ASSERT_EQ(doc.Open(), NO_ERROR);
  ASSERT_EQ(doc.MarkEdited(), NO_ERROR);
  // The paragraph cache built at open makes the table stream grow: no room, no save.
  doc.extender.SetFreeSpace(0);
  EXPECT_EQ(doc.model.SaveFile(), wdmErrLowStorageCannotSave);
  EXPECT_EQ(doc_test::FileBytes(doc.path), doc.original);
  EXPECT_EQ(doc.ChangeNumber(), 1u);
  doc.extender.SetFreeSpace(1u << 30);
  EXPECT_EQ(doc.model.SaveFile(), NO_ERROR);
  // Saved again with the same streams: no growth, no free space needed.
  ASSERT_EQ(doc.MarkEdited(), NO_ERROR);
  doc.extender.SetFreeSpace(0);
  EXPECT_EQ(doc.model.SaveFile(), NO_ERROR);
  EXPECT_EQ(doc.ChangeNumber(), 0u);
  // Reopened, the saved document brings its paragraph cache: nothing is built or appended, so an
  // edited save needs no room either.
  SavedDocument reopened(doc.path);
  ASSERT_EQ(reopened.Open(), NO_ERROR);
  ASSERT_EQ(reopened.MarkEdited(), NO_ERROR);
  reopened.extender.SetFreeSpace(0);
  EXPECT_EQ(reopened.model.SaveFile(), NO_ERROR);
}

TEST(WordModelSave, SaveAsWritesTheTargetAndTheDocumentMovesThere) {
  SavedDocument doc(Fixture("plain.doc"));
  ASSERT_EQ(doc.Open(), NO_ERROR);
  const std::u16string before = doc.MainText();
  ASSERT_EQ(doc.MarkEdited(), NO_ERROR);
  const std::string target = doc.folder + "/other.doc";
  VFile to;
  ASSERT_EQ(to.Init(target.c_str()), NO_ERROR);
  EXPECT_EQ(doc.model.SaveFileAs(&to, false), NO_ERROR);
  EXPECT_EQ(doc_test::FileBytes(doc.path), doc.original);
  EXPECT_EQ(doc.ChangeNumber(), 0u);
  EXPECT_EQ(ReopenedText(target), before);
  // A copy leaves the document where it is.
  const std::string copy = doc.folder + "/copy.doc";
  VFile copyFile;
  ASSERT_EQ(copyFile.Init(copy.c_str()), NO_ERROR);
  ASSERT_EQ(doc.MarkEdited(), NO_ERROR);
  EXPECT_EQ(doc.model.CopyFileAs(&copyFile), NO_ERROR);
  EXPECT_EQ(doc.ChangeNumber(), 1u);
  EXPECT_EQ(ReopenedText(copy), before);
  const std::vector<Reading> readings = ReadSaved({{target, ""}, {copy, ""}});
  for (const Reading& r : readings) {
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.creator36, kCreatorMark);
    EXPECT_FALSE(r.text.empty());
  }
}

TEST(WordModelSave, AProtectedDocumentSavesEncryptedUnderAFreshSaltEachTime) {
  SavedDocument doc(Fixture("password_15.doc"));
  ASSERT_EQ(doc.Open(kPassword15), NO_ERROR);
  const std::u16string before = doc.MainText();
  std::vector<std::pair<std::string, std::string>> files = {{Fixture("password_15.doc"), kPassword15}};
  for (int save = 0; save < 2; ++save) {
    ASSERT_EQ(doc.MarkEdited(), NO_ERROR);
    ASSERT_EQ(doc.model.SaveFile(), NO_ERROR);
    EXPECT_EQ(doc.ChangeNumber(), 0u);
    // Each version kept for the oracle; the document reopens with its password only.
    const std::string kept = officina::test::MakeTempDir() + "/saved.doc";
    ASSERT_TRUE(officina::test::WriteFileBytes(kept, doc_test::FileBytes(doc.path)));
    files.push_back({kept, kPassword15});
    EXPECT_EQ(ReopenedText(kept, kPassword15), before);
    SavedDocument wrong(kept);
    EXPECT_EQ(wrong.Open("fifteen-chars!?"), wdmErrPasswordProtected);
  }
  // A copy and a save-as are encrypted too, each under a salt of its own.
  const std::string copy = doc.folder + "/copy.doc";
  VFile copyFile;
  ASSERT_EQ(copyFile.Init(copy.c_str()), NO_ERROR);
  ASSERT_EQ(doc.MarkEdited(), NO_ERROR);
  ASSERT_EQ(doc.model.CopyFileAs(&copyFile), NO_ERROR);
  files.push_back({copy, kPassword15});
  const std::vector<Reading> readings = ReadSaved(files);
  const Reading& original = readings[0];
  ASSERT_EQ(original.error, "");
  ASSERT_FALSE(original.text.empty());
  std::vector<std::string> salts;
  for (size_t k = 1; k < readings.size(); ++k) {
    SCOPED_TRACE(files[k].first);
    EXPECT_EQ(readings[k].error, "");
    EXPECT_NE(readings[k].flags & 0x0100u, 0u) << "stored encrypted";
    EXPECT_EQ(readings[k].creator36, kCreatorMark);
    EXPECT_EQ(readings[k].text, original.text);
    EXPECT_EQ(readings[k].salt.size(), 32u);
    for (const std::string& earlier : salts) EXPECT_NE(readings[k].salt, earlier);
    EXPECT_NE(readings[k].salt, original.salt);
    salts.push_back(readings[k].salt);
  }
}

TEST(WordModelSave, AKeyForTheNextVersionNeedsTheAcceptedPasswordAndGoesWithIt) {
  VFile file;
  ASSERT_EQ(file.Init(Fixture("password_15.doc").c_str()), NO_ERROR);
  DHandleStruct* root = nullptr;
  ASSERT_EQ(OleOpenDocFile(&file, 0, &root), NO_ERROR);
  DDocEncryption key, next;
  const BrmResult read = key.GetEncryptionInformation(root, 1);
  OleCloseStorage(root);
  ASSERT_EQ(read, NO_ERROR);
  EXPECT_EQ(key.MakeSuccessor(&next), generalErrNotInitialized);
  VString password;
  ASSERT_EQ(password.Copy(kPassword15, VString::kEncodingWindows1252), NO_ERROR);
  ASSERT_TRUE(key.CheckPassword(&password));
  ASSERT_EQ(key.MakeSuccessor(&next), NO_ERROR);
  EXPECT_TRUE(next.HasKey());
  uint8_t before[DDocEncryption::kHeaderSize], after[DDocEncryption::kHeaderSize];
  key.GetHeader(before);
  next.GetHeader(after);
  EXPECT_EQ(std::vector<uint8_t>(before, before + 4), std::vector<uint8_t>(after, after + 4)) << "same version";
  EXPECT_NE(std::vector<uint8_t>(before + 4, before + 20), std::vector<uint8_t>(after + 4, after + 20)) << "new salt";
  // Block keys differ with the salt.
  encoded_key a{}, b{};
  ASSERT_EQ(key.MakeKey(0, &a), NO_ERROR);
  ASSERT_EQ(next.MakeKey(0, &b), NO_ERROR);
  EXPECT_NE(std::vector<uint8_t>(a.state, a.state + kRc4StateSize), std::vector<uint8_t>(b.state, b.state + kRc4StateSize));
  key.TakeOver(&next);
  EXPECT_TRUE(key.HasKey());
  EXPECT_FALSE(next.HasKey());
  key.GetHeader(before);
  EXPECT_EQ(std::vector<uint8_t>(before + 4, before + 20), std::vector<uint8_t>(after + 4, after + 20));
  key.Clear();
  EXPECT_FALSE(key.HasKey());
  EXPECT_EQ(key.MakeSuccessor(&next), generalErrNotInitialized);
  EXPECT_EQ(key.MakeKey(0, &a), generalErrNotInitialized);
}

}  // namespace
}  // namespace lettrino::test
