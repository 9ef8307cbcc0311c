// Copy and paste as rich text on the binary word model: the writer's words for formats, control
// characters, fonts and colours as tables of cases; a copy of rich_text.doc
// (fixtures/make_rich_text_doc.py) that LibreOffice reads word for word with the formats it reads in
// the document itself; a selection of hidden text alone leaves the file empty; the reader's tokens;
// the copy pasted into another document, which LibreOffice then reads with the source's formats,
// undone in one step; pastes over a range, an empty file, the progress shown above 10000 bytes and a
// cancelled paste.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/doc/tests/DocTestFiles.h"
#include "lettrino-engine/doc/tests/OpenedDocument.h"
#include "lettrino-engine/interchange/DRTFGenerator.h"
#include "lettrino-engine/interchange/DRTFParser.h"
#include "lettrino-engine/model/ModelRecords.h"
#include "package/DVector.h"
#include "platform/core/VFile.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"

namespace lettrino::test {
namespace {

std::string RichFixture(const char* name) {
  return officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/" + name;
}

std::string FileText(const std::string& path) {
  const std::vector<uint8_t> bytes = doc_test::FileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// What one writer call leaves in a fresh file.
class Written {
 public:
  explicit Written(IDataProvider* data) : path(officina::test::MakeTempDir() + "/w.rtf") {
    file.Init(path.c_str());
    EXPECT_EQ(NO_ERROR, file.Create());
    EXPECT_EQ(NO_ERROR, file.Open(VFile::kReadWrite));
    EXPECT_EQ(NO_ERROR, rtf.Init(&file, data));
  }
  std::string Text() {
    file.Close();
    return FileText(path);
  }
  DRTFGenerator rtf;

 private:
  std::string path;
  VFile file;
};

BrmResult CopySelection(DWordModel& model, const std::vector<DSelection>& selections, const std::string& path) {
  BrmResult rc = model.SetSelectionInternal(static_cast<unsigned>(selections.size()), selections.data(), false);
  VFile file;
  file.Init(path.c_str());
  DVector<CoreClipboard> requests;
  requests.AddItem(CoreClipboard{CoreClipboard::kRichText, &file});
  return rc != NO_ERROR ? rc : model.Copy(&requests);
}

// LibreOffice's reading of every word of each file (lo_format_words.py): the fields after the word,
// up to the paragraph's left margin, of the words before the last paragraph's (whose braces are
// this writer's own words, which other readers skip).
std::vector<std::vector<std::vector<std::string>>> LibreOfficeWords(const std::vector<std::string>& files) {
  std::string out;
  const std::string script = officina::test::SourceDir() + "/lettrino-engine/doc/tests/lo_format_words.py";
  EXPECT_EQ(0, officina::test::RunPythonCached(script, files, &out));
  std::vector<std::vector<std::vector<std::string>>> words;
  bool lastParagraph = false;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_NE(line.rfind("R ", 0), 0u) << line;
    if (line.rfind("F ", 0) == 0) {
      words.emplace_back();
      lastParagraph = false;
    }
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    if (words.empty() || fields.size() != 12 || fields[0] != "W") continue;
    if (fields[1] == "Braces") lastParagraph = true;
    if (lastParagraph) continue;
    fields.pop_back();  // list numbering: not in this rich text
    words.back().push_back(fields);
  }
  return words;
}

TEST(RichTextCopy, WordsOfTheWriter) {
  OpenedDocument doc(RichFixture("rich_text.doc"));
  ASSERT_EQ(NO_ERROR, doc.Open());
  {
    Written w(&doc.model);
    ASSERT_EQ(NO_ERROR, w.rtf.WriteText(u"a{b}c\\d\te\r\x0B\x0C\x01\x13\u00E9"));
    EXPECT_EQ(w.Text(), "{a{\\startbrace}b{\\endbrace}c{\\\\}d{\\tab}e{\\par}{\\line}{\\page}{ }{}\xC3\xA9}");
  }
  {
    Written w(&doc.model);
    DParaFormat format;
    format.alignment = 2;
    format.SetLineSpacing(360, false, false);
    ASSERT_EQ(NO_ERROR, w.rtf.WriteParaFormat(format));
    format.alignment = 3;
    format.leftIndent = 1440;
    format.firstLineIndent = -360;
    format.spaceAfter = 120;
    format.SetLineSpacing(300, true, false);
    ASSERT_EQ(NO_ERROR, w.rtf.WriteParaFormat(format));
    EXPECT_EQ(w.Text(), "\\pard\\qr\\sl360\\simult1\\pard\\qj\\li1440\\fi-360\\sa120\\sl300\\simult0");
  }
  {
    // Font 0 writes no font word; the first other font is index 1 of the table, the first colour 1.
    Written w(&doc.model);
    DCharFormat format;
    format.size = 24;
    ASSERT_EQ(NO_ERROR, w.rtf.WriteCharFormat(format));
    format.bold = format.italic = format.strike = format.doubleStrike = format.smallCaps = format.allCaps = 1;
    format.underline = 1;
    format.size = 32;
    format.verticalPosition = 1;
    format.colour = 0xFF0000;
    format.fontIndex = 2;
    ASSERT_EQ(NO_ERROR, w.rtf.WriteCharFormat(format));
    format.Clear();
    format.size = 24;
    format.verticalPosition = 2;
    format.colour = 0xFF0000;
    format.SetSimpleTextBackground(0x00FF00);
    ASSERT_EQ(NO_ERROR, w.rtf.WriteCharFormat(format));
    ASSERT_EQ(NO_ERROR, w.rtf.WriteHeader());
    const std::string text = w.Text();
    EXPECT_EQ(text.substr(0, text.find("{\\colortbl")).substr(0, 46), "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0\\");
    EXPECT_NE(text.find("{\\colortbl;\\red255\\green0\\blue0;\\red0\\green255\\blue0;}\\plain\\plain\\b\\i\\ul1\\fs32\\up"
                        "\\caps\\scaps\\strike\\strikedl\\cf1\\f1\\plain\\dn\\cf1\\cb2}"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("{\\f1\\fnil\\fcharset0\\fprq0 "), std::string::npos) << text;
  }
  {
    // No colours used: the table still stands, empty but for the automatic entry.
    Written w(&doc.model);
    ASSERT_EQ(NO_ERROR, w.rtf.WriteHeader());
    const std::string text = w.Text();
    EXPECT_EQ(text.substr(text.size() - 13), "{\\colortbl;}}");
  }
}

// The whole main text copied; LibreOffice reads every word of the copy with the formats it reads in
// the document (the last paragraph's braces are words of this writer's own, which other readers
// skip: its words are left out).
TEST(RichTextCopy, LibreOfficeReadsTheCopyAsTheDocument) {
  OpenedDocument doc(RichFixture("rich_text.doc"));
  ASSERT_EQ(NO_ERROR, doc.Open());
  unsigned end = 0;
  ASSERT_EQ(NO_ERROR, doc.model.GetDomainRange(kDomainMain, nullptr, &end));
  const std::string rtf = officina::test::MakeTempDir() + "/copy.rtf";
  ASSERT_EQ(NO_ERROR, CopySelection(doc.model, {DSelection{0, end}}, rtf));
  const std::string text = FileText(rtf);
  ASSERT_EQ(text.rfind("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0", 0), 0u) << text;
  EXPECT_EQ(text.back(), '}');
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const auto words = LibreOfficeWords({RichFixture("rich_text.doc"), rtf});
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].size(), 19u);
  EXPECT_EQ(words[0], words[1]);
}

TEST(RichTextCopy, HiddenTextAloneLeavesTheFileEmpty) {
  OpenedDocument doc(RichFixture("formats_hidden.doc"));
  ASSERT_EQ(NO_ERROR, doc.Open());
  const std::string main = doc.MainText();
  const size_t at = main.find("Hidden");
  ASSERT_NE(at, std::string::npos) << main;
  const std::string rtf = officina::test::MakeTempDir() + "/hidden.rtf";
  ASSERT_EQ(NO_ERROR, CopySelection(doc.model, {DSelection{unsigned(at), unsigned(at + 6)}}, rtf));
  EXPECT_EQ(FileText(rtf), "");
}


// The reader's tokens: words with and without numbers (negative, saturated), a word followed by a
// space (which the writer never writes: unrecognised; the space ends a word), text up to a
// separator, braces.
TEST(RichTextPaste, TokensOfTheReader) {
  const std::string path = officina::test::MakeTempDir() + "/tokens.rtf";
  const std::string bytes = "{\\rtf1\\fs\\fi-360\\par \\b0\\li99999999999 ab;cd\\\\\\qr}";
  ASSERT_TRUE(officina::test::WriteFileBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.end())));
  VFile file;
  file.Init(path.c_str());
  ASSERT_EQ(NO_ERROR, file.Open(VFile::kReadOnly));
  DRTFParser parser;
  ASSERT_EQ(NO_ERROR, parser.Init(&file));
  const struct {
    DRTFParser::RTFToken kind;
    bool hasNumber;
    int32_t number;
    const char* text;
  } expected[] = {
      {DRTFParser::kOpenGroup, false, 0, ""},     {DRTFParser::kRtf, true, 1, ""},
      {DRTFParser::kFontSize, false, 0, ""},      {DRTFParser::kFirstIndent, true, -360, ""},
      {DRTFParser::kUnknown, false, 0, ""},       {DRTFParser::kBold, true, 0, ""},
      {DRTFParser::kLeftIndent, true, 2147483647, ""}, {DRTFParser::kText, false, 0, "ab"},
      {DRTFParser::kText, false, 0, ";cd"},       {DRTFParser::kBackslash, false, 0, ""},
      {DRTFParser::kRight, false, 0, ""},         {DRTFParser::kCloseGroup, false, 0, ""},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(static_cast<int>(e.kind));
    DRTFParser::Token token;
    ASSERT_EQ(NO_ERROR, parser.GetNextToken(&token, nullptr));
    EXPECT_EQ(token.kind, e.kind);
    EXPECT_EQ(token.hasNumber, e.hasNumber);
    EXPECT_EQ(token.number, e.number);
    EXPECT_EQ(token.text, e.text);
  }
  DRTFParser::Token token;
  EXPECT_EQ(vfileErrEOF, parser.GetNextToken(&token, nullptr));
}

