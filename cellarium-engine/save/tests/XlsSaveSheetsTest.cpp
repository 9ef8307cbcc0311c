#include <gtest/gtest.h>

#include <sstream>

#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/model/XlsSheets.h"
#include "cellarium-engine/save/tests/SaveTestSupport.h"

namespace {

using save_test::Book;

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
    for (uint32_t i = 0; i < book.wb->sheet_info.count; ++i) {
      ASSERT_EQ(xls_set_sheet_name(book.wb->sheets[i], open_test::Wide("X" + std::to_string(i)).data()), NO_ERROR);
    }
    for (uint32_t i = 0; i < book.wb->sheet_info.count; ++i) {
      const std::string name = i < c.sheets.size() ? c.sheets[i] : "Other" + std::to_string(i);
      ASSERT_EQ(xls_set_sheet_name(book.wb->sheets[i], open_test::Wide(name).data()), NO_ERROR);
    }
    uint16_t* made = nullptr;
    const std::vector<uint16_t> prefix = open_test::Wide(c.prefix != nullptr ? c.prefix : "");
    ASSERT_EQ(xls_autogen_name(book.wb, &made, c.prefix != nullptr ? prefix.data() : nullptr), NO_ERROR);
    EXPECT_EQ(Name(made), c.expected);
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
  ASSERT_EQ(xls_sheet_insertnew(book.wb, book.Sheet(3), &made, nullptr), NO_ERROR);  // right of the active one
  EXPECT_EQ(xls_get_active_sheet(book.wb), second);
  ASSERT_EQ(xls_sheet_insertnew(book.wb, nullptr, &made, nullptr), NO_ERROR);
  EXPECT_EQ(Names(book.wb), "Sheet1,Sheet4,Sheet2,Sheet5,Sheet3,Sheet6");
  ASSERT_EQ(book.WriteText(5, 2, 3, "on the new sheet"), NO_ERROR);
  ASSERT_EQ(book.WriteNumber(1, 0, 0, 9), NO_ERROR);
  std::vector<uint8_t> saved;
  ASSERT_EQ(book.Save(true, &saved), NO_ERROR);
  Book again;
  ASSERT_EQ(again.OpenBytes(saved), NO_ERROR);
  EXPECT_EQ(Names(again.wb), "Sheet1,Sheet4,Sheet2,Sheet5,Sheet3,Sheet6");
  EXPECT_EQ(xls_get_active_sheet(again.wb), again.Sheet(2));
  // xlrd agrees about the sheets and the cell on the new one.
  const std::string path = officina::test::MakeTempDir() + "/sheets.xls";
  ASSERT_TRUE(officina::test::WriteFileBytes(path, saved));
  std::string out;
  ASSERT_EQ(officina::test::RunPython(officina::test::SourceDir() + "/cellarium-engine/open/tests/xlrd_cells.py",
                                      {path}, &out),
            0);
  const std::string sheet6 = open_test::Hex16(open_test::Wide("Sheet6").data());
  EXPECT_NE(out.find("S " + sheet6 + "\nC 3 2 T " + open_test::Hex16(open_test::Wide("on the new sheet").data())),
            std::string::npos)
      << out;
}

TEST(XlsSheets, InsertionIsRefusedWhileCellsAreUnsupported) {
  Book book;
  if (book.Open(officina::test::CorpusDir() + "/spreadsheet/57231_MixedGasReport.xls") != NO_ERROR) {
    GTEST_SKIP() << "corpus file absent";
  }
  ASSERT_TRUE(xls_has_unsupported_cells(book.wb));
  const uint32_t count = book.wb->sheet_info.count;
  xls_sheet_t* made = nullptr;
  EXPECT_EQ(xls_sheet_insertnew(book.wb, nullptr, &made, nullptr), kCellErrUnsupportedCells);
  EXPECT_EQ(book.wb->sheet_info.count, count);
}

}  // namespace
