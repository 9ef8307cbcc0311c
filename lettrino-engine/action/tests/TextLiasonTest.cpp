// The model's main text written as plain text: each text format with each line ending, byte for
// byte, on edits.doc (doc/tests/fixtures/make_edit_doc.py); text pasted into it with characters
// beyond ASCII and a surrogate pair across two read pieces; the default format and ending; a full
// disk leaving the target as it was; fixtures written as LibreOffice exports their text; corpus documents
// beside LibreOffice's encoded text export, in UTF-8 and in Windows-1252, with the differences listed.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "lettrino-engine/action/DActionManager.h"
#include "lettrino-engine/host/DAppState.h"
#include "lettrino-engine/interchange/DTextLiason.h"
#include "lettrino-engine/interface/LTNLocale.h"
#include "lettrino-engine/model/IModel.h"
#include "lettrino-engine/model/ModelRecords.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "package/filereplace/FileReplace.h"
#include "platform/core/VFile.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace textliaisontest {

struct TextExtender : test::FakeExtender {
  TextExtender() : FakeExtender(officina::test::MakeTempDir()) {}
  DAppState* GetAppState() override { return &state; }
  VString::EncodeType GetDefaultNarrowEncodingTypeForTextFile() override { return VString::kEncodingWindows1252; }
  DAppState state;
};

// edits.doc's main text: each paragraph and each cell a line.
const std::u16string kLines[] = {u"Alpha one", u"Beta two", u"Gamma", u"A1", u"B1", u"A2", u"B2", u"Omega"};

std::vector<uint8_t> Expected(ltn_file_format_type format, LineEndingType ending, const std::u16string& prefix = u"") {
  std::u16string text = prefix;
  for (const std::u16string& line : kLines) {
    text += line;
    if (ending != kLineEndingLf) text += u'\r';
    if (ending != kLineEndingCr) text += u'\n';
  }
  std::vector<uint8_t> bytes;
  if (format == LTN_FORMAT_TEXT_UTF16_LE) bytes = {0xFF, 0xFE};
  if (format == LTN_FORMAT_TEXT_UTF16_BE) bytes = {0xFE, 0xFF};
  if (format == LTN_FORMAT_TEXT_UTF8_BOM) bytes = {0xEF, 0xBB, 0xBF};
  if (format == LTN_FORMAT_TEXT_UTF16_LE || format == LTN_FORMAT_TEXT_UTF16_BE) {
    for (char16_t c : text) {
      const uint8_t low = c & 0xFF, high = c >> 8;
      bytes.push_back(format == LTN_FORMAT_TEXT_UTF16_LE ? low : high);
      bytes.push_back(format == LTN_FORMAT_TEXT_UTF16_LE ? high : low);
    }
    return bytes;
  }
  const std::string utf8 = officina::test::Utf8(text);
  bytes.insert(bytes.end(), utf8.begin(), utf8.end());
  return bytes;
}

class TextLiaison : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(NO_ERROR, manager.Init(&extender, &locale));
    extender.state.SetAppEditMode(DAppState::kEditModeNormal);
    Open("edits.doc");
  }
  void Open(const std::string& name) {
    manager.CloseFile();
    VFile file;
    ASSERT_EQ(NO_ERROR, file.Init(Fixture(name).c_str()));
    ASSERT_EQ(NO_ERROR, manager.OpenFile(&file, nullptr, nullptr, nullptr));
  }
  BrmResult OpenPath(const std::string& path) {
    manager.CloseFile();
    VFile file;
    const BrmResult rc = file.Init(path.c_str());
    return rc == NO_ERROR ? manager.OpenFile(&file, nullptr, nullptr, nullptr) : rc;
  }
  static std::string Fixture(const std::string& name) {
    return officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/" + name;
  }
  void TearDown() override { manager.CloseFile(); }

  std::vector<uint8_t> Written(ltn_file_format_type format, LineEndingType ending) {
    VFile target;
    EXPECT_EQ(NO_ERROR, target.Init((folder + "/out.txt").c_str()));
    EXPECT_EQ(NO_ERROR, liaison.WordToText(&target, format, ending));
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(officina::test::ReadFileBytes(folder + "/out.txt", &bytes));
    return bytes;
  }

  // Pastes UTF-16 text at the start of the document.
  void PasteAtStart(const std::u16string& text) {
    std::vector<uint8_t> bytes;
    for (char16_t c : text) {
      bytes.push_back(static_cast<uint8_t>(c & 0xFF));
      bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    ASSERT_TRUE(officina::test::WriteFileBytes(folder + "/paste.txt", bytes));
    const DSelection caret{0, 0};
    ASSERT_EQ(NO_ERROR, manager.GetModel()->GetSelectionChanger()->SetSelection(kDomainMain, 1, &caret,
                                                                               kSelectionSourceModel, kNoLimit, kNoLimit));
    VFile file;
    ASSERT_EQ(NO_ERROR, file.Init((folder + "/paste.txt").c_str()));
    const CoreClipboard clipboard{CoreClipboard::kPlainText, &file};
    ASSERT_EQ(NO_ERROR, manager.Paste(&clipboard));
  }

  TextExtender extender;
  LTNLocale locale;
  DActionManager manager;
  DTextLiason liaison{manager};
  std::string folder = officina::test::MakeTempDir();
};