// A document with an extender that counts the paste's progress and may cancel it.
struct ProgressExtender : FakeExtender {
  using FakeExtender::FakeExtender;
  void PasteProgressStart(bool shown) override { shownStarts += shown ? 1 : 0; }
  void PasteProgressDialogUpdate(uint32_t, bool* cancel) override {
    ++updates;
    if (cancel != nullptr) *cancel = cancelNow;
  }
  int shownStarts = 0, updates = 0;
  bool cancelNow = false;
};

struct PasteTarget {
  explicit PasteTarget(const std::string& path) : folder(officina::test::MakeTempDir()), extender(folder) {
    file.Init(path.c_str());
    unsigned flags = 0;
    opened = model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags);
  }
  ~PasteTarget() { model.CloseFile(); }
  BrmResult Paste(const std::string& rtf, DSelection at) {
    BrmResult rc = model.SetSelectionInternal(1, &at, false);
    VFile clip;
    clip.Init(rtf.c_str());
    const CoreClipboard request{CoreClipboard::kRichText, &clip};
    return rc != NO_ERROR ? rc : model.Paste(&request);
  }
  std::string folder;
  ProgressExtender extender;
  VFile file;
  DWordModel model;
  BrmResult opened = NO_ERROR;
};

std::string CopyOfRichText() {
  OpenedDocument doc(RichFixture("rich_text.doc"));
  EXPECT_EQ(NO_ERROR, doc.Open());
  unsigned end = 0;
  EXPECT_EQ(NO_ERROR, doc.model.GetDomainRange(kDomainMain, nullptr, &end));
  const std::string rtf = officina::test::MakeTempDir() + "/copy.rtf";
  EXPECT_EQ(NO_ERROR, CopySelection(doc.model, {DSelection{0, end}}, rtf));
  return rtf;
}

