// Bounds of the binary word model over a document with a nested table: the data range at each table
// depth, the visible paragraph bounds and the row and cell queries, as tables of cases over tables.doc
// (made by fixtures/make_table_doc.py); then every corpus .doc's stories are walked by the first two.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/doc/tests/StoryText.h"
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
  std::string MainText() { return StoryText(model, kDomainMain); }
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

// Rows: the range from the cache and the properties from the row mark's paragraph properties.
TEST(WordModelBounds, RowFormatAtEachDepth) {
  BoundsDocument doc(TablesDoc());
  ASSERT_EQ(doc.Open(), NO_ERROR);
  struct Case {
    unsigned cp, depth;
    BrmResult result;
    unsigned start, end;
    int cells;
  } cases[] = {
      {7, 1, NO_ERROR, 7, 14, 2},                  // first row, first cell
      {13, 1, NO_ERROR, 7, 14, 2},                 // its row mark
      {15, 1, NO_ERROR, 14, 29, 2},                // second row, nested table included
      {21, 1, NO_ERROR, 14, 29, 2},                // inside the nested table, the outer row
      {28, 1, NO_ERROR, 14, 29, 2},                // the outer row mark after the nested table
      {21, 2, NO_ERROR, 20, 27, 2},                // the nested row
      {26, 2, NO_ERROR, 20, 27, 2},                // its row mark
      {0, 1, generalErrInvalidParameter, 0, 0, 0},  // text before the table holds no row
      {8, 0, generalErrInvalidParameter, 0, 0, 0},  // depth 0 is no table
      {8, 2, generalErrInvalidParameter, 0, 0, 0},  // no nested table there
      {30, 1, generalErrInvalidParameter, 0, 0, 0}, // text after the table
      {47, 1, wdmErrOffsetOutsideDomain, 0, 0, 0},  // the story's end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cp " << c.cp << " depth " << c.depth);
    unsigned start = 0, end = 0;
    wdSmallTAP tap;
    ASSERT_EQ(doc.model.GetRowFormat(kDomainMain, c.cp, c.depth, &start, &end, &tap), c.result);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
    if (c.result != NO_ERROR) continue;
    ASSERT_EQ(tap.itcMac, c.cells);
    for (int i = 0; i < tap.itcMac; ++i) EXPECT_LT(tap.rgdxaCenter[i], tap.rgdxaCenter[i + 1]) << "boundary " << i;
  }
  wdSmallTAP outer, second, nested;
  ASSERT_EQ(doc.model.GetRowFormat(kDomainMain, 8, 1, nullptr, nullptr, &outer), NO_ERROR) << "ranges may be null";
  ASSERT_EQ(doc.model.GetRowFormat(kDomainMain, 15, 1, nullptr, nullptr, &second), NO_ERROR);
  ASSERT_EQ(doc.model.GetRowFormat(kDomainMain, 21, 2, nullptr, nullptr, &nested), NO_ERROR);
  for (int i = 0; i <= 2; ++i) EXPECT_EQ(outer.rgdxaCenter[i], second.rgdxaCenter[i]) << "both rows share columns";
  EXPECT_LE(nested.rgdxaCenter[2] - nested.rgdxaCenter[0], second.rgdxaCenter[2] - second.rgdxaCenter[1])
      << "the nested table fits its cell";
  unsigned start = 0;
  EXPECT_EQ(doc.model.GetRowFormat(kDomainMain, 8, 1, &start, nullptr, nullptr), NO_ERROR) << "the TAP may be null";
  EXPECT_EQ(start, 7u);
}

