// Bounds of the binary word model over a document with a nested table: the data range at each table
// depth and the visible paragraph bounds, as tables of cases over tables.doc (made by
// fixtures/make_table_doc.py); then every corpus .doc's main story is walked by both.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/tests/support/CorpusDocs.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {
namespace {

constexpr unsigned kNoLimit = 0x7FFE7FFE;

struct BoundsDocument {
  explicit BoundsDocument(const std::string& path) : folder(officina::test::MakeTempDir()), extender(folder) {
    file.Init(path.c_str());
  }
  BrmResult Open() {
    unsigned flags = 0;
    return model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags);
  }
  // The main story's text, with each character as one char (non-ASCII as '?').
  std::string MainText() {
    unsigned start = 0, end = 0;
    EXPECT_EQ(model.GetDomainRange(kDomainMain, &start, &end), NO_ERROR);
    VString text;
    EXPECT_EQ(model.GetText(kDomainMain, 0, end, &text), NO_ERROR);
    std::string out;
    for (unsigned i = 0; i < text.GetNumChars(); ++i) {
      const unsigned c = text.GetUCharAt(i);
      out += c == 13 ? '|' : c == 7 ? '#' : (c >= 32 && c < 127 ? static_cast<char>(c) : '?');
    }
    return out;
  }
  ~BoundsDocument() { model.CloseFile(); }

  std::string folder;
  FakeExtender extender;
  VFile file;
  DWordModel model;
};

std::string TablesDoc() { return officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/tables.doc"; }

// Main text: "Before|A1#B1##A2#B2|N1|N2||##Joined|Tail|After|" (| paragraph marks, # cell marks).
// Depth 1 holds 7..29 with the nested table at depth 2 over 20..27. LibreOffice leaves the marks
// at 26, 27 and 28 and the text "Joined" hidden; the mark at 35 is displayed.
TEST(WordModelBounds, DataRangeAtEachDepth) {
  BoundsDocument doc(TablesDoc());
  ASSERT_EQ(doc.Open(), NO_ERROR);
  ASSERT_EQ(doc.MainText(), "Before|A1#B1##A2#B2|N1|N2||##Joined|Tail|After|");
  const IDataProvider::DDataType text = IDataProvider::kDataText, table = IDataProvider::kDataTable;
  struct Case {
    unsigned cp, depth, limitStart, limitEnd;
    BrmResult result;
    unsigned start, end;
    IDataProvider::DDataType type;
  } cases[] = {
      {0, 0, kNoLimit, kNoLimit, NO_ERROR, 0, 7, text},      // body text before the table
      {8, 0, kNoLimit, kNoLimit, NO_ERROR, 7, 29, table},    // the outer table, nested one included
      {28, 0, kNoLimit, kNoLimit, NO_ERROR, 7, 29, table},   // its last row end
      {8, 1, kNoLimit, kNoLimit, NO_ERROR, 7, 20, text},     // text of the outer table up to the nested one
      {21, 1, kNoLimit, kNoLimit, NO_ERROR, 20, 27, table},  // the nested table one level deeper
      {21, 2, kNoLimit, kNoLimit, NO_ERROR, 20, 27, text},   // inside the nested table at its own depth
      {28, 1, kNoLimit, kNoLimit, NO_ERROR, 27, 29, text},   // the outer cell and row ends after it
      {30, 0, kNoLimit, kNoLimit, NO_ERROR, 29, 47, text},   // text to the story's end
      {30, 5, kNoLimit, kNoLimit, NO_ERROR, 29, 47, text},   // a depth deeper than any is text
      {15, 1, 14, 17, NO_ERROR, 14, 17, text},               // within limits
      {8, 1, 10, 17, NO_ERROR, 7, 17, text},                 // a limit after the position gives way to it
      {21, 0, 7, 20, NO_ERROR, 7, 23, table},                // the table within limits, position kept
      {47, 0, kNoLimit, kNoLimit, wdmErrOffsetOutsideDomain, kNoLimit, kNoLimit, text},  // the story's end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cp " << c.cp << " depth " << c.depth << " limits " << c.limitStart << ".."
                                    << c.limitEnd);
    unsigned start = c.limitStart, end = c.limitEnd;
    IDataProvider::DDataType type = text;
    ASSERT_EQ(doc.model.GetDataRange(kDomainMain, c.cp, c.depth, &start, &end, &type), c.result);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
    EXPECT_EQ(type, c.type);
  }
  unsigned start = kNoLimit;
  EXPECT_EQ(doc.model.GetDataRange(kDomainMain, 8, 0, &start, nullptr, nullptr), NO_ERROR) << "outputs may be null";
  EXPECT_EQ(start, 7u);
}