// The copy pasted at the start of another document: its text comes first, one undo takes it away,
// and the saved document shows LibreOffice every pasted word with the source's formats.
TEST(RichTextPaste, ACopyPastesWithItsFormatsAsOneStep) {
  const std::string rtf = CopyOfRichText();
  OpenedDocument source(RichFixture("rich_text.doc"));
  ASSERT_EQ(NO_ERROR, source.Open());
  const std::string copied = source.MainText();
  const std::string folder = officina::test::MakeTempDir();
  const std::string target = folder + "/pasted.doc";
  ASSERT_TRUE(officina::test::WriteFileBytes(target, doc_test::FileBytes(RichFixture("plain.doc"))));
  PasteTarget doc(target);
  ASSERT_EQ(NO_ERROR, doc.opened);
  const std::string before = StoryText(doc.model, kDomainMain);
  ASSERT_EQ(NO_ERROR, doc.Paste(rtf, DSelection{0, 0}));
  const std::string after = StoryText(doc.model, kDomainMain);
  // The source's last paragraph mark stays its own: the pasted text ends where the target's begins.
  EXPECT_EQ(after, copied.substr(0, copied.size() - 1) + "|" + before) << after;
  ASSERT_EQ(NO_ERROR, doc.model.Undo());
  EXPECT_EQ(StoryText(doc.model, kDomainMain), before);
  ASSERT_EQ(NO_ERROR, doc.model.Redo());
  EXPECT_EQ(StoryText(doc.model, kDomainMain), after);
  ASSERT_EQ(NO_ERROR, doc.model.SaveFile());
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const auto words = LibreOfficeWords({RichFixture("rich_text.doc"), target});
  ASSERT_EQ(words.size(), 2u);
  ASSERT_GE(words[1].size(), 19u);
  EXPECT_EQ(words[0], std::vector<std::vector<std::string>>(words[1].begin(), words[1].begin() + 19));
}

