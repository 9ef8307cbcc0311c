// Hiding, showing and freezing rows and columns: refusals, protection by bit, the order of the two
// indexes, the frozen pane the program is told about, and undo.
#include <string>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/RowsColumns.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/interface/tests/EntryTestSupport.h"

namespace {

using namespace entry_test;


// Drives the hide, show, freeze and unfreeze entry points and checks the outcome in the workbook
// model itself. The three helpers read hidden state and the pane straight from the sheet handle,
// so an entry point that reports success without changing the model is still caught. The hide,
// unhide and freeze calls take no sheet and act on the active one, which is why tests first set
// the active sheet; the unfreeze calls name their sheet. Refusals run through tables of a label, a
// call and the expected code, followed by checks that nothing moved.
class RowsColumns : public EntryTest {
 protected:
  bool RowHidden(int32_t sheet_index, uint32_t row) {
    current_wb_scope scope(file->workbook);
    return xls_is_row_hidden(xls_sheet_handle(file->workbook, sheet_index), row);
  }
  bool ColumnHidden(int32_t sheet_index, uint32_t column) {
    current_wb_scope scope(file->workbook);
    return xls_is_col_hidden(xls_sheet_handle(file->workbook, sheet_index), column);
  }
  biff_pane Pane(int32_t sheet_index) {
    current_wb_scope scope(file->workbook);
    // Zeroed first because the getter's result is not looked at: a sheet for which nothing is
    // written reads as split 0, 0.
    biff_pane pane{};
    xls_sheet_get_pane(xls_sheet_handle(file->workbook, sheet_index), &pane);
    return pane;
  }
};

TEST_F(RowsColumns, Refusals) {
  // The limits are zero-based, so 65536 and 256 are the first indexes past the sheet. Freezing up
  // to 65535 or 255 is refused although those indexes exist, since the split would fall after the
  // last one. Reversed indexes are refused for a freeze, while hiding accepts them.
  RunTable({
      {"hide rows null file", [&] { return cel_hide_rows(nullptr, 1, 2); }, kNull},
      {"hide rows no document", [&] { return cel_hide_rows(empty, 1, 2); }, kNoDocument},
      {"hide rows 65536", [&] { return cel_hide_rows(file, 1, 65536); }, kInvalid},
      {"hide rows negative", [&] { return cel_hide_rows(file, -1, 2); }, kInvalid},
      {"unhide rows no document", [&] { return cel_unhide_rows(empty, 1, 2); }, kNoDocument},
      {"hide columns 256", [&] { return cel_hide_columns(file, 0, 256); }, kInvalid},
      {"unhide columns negative", [&] { return cel_unhide_columns(file, -2, 1); }, kInvalid},
      {"unhide all rows null file", [&] { return cel_unhide_all_rows(nullptr); }, kNull},
      {"unhide all columns no document", [&] { return cel_unhide_all_columns(empty); }, kNoDocument},
      {"freeze rows null file", [&] { return cel_freeze_rows(nullptr, 1, 2); }, kNull},
      {"freeze rows no document", [&] { return cel_freeze_rows(empty, 1, 2); }, kNoDocument},
      {"freeze rows reversed", [&] { return cel_freeze_rows(file, 4, 2); }, kInvalid},
      {"freeze rows to the last row", [&] { return cel_freeze_rows(file, 0, 65535); }, kInvalid},
      {"freeze rows beyond", [&] { return cel_freeze_rows(file, 70000, 70001); }, kInvalid},
      {"freeze columns to the last column", [&] { return cel_freeze_columns(file, 3, 255); }, kInvalid},
      {"unfreeze rows null file", [&] { return cel_unfreeze_rows(nullptr, 0); }, kNull},
      {"unfreeze rows no document", [&] { return cel_unfreeze_rows(empty, 0); }, kNoDocument},
      {"unfreeze rows unlisted", [&] { return cel_unfreeze_rows(file, 4); }, kInvalid},
      {"unfreeze columns unlisted", [&] { return cel_unfreeze_columns(file, -1); }, kInvalid},
  });
  EXPECT_FALSE(RowHidden(0, 1));
  EXPECT_EQ(0, Pane(0).y);
  // Starts at 1, so the 0 expected below has to come from the call.
  int32_t more = 1;
  ASSERT_EQ(0u, cel_more_to_undo(file, &more));
  EXPECT_EQ(0, more) << "nothing was journalled";
}

TEST_F(RowsColumns, AChartShownAndTheLock) {
  ASSERT_EQ(0u, cel_set_active_sheet(file, AddChartSheet()));
  RunTable({
      {"hide rows", [&] { return cel_hide_rows(file, 1, 2); }, kInvalid},
      {"hide columns", [&] { return cel_hide_columns(file, 1, 2); }, kInvalid},
      {"freeze rows", [&] { return cel_freeze_rows(file, 1, 2); }, kInvalid},
  });
  // Back on a worksheet, so that the refusals below come from the lock and not from the chart.
  ASSERT_EQ(0u, cel_set_active_sheet(file, kData));
  {
    current_wb_scope scope(file->workbook);
    const xls_apos_sheet cell{xls_sheet_handle(file->workbook, 0), xls_apos{0, 0}};
    // One unsupported cell on the sheet is enough for hiding, showing, freezing and unfreezing to
    // be refused as locked.
    ASSERT_EQ(0u, xls_add_unsupported_cell(file->workbook, &cell));
  }
  RunTable({
      {"hide rows locked", [&] { return cel_hide_rows(file, 1, 2); }, kLocked},
      {"unhide all locked", [&] { return cel_unhide_all_columns(file); }, kLocked},
      {"freeze locked", [&] { return cel_freeze_columns(file, 1, 2); }, kLocked},
      {"unfreeze locked", [&] { return cel_unfreeze_rows(file, 0); }, kLocked},
  });
}

TEST_F(RowsColumns, ProtectionByBit) {
  // These calls need the protected sheet to be active, as they have no sheet argument.
  ASSERT_EQ(0u, cel_set_active_sheet(file, kProtected));
  RunTable({
      {"hide rows", [&] { return cel_hide_rows(file, 1, 1); }, kNotPermitted},
      {"hide columns", [&] { return cel_hide_columns(file, 1, 1); }, kNotPermitted},
      {"unhide all rows", [&] { return cel_unhide_all_rows(file); }, kNotPermitted},
  });
  EXPECT_FALSE(RowHidden(4, 1));
}

TEST_F(RowsColumns, HideShowAndUndo) {
  // The larger index comes first on purpose: 4, 2 must hide the same columns as 2, 4, both ends
  // included.
  ASSERT_EQ(0u, cel_hide_columns(file, 4, 2));
  for (uint32_t c = 2; c <= 4; ++c) EXPECT_TRUE(ColumnHidden(0, c)) << c;
  EXPECT_FALSE(ColumnHidden(0, 1));
  ASSERT_EQ(0u, cel_hide_rows(file, 8, 7));
  EXPECT_TRUE(RowHidden(0, 7));
  EXPECT_TRUE(RowHidden(0, 8));
  // The labels skip what was hidden without a refresh by the caller.
  int32_t left1 = 0, left5 = 0;
  // Ref takes column, then row, so these are B1 and G1; only their left edges are asked for.
  const cel_cell_reference b1 = Ref(1, 0), g1 = Ref(6, 0);
  ASSERT_EQ(0u, cel_get_cell_bounds_from_reference(file, kData, &b1, &left1, nullptr, nullptr, nullptr));
  ASSERT_EQ(0u, cel_get_cell_bounds_from_reference(file, kData, &g1, &left5, nullptr, nullptr, nullptr));
  int32_t count = 0;
  cel_label_info* labels = nullptr;
  ASSERT_EQ(0u, cel_get_column_label_info(file, kData, left1, left5, &count, &labels));
  ASSERT_EQ(3, count);
  EXPECT_EQ(1, labels[0].index);
  EXPECT_EQ(6, labels[1].index) << "columns 2 to 4 are hidden, and the fixture's 5";
  EXPECT_EQ(7, labels[2].index);
  // The labels belong to the caller and go back with their count, after the last read of them.
  cel_release_label_info(count, &labels);
  // One undo takes back the latest edit, the two rows hidden by a single call, and leaves the
  // earlier column edit in force.
  ASSERT_EQ(0u, cel_undo(file));
  EXPECT_FALSE(RowHidden(0, 7)) << "undo shows the rows again";
  EXPECT_TRUE(ColumnHidden(0, 3));
  ASSERT_EQ(0u, cel_unhide_all_columns(file));
  // Up to the used count: columns 0 to 4, as D is the last used one; F stays hidden.
  for (uint32_t c = 2; c <= 4; ++c) EXPECT_FALSE(ColumnHidden(0, c)) << c;
  EXPECT_TRUE(ColumnHidden(0, 5));
  ASSERT_EQ(0u, cel_unhide_all_rows(file));
  EXPECT_FALSE(RowHidden(0, 3)) << "the fixture's hidden row shows again";
}

TEST_F(RowsColumns, FreezeAndTheFrozenPane) {
  // The pane stores where the split falls, one past the last frozen row: freezing 2 to 4 gives 5.
  ASSERT_EQ(0u, cel_freeze_rows(file, 2, 4));
  EXPECT_EQ(5, Pane(0).y) << "the split below row 4";
  cel_frozen_pane_rect rect{};
  ASSERT_EQ(0u, cel_frozen_pane_info(file, kData, &rect));
  int32_t left = 0, top2 = 0, top5 = 0;
  // A3 is the first frozen row and A6 the first one below the split, so the difference of their
  // tops is the height of rows 2, 3 and 4.
  const cel_cell_reference a3 = Ref(0, 2), a6 = Ref(0, 5);
  ASSERT_EQ(0u, cel_get_cell_bounds_from_reference(file, kData, &a3, &left, &top2, nullptr, nullptr));
  ASSERT_EQ(0u, cel_get_cell_bounds_from_reference(file, kData, &a6, &left, &top5, nullptr, nullptr));
  EXPECT_EQ(top2, rect.y) << "the first frozen row";
  EXPECT_EQ(top5 - top2, rect.height);
  // No column is frozen yet, so the rectangle has no width.
  EXPECT_EQ(0, rect.width);
  ASSERT_EQ(0u, cel_freeze_columns(file, 0, 1));
  EXPECT_EQ(2, Pane(0).x);
  // Another sheet is made active to show that unfreezing works on the sheet it names and does not
  // switch to it.
  ASSERT_EQ(0u, cel_set_active_sheet(file, kMerged));
  ASSERT_EQ(0u, cel_unfreeze_rows(file, kData));
  EXPECT_EQ(kMerged, Active());
  EXPECT_EQ(0, Pane(0).y);
  ASSERT_EQ(0u, cel_unfreeze_columns(file, kData));
  // The rectangle still holds the height from the first query, so the zeros must be written by
  // this call.
  ASSERT_EQ(0u, cel_frozen_pane_info(file, kData, &rect));
  EXPECT_EQ(0, rect.x + rect.y + rect.width + rect.height);
}

}  // namespace
