// A new empty Word 97-2003 document: the binary model opens it with one paragraph mark and its default
// formats, types into it and saves it; python3-olefile finds its two streams, antiword reads it, LibreOffice converts it; a target
// that cannot be written gives a code and leaves nothing, an existing one is replaced whole.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "lettrino-engine/doc/DWordFileCreator.h"
#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/tests/support/AntiwordText.h"
#include "lettrino-engine/tests/support/KilledSession.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace word_file_creator_test {

using namespace lettrino;

// Creates the document at path; the streams are built in a working folder of their own, which must be
// empty again afterwards, whether the creation succeeded or not.
BrmResult Create(const std::string& path) {
  const std::string working = officina::test::MakeTempDir();
  lettrino::test::FakeExtender extender(working);
  VFile target;
  target.Init(path.c_str());
  BrmResult rc = NO_ERROR;
  {
    DWordFileCreator creator(&extender);
    rc = creator.CreateFile(&target);
  }
  EXPECT_EQ(std::vector<std::string>{}, officina::test::FilesIn(working));
  return rc;
}

}  // namespace word_file_creator_test

using namespace word_file_creator_test;

TEST(WordFileCreator, AnEmptyDocumentOpensWithOneParagraphMark) {
  const std::string folder = officina::test::MakeTempDir();
  const std::string path = folder + "/new.doc";
  ASSERT_EQ(NO_ERROR, Create(path));
  EXPECT_EQ(std::vector<std::string>{"new.doc"}, officina::test::FilesIn(folder));
  lettrino::test::FakeExtender extender(officina::test::MakeTempDir());
  VFile file;
  file.Init(path.c_str());
  DWordModel model;
  unsigned flags = 0;
  ASSERT_EQ(NO_ERROR, model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags));
  unsigned start = 0, end = 0;
  ASSERT_EQ(NO_ERROR, model.GetDomainRange(kDomainMain, &start, &end));
  EXPECT_EQ(1u, end);
  VString text;
  ASSERT_EQ(NO_ERROR, model.GetText(kDomainMain, 0, end, &text));
  ASSERT_EQ(1u, text.GetNumChars());
  EXPECT_EQ(13, text.GetUCharAt(0));
  wdSmallCHP chp;
  ASSERT_EQ(NO_ERROR, model.GetCharacterFormat(0, &start, &end, &chp));
  EXPECT_EQ(24, chp.hps);
  // It takes typing and saves it.
  ASSERT_EQ(NO_ERROR, lettrino::test::TypeWord(&model, 1, true));
  ASSERT_EQ(NO_ERROR, model.SaveFile());
  EXPECT_EQ(NO_ERROR, model.CloseFile());
  DWordModel reopened;
  flags = 0;
  ASSERT_EQ(NO_ERROR, reopened.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags));
  EXPECT_EQ(lettrino::test::Words(1) + u"\r", lettrino::test::MainText(&reopened));
  EXPECT_EQ(NO_ERROR, reopened.CloseFile());
}

TEST(WordFileCreator, OlefileAntiwordAndLibreOfficeReadIt) {
  const std::string path = officina::test::MakeTempDir() + "/blank.doc";
  ASSERT_EQ(NO_ERROR, Create(path));
  std::string streams;
  ASSERT_EQ(0, officina::test::RunPython(officina::test::SourceDir() + "/lettrino-engine/doc/tests/new_doc_streams.py",
                                         {path}, &streams));
  EXPECT_EQ("F " + path + "\nS 1Table 4096\nS WordDocument 4096\n", streams);
  const std::map<std::string, std::string> letters = lettrino::test::AntiwordLetters({path});
  ASSERT_EQ(1u, letters.count(path)) << "antiword refused the document";
  EXPECT_EQ("", letters.at(path));
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string texts = officina::test::LibreOfficeStore({path}, "Text", "txt");
  ASSERT_NE("", texts);
  std::vector<uint8_t> text;
  ASSERT_TRUE(officina::test::ReadFileBytes(texts + "/blank.txt", &text)) << "LibreOffice did not convert it";
  // A byte-order mark, then the one paragraph's line.
  EXPECT_EQ("\xEF\xBB\xBF\n", std::string(text.begin(), text.end()));
}

// A target in a folder that does not exist gives a code and leaves nothing; an existing file is
// replaced whole by the new document.
TEST(WordFileCreator, AFailedCreateLeavesNothingAndAnExistingFileIsReplaced) {
  const std::string folder = officina::test::MakeTempDir();
  EXPECT_NE(NO_ERROR, Create(folder + "/absent/new.doc"));
  EXPECT_EQ(std::vector<std::string>{}, officina::test::FilesIn(folder));
  const std::string path = folder + "/old.doc";
  ASSERT_TRUE(officina::test::WriteFileBytes(path, std::vector<uint8_t>(20000, 'x')));
  ASSERT_EQ(NO_ERROR, Create(path));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(officina::test::ReadFileBytes(path, &bytes));
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(std::vector<uint8_t>({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}),
            std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8));
  EXPECT_LT(bytes.size(), 20000u);
  EXPECT_EQ(std::vector<std::string>{"old.doc"}, officina::test::FilesIn(folder));
}

