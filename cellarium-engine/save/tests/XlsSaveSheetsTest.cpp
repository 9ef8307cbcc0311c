/*
 * Checks how new worksheets get their names and places, and that they survive a save. The tests
 * change a workbook in memory through the xls_ functions, then look at its sheet list directly or
 * save it to bytes and read those back. Two tests also write the saved bytes to disk, so that
 * readers independent of this engine can judge them. Sheets are addressed by position, so an
 * insertion shifts the index of the sheets after it while their pointers stay usable.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/model/XlsSheets.h"
#include "cellarium-engine/save/tests/EditOracles.h"
#include "cellarium-engine/save/tests/SaveTestSupport.h"

namespace {

using save_test::Book;

// Keeps the low byte of each 16-bit unit, which is enough for the ASCII names used here; a null
// pointer gives an empty string.
std::string Name(const uint16_t* name) {
  std::string out;
  for (; name != nullptr && *name != 0; ++name) out.push_back(static_cast<char>(*name));
  return out;
}

std::string Names(xls_file* wb) {
  std::string out;
  for (uint32_t i = 0; i < wb->sheet_info.count; ++i) out += (i ? "," : "") + Name(wb->sheets[i]->name);
  return out;
}

// A generated name is the prefix, "Sheet" when null is passed, and the lowest number that makes it
// new. With "sheet1" present, "Sheet1" counts as taken and the result is "Sheet2". The long prefix
// is cut to its first 29 characters before the 1 is added, giving 30 in all.
TEST(XlsSheets, GeneratedNamesAreNewWithoutRegardToCase) {
  struct Case {
    std::vector<std::string> sheets;
    const char* prefix;
    const char* expected;
  };
  const Case cases[] = {
      {{"Sheet1", "Sheet3"}, nullptr, "Sheet2"},
      {{"sheet1"}, nullptr, "Sheet2"},
      {{"Chart1", "CHART2"}, "Chart", "Chart3"},
      {{}, "Abcdefghijklmnopqrstuvwxyz0123456789", "Abcdefghijklmnopqrstuvwxyz0121"},
  };
  for (const Case& c : cases) {
    Book book;
    ASSERT_EQ(book.Create(), NO_ERROR);
    // Moves the default names out of the way first: giving the second sheet the name "Sheet3"
    // would otherwise meet the third sheet, which still bears it.
    for (uint32_t i = 0; i < book.wb->sheet_info.count; ++i) {
      ASSERT_EQ(xls_set_sheet_name(book.wb->sheets[i], open_test::Wide("X" + std::to_string(i)).data()), NO_ERROR);
    }
    for (uint32_t i = 0; i < book.wb->sheet_info.count; ++i) {
      // Sheets beyond the case's list get names that cannot compete with the prefix under test.
      const std::string name = i < c.sheets.size() ? c.sheets[i] : "Other" + std::to_string(i);
      ASSERT_EQ(xls_set_sheet_name(book.wb->sheets[i], open_test::Wide(name).data()), NO_ERROR);
    }
    uint16_t* made = nullptr;
    const std::vector<uint16_t> prefix = open_test::Wide(c.prefix != nullptr ? c.prefix : "");
    ASSERT_EQ(xls_autogen_name(book.wb, &made, c.prefix != nullptr ? prefix.data() : nullptr), NO_ERROR);
    EXPECT_EQ(Name(made), c.expected);
    // The generated name belongs to the caller, who releases it with free.
    std::free(made);
  }
}

TEST(XlsSheets, InsertedSheetsKeepTheActiveSheetAndSaveInOrder) {
  Book book;
  ASSERT_EQ(book.Create(), NO_ERROR);
  ASSERT_EQ(Names(book.wb), "Sheet1,Sheet2,Sheet3");
  xls_sheet_t* second = book.Sheet(1);
  ASSERT_EQ(xls_set_active_sheet(book.wb, second), NO_ERROR);
  EXPECT_EQ(xls_get_active_sheet(book.wb), second);
  xls_sheet_t* made = nullptr;
  ASSERT_EQ(xls_sheet_insertnew(book.wb, second, &made, nullptr), NO_ERROR);  // before the active one
  EXPECT_EQ(Names(book.wb), "Sheet1,Sheet4,Sheet2,Sheet3");
  EXPECT_EQ(xls_get_active_sheet(book.wb), second);
  // Position 3 is now Sheet3, since the first insertion moved it along by one; the new Sheet5
  // lands in front of it.
  ASSERT_EQ(xls_sheet_insertnew(book.wb, book.Sheet(3), &made, nullptr), NO_ERROR);  // right of the active one
  EXPECT_EQ(xls_get_active_sheet(book.wb), second);
  ASSERT_EQ(xls_sheet_insertnew(book.wb, nullptr, &made, nullptr), NO_ERROR);
  EXPECT_EQ(Names(book.wb), "Sheet1,Sheet4,Sheet2,Sheet5,Sheet3,Sheet6");
  // Arguments run sheet, column, row: this is column 2, row 3 of Sheet6, which xlrd_cells.py
  // prints row first as "C 3 2".
  ASSERT_EQ(book.WriteText(5, 2, 3, "on the new sheet"), NO_ERROR);
  ASSERT_EQ(book.WriteNumber(1, 0, 0, 9), NO_ERROR);
  std::vector<uint8_t> saved;
  ASSERT_EQ(book.Save(true, &saved), NO_ERROR);
  Book again;
  ASSERT_EQ(again.OpenBytes(saved), NO_ERROR);
  EXPECT_EQ(Names(again.wb), "Sheet1,Sheet4,Sheet2,Sheet5,Sheet3,Sheet6");
  // The active sheet was at position 1 and is expected at 2, because Sheet4 went in ahead of it.
  EXPECT_EQ(xls_get_active_sheet(again.wb), again.Sheet(2));
  // xlrd agrees about the sheets and the cell on the new one.
  const std::string path = officina::test::MakeTempDir() + "/sheets.xls";
  ASSERT_TRUE(officina::test::WriteFileBytes(path, saved));
  std::string out;
  ASSERT_EQ(officina::test::RunPython(officina::test::SourceDir() + "/cellarium-engine/open/tests/xlrd_cells.py",
                                      {path}, &out),
            0);
  const std::string sheet6 = open_test::Hex16(open_test::Wide("Sheet6").data());
  // The cell's line must follow the sheet's line directly, which ties the text to Sheet6 and makes
  // it the first cell listed there.
  EXPECT_NE(out.find("S " + sheet6 + "\nC 3 2 T " + open_test::Hex16(open_test::Wide("on the new sheet").data())),
            std::string::npos)
      << out;
}

// A sheet inserted first, between and last into workbooks other programs wrote, with cells written
// into it: python3-xlrd and LibreOffice (its .xlsx copy read by python3-openpyxl) read the new sheet
// at its place holding those cells alone, and every other sheet and defined name as before.
TEST(XlsSheets, CellsWrittenIntoAnInsertedSheetReadBack) {
  struct Case {
    const char* corpus;  // null for the LibreOffice-made fixture
    int before;          // the sheet the new one goes in front of, -1 for after the last
  };
  const Case cases[] = {{nullptr, 0}, {nullptr, 1}, {nullptr, -1}, {"SimpleWithComments.xls", 1}, {"47924.xls", 0}};
  const std::string dir = officina::test::MakeTempDir();
  std::vector<save_test::EditCase> edits;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.corpus != nullptr ? c.corpus : "fixture") + " " + std::to_string(c.before));
    if (c.corpus != nullptr && !save_test::HaveCorpus(c.corpus)) continue;
    const std::string source = c.corpus != nullptr ? save_test::Corpus(c.corpus) : save_test::OfficeEditsFixture();
    Book book;
    ASSERT_EQ(book.Open(source), NO_ERROR);
    ASSERT_FALSE(xls_has_unsupported_cells(book.wb));
    xls_sheet_t* sheet = nullptr;
    ASSERT_EQ(xls_sheet_insertnew(book.wb, c.before < 0 ? nullptr : book.Sheet(uint32_t(c.before)), &sheet, nullptr),
              NO_ERROR);
    // The count is read after the insertion, so count - 1 is the appended sheet; otherwise the new
    // sheet takes over the position of the one it was put before.
    const uint32_t index = c.before < 0 ? book.wb->sheet_info.count - 1 : uint32_t(c.before);
    ASSERT_EQ(book.Sheet(index), sheet);
    ASSERT_EQ(book.WriteNumber(index, 0, 0, 12.25), NO_ERROR);
    ASSERT_EQ(book.WriteText(index, 3, 40, "in a new sheet"), NO_ERROR);
    std::vector<uint8_t> saved;
    ASSERT_EQ(book.Save(true, &saved), NO_ERROR);
    // Numbering by the edits gathered so far keeps the file names distinct, also when a corpus
    // file is absent and its case is skipped.
    const std::string path = dir + "/" + std::to_string(edits.size()) + "-inserted.xls";
    ASSERT_TRUE(officina::test::WriteFileBytes(path, saved));
    // WrittenNumber and WrittenText take the row first, the reverse of the writing calls above:
    // column 3, row 40 becomes (40, 3).
    edits.push_back(save_test::EditCase{source, path, index, "insert-sheet",
                                        save_test::WrittenNumber(0, 0, 12.25) + ";" +
                                            save_test::WrittenText(40, 3, "in a new sheet")});
  }
  // The readers run once over all the gathered cases; xlrd comes first, so its check is made even
  // where LibreOffice is absent and the test ends as skipped.
  save_test::ExpectXlrdReadsTheEdits(edits);
  if (!save_test::ExpectOfficeReadsTheEdits(edits)) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
}

TEST(XlsSheets, InsertionIsRefusedWhileCellsAreUnsupported) {
  Book book;
  if (book.Open(officina::test::CorpusDir() + "/spreadsheet/57231_MixedGasReport.xls") != NO_ERROR) {
    GTEST_SKIP() << "corpus file absent";
  }
  ASSERT_TRUE(xls_has_unsupported_cells(book.wb));
  // Taken before the attempt, to show that a refused insertion leaves no half-added sheet behind.
  const uint32_t count = book.wb->sheet_info.count;
  xls_sheet_t* made = nullptr;
  EXPECT_EQ(xls_sheet_insertnew(book.wb, nullptr, &made, nullptr), kCellErrUnsupportedCells);
  EXPECT_EQ(book.wb->sheet_info.count, count);
}

}  // namespace
