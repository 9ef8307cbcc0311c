// A new empty Word 97-2003 document: the binary model opens it with one paragraph mark and its default
// formats, types into it and saves it; python3-olefile finds its two streams, antiword reads it, LibreOffice converts it; a target
// that cannot be written gives a code and leaves nothing, an existing one is replaced whole.
#include <gtest/gtest.h>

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