TEST(RichTextPaste, RangesEmptyFilesProgressAndCancel) {
  const std::string rtf = CopyOfRichText();
  const std::string folder = officina::test::MakeTempDir();
  const std::string target = folder + "/t.doc";
  const auto fresh = [&] {
    ASSERT_TRUE(officina::test::WriteFileBytes(target, doc_test::FileBytes(RichFixture("plain.doc"))));
  };
  fresh();
  std::string original;
  {
    PasteTarget doc(target);
    ASSERT_EQ(NO_ERROR, doc.opened);
    original = StoryText(doc.model, kDomainMain);
    // Over a selected range: the range goes, the pasted text takes its place.
    ASSERT_EQ(NO_ERROR, doc.Paste(rtf, DSelection{0, 3}));
    const std::string text = StoryText(doc.model, kDomainMain);
    EXPECT_EQ(text.substr(0, 5), "Plain");
    EXPECT_NE(text.find("end|" + original.substr(3)), std::string::npos) << text;
    // The copy is below 10000 bytes: no progress shown.
    EXPECT_EQ(doc.extender.shownStarts, 0);
  }
  fresh();
  {
    // A file without text over a range deletes the range.
    PasteTarget doc(target);
    const std::string empty = folder + "/empty.rtf";
    const std::string bytes = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;}}";
    ASSERT_TRUE(officina::test::WriteFileBytes(empty, std::vector<uint8_t>(bytes.begin(), bytes.end())));
    ASSERT_EQ(NO_ERROR, doc.Paste(empty, DSelection{0, 3}));
    EXPECT_EQ(StoryText(doc.model, kDomainMain), original.substr(3));
  }
  // A file of 10001 bytes shows the progress; cancelled, the document is as it was.
  std::string big = "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;}";
  while (big.size() < 9980) big += "{\\pard\\plain{word }}";
  big.resize(9980);
  big += std::string(10000 - big.size(), 'x') + "}";
  const std::string large = folder + "/large.rtf";
  ASSERT_TRUE(officina::test::WriteFileBytes(large, std::vector<uint8_t>(big.begin(), big.end())));
  ASSERT_EQ(big.size(), 10001u);
  fresh();
  {
    PasteTarget doc(target);
    doc.extender.cancelNow = true;
    ASSERT_EQ(NO_ERROR, doc.Paste(large, DSelection{0, 0}));
    EXPECT_EQ(doc.extender.shownStarts, 1);
    EXPECT_GE(doc.extender.updates, 1);
    EXPECT_EQ(StoryText(doc.model, kDomainMain), original);
  }
}

}  // namespace
}  // namespace lettrino::test