namespace word_file_creator_test {

// A document made from a text file of the given bytes, read as the format says.
BrmResult CreateFromText(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes,
                         ltn_file_format_type format) {
  const std::string textPath = folder + "/" + name + ".txt";
  EXPECT_TRUE(officina::test::WriteFileBytes(textPath, bytes));
  const std::string working = officina::test::MakeTempDir();
  lettrino::test::FakeExtender extender(working);
  VFile target, text;
  target.Init((folder + "/" + name + ".doc").c_str());
  text.Init(textPath.c_str());
  EXPECT_EQ(NO_ERROR, text.Open(VFile::kReadOnly));
  BrmResult rc = NO_ERROR;
  {
    DWordFileCreator creator(&extender);
    rc = creator.CreateFile(&target, &text, format, VString::kEncodingWindows1252);
  }
  text.Close();
  EXPECT_EQ(std::vector<std::string>{}, officina::test::FilesIn(working));
  return rc;
}

std::u16string OpenedMainText(const std::string& path) {
  lettrino::test::FakeExtender extender(officina::test::MakeTempDir());
  VFile file;
  file.Init(path.c_str());
  DWordModel model;
  unsigned flags = 0;
  EXPECT_EQ(NO_ERROR, model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags));
  const std::u16string text = lettrino::test::MainText(&model);
  EXPECT_EQ(NO_ERROR, model.CloseFile());
  return text;
}

std::vector<uint8_t> TextBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<uint8_t> Utf16(const std::u16string& text, bool little) {
  std::vector<uint8_t> bytes = little ? std::vector<uint8_t>{0xFF, 0xFE} : std::vector<uint8_t>{0xFE, 0xFF};
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(little ? c & 0xFF : c >> 8));
    bytes.push_back(static_cast<uint8_t>(little ? c >> 8 : c & 0xFF));
  }
  return bytes;
}

}  // namespace word_file_creator_test

// Text files of each format become documents with a paragraph per line, the line ending that ends the
// file being the document's own last paragraph mark: the model reads them back; antiword and
// LibreOffice read the same lines.
TEST(WordFileCreator, TextFilesBecomeOneParagraphPerLine) {
  const std::string folder = officina::test::MakeTempDir();
  std::string thirty;
  std::u16string thirtyText;
  for (int i = 1; i <= 30; ++i) {
    thirty += "line " + std::to_string(i) + "\n";
    for (char c : "line " + std::to_string(i)) thirtyText.push_back(static_cast<char16_t>(c));
    thirtyText += u"\r";
  }
  // A euro sign whose three UTF-8 bytes straddle the first 10240-byte piece.
  std::string straddling = "\xEF\xBB\xBF" + std::string(10236, 'a') + "\xE2\x82\xAC" + "\r\nend";
  const struct {
    std::string name;
    std::vector<uint8_t> bytes;
    ltn_file_format_type format;
    std::u16string text;  // the main text
  } cases[] = {
      {"thirty", TextBytes(thirty), LTN_FORMAT_TEXT, thirtyText},
      {"endings", TextBytes("a\n\nb\r\nc\rd"), LTN_FORMAT_TEXT, u"a\r\rb\rc\rd\r"},
      {"blank last line", TextBytes("a\n\n"), LTN_FORMAT_TEXT, u"a\r\r"},
      {"straddling", TextBytes(straddling), LTN_FORMAT_TEXT_UTF8_BOM, std::u16string(10236, u'a') + u"\u20AC\rend\r"},
      {"little", Utf16(u"Gr\u00FC\u00DFe\r\nzwei", true), LTN_FORMAT_TEXT_UTF16_LE, u"Gr\u00FC\u00DFe\rzwei\r"},
      {"big", Utf16(u"\u0394\u03B5\u03BB\u03C4\u03B1\nb", false), LTN_FORMAT_TEXT_UTF16_BE,
       u"\u0394\u03B5\u03BB\u03C4\u03B1\rb\r"},
      {"empty", {}, LTN_FORMAT_TEXT, u"\r"},
  };
  std::vector<std::string> docs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(NO_ERROR, CreateFromText(folder, c.name, c.bytes, c.format));
    docs.push_back(folder + "/" + c.name + ".doc");
    EXPECT_EQ(OpenedMainText(docs.back()), c.text);
  }
  const std::map<std::string, std::string> letters = lettrino::test::AntiwordLetters(docs);
  for (size_t i = 0; i < docs.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    ASSERT_EQ(1u, letters.count(docs[i])) << "antiword refused the document";
    EXPECT_EQ(letters.at(docs[i]), lettrino::test::LettersOutsideFieldCodes(cases[i].text));
  }
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string texts = officina::test::LibreOfficeStore(docs, "Text", "txt");
  ASSERT_NE("", texts);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(officina::test::ReadFileBytes(texts + "/" + c.name + ".txt", &bytes));
    std::string theirs(bytes.begin(), bytes.end());
    if (theirs.compare(0, 3, "\xEF\xBB\xBF") == 0) theirs.erase(0, 3);
    std::u16string lines = c.text;
    for (char16_t& unit : lines)
      if (unit == u'\r') unit = u'\n';
    EXPECT_EQ(theirs, officina::test::Utf8(lines));
  }
}

// A text that the document's 32-bit positions cannot hold is refused before anything is written: a
// sparse file of 1.1 GB stands for it.
TEST(WordFileCreator, ATextTooLongForTheDocumentIsRefused) {
  const std::string folder = officina::test::MakeTempDir();
  const std::string textPath = folder + "/huge.txt";
  ASSERT_TRUE(officina::test::WriteFileBytes(textPath, {'a'}));
  ASSERT_EQ(0, truncate(textPath.c_str(), 1100000000));
  lettrino::test::FakeExtender extender(officina::test::MakeTempDir());
  VFile target, text;
  target.Init((folder + "/huge.doc").c_str());
  text.Init(textPath.c_str());
  ASSERT_EQ(NO_ERROR, text.Open(VFile::kReadOnly));
  DWordFileCreator creator(&extender);
  EXPECT_EQ(0x073703FEu, creator.CreateFile(&target, &text, LTN_FORMAT_TEXT, VString::kEncodingWindows1252));
  text.Close();
  EXPECT_EQ(std::vector<std::string>{"huge.txt"}, officina::test::FilesIn(folder));
}