// Cells end at their marks: '\a' at every depth, a paragraph mark with the inner-cell property in a
// nested table; a nested table lies inside the outer cell that holds it.
TEST(WordModelBounds, CellRangeIndexAndCellByIndex) {
  BoundsDocument doc(TablesDoc());
  ASSERT_EQ(doc.Open(), NO_ERROR);
  struct Case {
    unsigned cp, depth;
    BrmResult result;
    unsigned start, end, index;
  } cases[] = {
      {7, 1, NO_ERROR, 7, 10, 0},    // A1
      {9, 1, NO_ERROR, 7, 10, 0},    // its cell mark
      {11, 1, NO_ERROR, 10, 13, 1},  // B1
      {15, 1, NO_ERROR, 14, 17, 0},  // A2
      {18, 1, NO_ERROR, 17, 28, 1},  // B2's paragraph, a plain mark at depth 1
      {21, 1, NO_ERROR, 17, 28, 1},  // the nested table belongs to B2
      {27, 1, NO_ERROR, 17, 28, 1},  // B2's cell mark
      {21, 2, NO_ERROR, 20, 23, 0},  // N1, ended by a paragraph mark
      {24, 2, NO_ERROR, 23, 26, 1},  // N2
      {18, 2, generalErrInvalidParameter, 0, 0, 0},
      {0, 1, generalErrInvalidParameter, 0, 0, 0},
      {8, 0, generalErrInvalidParameter, 0, 0, 0},
      {47, 1, wdmErrOffsetOutsideDomain, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cp " << c.cp << " depth " << c.depth);
    unsigned start = 0, end = 0, index = 99;
    ASSERT_EQ(doc.model.GetCellRange(kDomainMain, c.cp, c.depth, &start, &end), c.result);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
    ASSERT_EQ(doc.model.GetCellIndex(kDomainMain, c.cp, c.depth, &index), c.result);
    if (c.result != NO_ERROR) continue;
    EXPECT_EQ(index, c.index);
    unsigned byIndexStart = 0, byIndexEnd = 0;
    ASSERT_EQ(doc.model.GetCellRangeFromCellIndex(kDomainMain, c.cp, c.depth, index, &byIndexStart, &byIndexEnd),
              NO_ERROR);
    EXPECT_EQ(byIndexStart, c.start);
    EXPECT_EQ(byIndexEnd, c.end);
  }
  struct IndexCase {
    unsigned cp, depth, index;
    BrmResult result;
  } beyond[] = {
      {8, 1, 2, wdmErrEntryIndexOutOfRange},   // the row mark is no cell
      {15, 1, 2, wdmErrEntryIndexOutOfRange},
      {21, 2, 2, wdmErrEntryIndexOutOfRange},
      {21, 2, 64, wdmErrEntryIndexOutOfRange},
      {8, 1, 0xFFFFFFFFu, wdmErrEntryIndexOutOfRange},
  };
  for (const IndexCase& c : beyond) {
    SCOPED_TRACE(testing::Message() << "cp " << c.cp << " depth " << c.depth << " cell " << c.index);
    EXPECT_EQ(doc.model.GetCellRangeFromCellIndex(kDomainMain, c.cp, c.depth, c.index, nullptr, nullptr), c.result);
  }
  EXPECT_EQ(doc.model.GetCellIndex(kDomainMain, 8, 1, nullptr), generalErrNULLPointer);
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

// Every row of every main-story table of every corpus .doc, at every depth, walked as layout walks
// it: each cell holds its position, lies inside the row and moves on, and its index and the cell of
// that index agree; the rows whose cell marks differ from their stored cell count are counted.
TEST(WordModelBounds, CorpusTableRowsWalk) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  int rows = 0, cells = 0, otherCount = 0;
  std::function<void(BoundsDocument&, unsigned, unsigned, unsigned)> walkTable;
  walkTable = [&](BoundsDocument& doc, unsigned from, unsigned to, unsigned depth) {
    for (unsigned row = from; row < to;) {
      unsigned rowStart = 0, rowEnd = 0;
      wdSmallTAP tap;
      ASSERT_EQ(doc.model.GetRowFormat(kDomainMain, row, depth, &rowStart, &rowEnd, &tap), NO_ERROR) << "cp " << row;
      ASSERT_TRUE(rowStart <= row && row < rowEnd && rowEnd <= to) << "row at " << row << ": " << rowStart << ".." << rowEnd;
      ASSERT_TRUE(tap.itcMac >= 0 && tap.itcMac <= kMaxTableCells) << tap.itcMac;
      ++rows;
      unsigned n = 0;
      for (unsigned cell = rowStart; cell + 1 < rowEnd; ++n) {
        unsigned start = 0, end = 0, index = 0, byIndexStart = 0, byIndexEnd = 0;
        ASSERT_EQ(doc.model.GetCellRange(kDomainMain, cell, depth, &start, &end), NO_ERROR) << "cp " << cell;
        ASSERT_TRUE(start == cell && cell < end && end <= rowEnd) << "cell at " << cell << ": " << start << ".." << end << " in row " << rowStart << ".." << rowEnd;
        ASSERT_EQ(doc.model.GetCellIndex(kDomainMain, cell, depth, &index), NO_ERROR) << "cp " << cell;
        ASSERT_EQ(index, n) << "cp " << cell;
        ASSERT_EQ(doc.model.GetCellRangeFromCellIndex(kDomainMain, row, depth, n, &byIndexStart, &byIndexEnd), NO_ERROR);
        ASSERT_EQ(byIndexStart, start);
        ASSERT_EQ(byIndexEnd, end);
        // Nested tables inside the cell.
        for (unsigned at = start; at < end;) {
          unsigned itemStart = kNoLimit, itemEnd = kNoLimit;
          IDataProvider::DDataType type = IDataProvider::kDataText;
          ASSERT_EQ(doc.model.GetDataRange(kDomainMain, at, depth, &itemStart, &itemEnd, &type), NO_ERROR);
          ASSERT_GT(itemEnd, at);
          if (type == IDataProvider::kDataTable) walkTable(doc, at, std::min(itemEnd, end), depth + 1);
          at = itemEnd;
        }
        ++cells;
        cell = end;
      }
      if (static_cast<int>(n) != tap.itcMac) ++otherCount;
      row = rowEnd;
    }
  };
  for (const std::string& name : officina::test::FilesIn(corpus + "/document")) {
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".doc") != 0) continue;
    BoundsDocument doc(corpus + "/document/" + name);
    if (doc.Open() != NO_ERROR) continue;
    SCOPED_TRACE(name);
    unsigned first = 0, last = 0;
    ASSERT_EQ(doc.model.GetDomainRange(kDomainMain, &first, &last), NO_ERROR);
    for (unsigned cp = first; cp < last;) {
      unsigned start = kNoLimit, end = kNoLimit;
      IDataProvider::DDataType type = IDataProvider::kDataText;
      ASSERT_EQ(doc.model.GetDataRange(kDomainMain, cp, 0, &start, &end, &type), NO_ERROR);
      if (type == IDataProvider::kDataTable) walkTable(doc, cp, end, 1);
      if (HasFatalFailure()) return;
      cp = end;
    }
  }
  std::printf("table rows walked: %d rows, %d cells; %d rows whose cell marks differ from their cell count\n", rows,
              cells, otherCount);
  EXPECT_GT(rows, 0);
}

}  // namespace
}  // namespace lettrino::test