TEST_F(TextLiaison, EachFormatWithEachLineEnding) {
  for (auto format : {LTN_FORMAT_TEXT, LTN_FORMAT_TEXT_UTF8_BOM, LTN_FORMAT_TEXT_UTF16_LE, LTN_FORMAT_TEXT_UTF16_BE}) {
    for (auto ending : {kLineEndingLf, kLineEndingCr, kLineEndingCrLf}) {
      SCOPED_TRACE(::testing::Message() << "format " << format << " ending " << ending);
      EXPECT_EQ(Written(format, ending), Expected(format, ending));
    }
  }
  // The platform's defaults: plain narrow text, carriage return and line feed.
  EXPECT_EQ(Written(LTN_FORMAT_NOT_RECOGNIZED, static_cast<LineEndingType>(0)),
            Expected(LTN_FORMAT_TEXT, kLineEndingCrLf));
  // The liaison's own text file.
  VFile own;
  ASSERT_EQ(NO_ERROR, own.Init((folder + "/own.txt").c_str()));
  EXPECT_EQ(generalErrInvalidParameter, liaison.RepointTextFile(nullptr));
  ASSERT_EQ(NO_ERROR, liaison.RepointTextFile(&own));
  ASSERT_EQ(NO_ERROR, liaison.WordToText(LTN_FORMAT_TEXT_UTF8_BOM, kLineEndingLf));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(officina::test::ReadFileBytes(folder + "/own.txt", &bytes));
  EXPECT_EQ(bytes, Expected(LTN_FORMAT_TEXT_UTF8_BOM, kLineEndingLf));
}

TEST_F(TextLiaison, CharactersBeyondAsciiAndASurrogatePairAcrossPieces) {
  // 511 letters put the pair's two halves into the first and the second piece of 512.
  const std::u16string pasted = std::u16string(511, u'x') + u"\U0001F600\u00E9\u20AC";
  PasteAtStart(pasted);
  EXPECT_EQ(Written(LTN_FORMAT_TEXT_UTF8_BOM, kLineEndingLf), Expected(LTN_FORMAT_TEXT_UTF8_BOM, kLineEndingLf, pasted));
  EXPECT_EQ(Written(LTN_FORMAT_TEXT_UTF16_BE, kLineEndingCrLf),
            Expected(LTN_FORMAT_TEXT_UTF16_BE, kLineEndingCrLf, pasted));
  // The narrow encoding (Windows-1252 here): e acute and the euro sign as their single bytes, the
  // character it cannot hold as a question mark.
  std::vector<uint8_t> narrow(511, 'x');
  narrow.insert(narrow.end(), {'?', 0xE9, 0x80});
  const std::vector<uint8_t> rest = Expected(LTN_FORMAT_TEXT, kLineEndingCrLf);
  narrow.insert(narrow.end(), rest.begin(), rest.end());
  EXPECT_EQ(Written(LTN_FORMAT_TEXT, kLineEndingCrLf), narrow);
}

TEST_F(TextLiaison, AFullDiskLeavesTheTargetAsItWas) {
  ASSERT_TRUE(officina::test::WriteFileBytes(folder + "/out.txt", {'o', 'l', 'd'}));
  VFile target;
  ASSERT_EQ(NO_ERROR, target.Init((folder + "/out.txt").c_str()));
  file_replace_fail_at(kReplaceStepWrite, vfileErrOutOfStorageSpace);
  EXPECT_EQ(vfileErrOutOfStorageSpace, liaison.WordToText(&target, LTN_FORMAT_TEXT_UTF16_LE, kLineEndingLf));
  file_replace_fail_at(kReplaceStepNone, NO_ERROR);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(officina::test::ReadFileBytes(folder + "/out.txt", &bytes));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(officina::test::FilesIn(folder), std::vector<std::string>{"out.txt"});
}