TEST(WordModelBounds, VisibleParagraphBoundsJoinHiddenMarks) {
  BoundsDocument doc(TablesDoc());
  ASSERT_EQ(doc.Open(), NO_ERROR);
  struct Case {
    unsigned cp;
    BrmResult result;
    unsigned start, end;
  } cases[] = {
      {0, NO_ERROR, 0, 7},    // first paragraph, displayed mark
      {9, NO_ERROR, 7, 10},   // a cell
      {21, NO_ERROR, 20, 23}, // a nested cell
      {26, NO_ERROR, 26, 36}, // hidden marks 26..28 join the paragraphs through "Joined"
      {29, NO_ERROR, 26, 36}, // and backwards to the first displayed mark before
      {36, NO_ERROR, 36, 41}, // the mark before is displayed: no extension
      {46, NO_ERROR, 41, 47}, // the story's last paragraph
      {47, NO_ERROR, 41, 47}, // the story's end reads as its last character
      {48, wdmErrOffsetOutsideDomain, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cp " << c.cp);
    unsigned start = 0, end = 0;
    ASSERT_EQ(doc.model.GetVisibleParagraphBounds(kDomainMain, c.cp, &start, &end), c.result);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
  }
  unsigned end = 0;
  EXPECT_EQ(doc.model.GetVisibleParagraphBounds(kDomainMain, 30, nullptr, &end), NO_ERROR) << "outputs may be null";
  EXPECT_EQ(end, 36u);
}

// Every story of every corpus .doc walked by both: each range holds its position, lies in the story
// and moves the walk on.
TEST(WordModelBounds, CorpusStoriesWalk) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  int walked = 0;
  for (const std::string& name : officina::test::FilesIn(corpus + "/document")) {
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".doc") != 0) continue;
    BoundsDocument doc(corpus + "/document/" + name);
    if (doc.Open() != NO_ERROR) continue;
    SCOPED_TRACE(name);
    ++walked;
    for (unsigned d = kDomainMain; d <= kDomainHeaderTextbox; ++d) {
      const auto story = static_cast<DomainType>(d);
      unsigned first = 0, last = 0;
      ASSERT_EQ(doc.model.GetDomainRange(story, &first, &last), NO_ERROR);
      for (unsigned cp = first; cp < last;) {
        unsigned start = kNoLimit, end = kNoLimit, paraStart = 0, paraEnd = 0;
        IDataProvider::DDataType type = IDataProvider::kDataText;
        ASSERT_EQ(doc.model.GetDataRange(story, cp, 0, &start, &end, &type), NO_ERROR) << "story " << d << " cp " << cp;
        ASSERT_TRUE(start <= cp && cp < end && end <= last) << "story " << d << " cp " << cp << ": " << start << ".." << end;
        ASSERT_EQ(doc.model.GetVisibleParagraphBounds(story, cp, &paraStart, &paraEnd), NO_ERROR);
        ASSERT_TRUE(paraStart <= cp && cp < paraEnd && paraEnd <= last)
            << "story " << d << " cp " << cp << ": " << paraStart << ".." << paraEnd;
        cp = type == IDataProvider::kDataTable ? end : paraEnd;
      }
    }
  }
  std::printf("bounds walked through every story of %d corpus .doc\n", walked);
}

}  // namespace
}  // namespace lettrino::test
