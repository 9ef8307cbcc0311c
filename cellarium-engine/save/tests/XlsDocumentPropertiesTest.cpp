/*
 * Checks two reads from the engine's model: the summary information of a newly created workbook,
 * and the merged ranges of a corpus sheet against a fixed list.
 */
#include <gtest/gtest.h>

#include "cellarium-engine/model/XlsSheetObjects.h"
#include "cellarium-engine/save/tests/SaveTestSupport.h"

namespace {

using save_test::Book;

TEST(XlsDocumentProperties, ANewWorkbookHasNone) {
  Book book;
  ASSERT_EQ(book.Create(), NO_ERROR);
  doc_props_t props{};
  // Having no properties is not an error: the call succeeds and the creation time stays 0.
  EXPECT_EQ(xls_get_summary_information(book.wb, &props), NO_ERROR);
  EXPECT_EQ(props.created, 0u);
}

}  // namespace

namespace {

// The merged ranges of a sheet in record order, as python3-xlrd lists them (rows and columns past
// the end there).
TEST(XlsSheetObjects, MergedRangesOfACorpusSheet) {
  Book book;
  if (book.Open(officina::test::CorpusDir() + "/spreadsheet/12561-1.xls") != NO_ERROR) {
    GTEST_SKIP() << "corpus file absent";
  }
  xls_simple_array merged{};
  ASSERT_EQ(xls_get_merged_cells(book.Sheet(0), &merged), NO_ERROR);
  // Stops the test before the loop reads r[0] to r[3] from a shorter array.
  ASSERT_GE(merged.count, 4u);
  const auto* r = static_cast<const cell_rect_t*>(merged.data);
  // Last rows and columns are inclusive: {32, 8, 33, 8} is two rows of one column, which xlrd
  // gives as (32, 34, 8, 9).
  const cell_rect_t expected[] = {{32, 8, 33, 8}, {30, 6, 31, 6}, {3, 6, 4, 6}, {3, 12, 4, 12}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(r[k].first_row, expected[k].first_row) << k;
    EXPECT_EQ(r[k].first_column, expected[k].first_column) << k;
    EXPECT_EQ(r[k].last_row, expected[k].last_row) << k;
    EXPECT_EQ(r[k].last_column, expected[k].last_column) << k;
  }
  // r points into merged.data, so the array is freed only after the comparisons.
  xls_simple_array_free(&merged);
}

}  // namespace