// LibreOffice's text export of the same documents, byte for byte after the byte-order mark, with
// two differences taken out of its export: it writes hidden text, which the model leaves out
// (tables.doc's hidden paragraph), and a note reference as the note's number, which the model
// leaves out (clipboard.doc). Fields and list numbers differ too: no such fixture here.
TEST_F(TextLiaison, FixturesReadAsLibreOfficeExportsThem) {
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const struct {
    std::string name, theirs, ours;
  } cases[] = {
      {"edits", "", ""},
      {"plain", "", ""},
      {"tables", "\nJoined\n", "\n"},
      {"clipboard", "Ref1 end", "Ref end"},
  };
  std::vector<std::string> files;
  for (const auto& c : cases) files.push_back(Fixture(c.name + ".doc"));
  const std::string exported = officina::test::LibreOfficeStore(files, "Text", "txt");
  ASSERT_NE(exported, "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(officina::test::ReadFileBytes(exported + "/" + c.name + ".txt", &bytes));
    std::string expected(bytes.begin(), bytes.end());
    // Its plain text filter writes UTF-8, with or without a byte-order mark.
    if (expected.compare(0, 3, "\xEF\xBB\xBF") == 0) expected.erase(0, 3);
    if (!c.theirs.empty()) {
      const size_t at = expected.find(c.theirs);
      ASSERT_NE(at, std::string::npos);
      expected.replace(at, c.theirs.size(), c.ours);
    }
    Open(c.name + ".doc");
    const std::vector<uint8_t> written = Written(LTN_FORMAT_TEXT_UTF8_BOM, kLineEndingLf);
    ASSERT_GE(written.size(), 3u);
    EXPECT_EQ(std::string(written.begin() + 3, written.end()), expected);
  }
}

// Corpus documents written as text (UTF-8 with its byte-order mark, and the narrow encoding) beside
// LibreOffice's "Text (encoded)" export of them (UTF-8 with a byte-order mark and LF line ends), in one
// office whose answer is kept. Documents whose export differs are listed with the reason; the others
// are the same byte for byte, and the narrow text is the same text in Windows-1252.
TEST_F(TextLiaison, CorpusDocumentsReadAsLibreOfficeExportsThemEncoded) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus (../shared/corpus) is absent";
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::map<std::string, const char*> differences = {
      {"lists-margins", "list labels: LibreOffice writes each listed paragraph's number, the model's text has none"},
      {"endingnote", "note references: LibreOffice writes the endnote's number (\"i\"), the model leaves references out"},
      {"SampleDoc",
       "note references (a footnote's \"1\"), and a page break just before a paragraph mark: each ends a line "
       "here, LibreOffice writes one line end"},
      {"HeaderFooterUnicode",
       "a page break just before a paragraph mark: each ends a line here, LibreOffice writes one line end"},
  };
  const char* const names[] = {"pageref", "simple", "test2", "Bug34898", "Bug53182", "56880",
                               "lists-margins", "table-merges", "endingnote", "equation", "SampleDoc",
                               "HeaderFooterUnicode", "Bug49820", "Bug45473", "47950_normal", "two_images",
                               "Bug47742", "bug65255"};
  std::vector<std::string> files;
  for (const char* name : names) files.push_back(corpus + "/document/" + name + ".doc");
  const std::string exported = officina::test::LibreOfficeStore(files, "Text (encoded)", "txt");
  ASSERT_NE(exported, "");
  std::string failures;
  size_t same = 0, narrowSame = 0;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(officina::test::ReadFileBytes(exported + "/" + name + ".txt", &bytes));
    const std::string theirs(bytes.begin(), bytes.end());
    ASSERT_EQ(NO_ERROR, OpenPath(corpus + "/document/" + name + ".doc"));
    const std::vector<uint8_t> written = Written(LTN_FORMAT_TEXT_UTF8_BOM, kLineEndingLf);
    const std::string ours(written.begin(), written.end());
    const auto listed = differences.find(name);
    if (ours == theirs) {
      ++same;
      // The narrow text is the same text in Windows-1252 (iconv's conversion of LibreOffice's), where
      // every character has a place there.
      const std::string utf8 = folder + "/theirs.txt";
      ASSERT_TRUE(officina::test::WriteFileBytes(utf8, std::vector<uint8_t>(bytes.begin() + 3, bytes.end())));
      std::string narrow;
      if (officina::test::RunCommand({"/usr/bin/env", "iconv", "-f", "UTF-8", "-t", "CP1252", utf8}, &narrow) == 0) {
        const std::vector<uint8_t> written7 = Written(LTN_FORMAT_TEXT, kLineEndingLf);
        EXPECT_EQ(std::string(written7.begin(), written7.end()), narrow);
        ++narrowSame;
      }
      if (listed != differences.end()) failures += std::string("\n  ") + name + " is listed but reads the same";
    } else if (listed == differences.end()) {
      size_t at = 0;
      while (at < ours.size() && at < theirs.size() && ours[at] == theirs[at]) ++at;
      const size_t from = at > 30 ? at - 30 : 0;
      failures += std::string("\n  ") + name + ": \"" + ours.substr(from, 70) + "\" / LibreOffice \"" +
                  theirs.substr(from, 70) + "\"";
    }
  }
  std::printf("text export beside LibreOffice's: %zu of %zu documents the same, %zu of them also in Windows-1252\n",
              same, files.size(), narrowSame);
  EXPECT_EQ(failures, "");
}

}  // namespace textliaisontest
}  // namespace lettrino
