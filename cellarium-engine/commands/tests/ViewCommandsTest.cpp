/*
 * Runs the freeze, hide and protection commands on the fixture's first sheet, reads the sheet's
 * state back through its getters, then undoes and reads it again. Each test builds its own
 * ViewOpened, so no state passes from one to the next. Some also check the journal text, since
 * undo has to find the earlier state recorded.
 */
#include <gtest/gtest.h>

#include <string>

#include "CmdTestSupport.h"
#include "cellarium-engine/model/XlsDispatch.h"

namespace {

// The fixture with its first sheet active.
struct ViewOpened : cmd_test::Opened {
  // Initialized after the Opened base, so the sheet is already selected when a test body starts.
  xls_sheet_t* sheet = Select(0, xls_orange{0, 0, 0, 0});
  bool Frozen() {
    // Zeroed because the getter's result is not checked: a read that writes nothing counts as
    // unfrozen.
    biff_window2 window{};
    xls_sheet_get_WINDOW2(sheet, &window);
    return (window.options & kWindow2Frozen) != 0;
  }
  biff_pane Pane() {
    biff_pane pane{};
    xls_sheet_get_pane(sheet, &pane);
    return pane;
  }
};

TEST(Freeze, RowsOnAnUnfrozenSheetRecordNoOldSplitAndUndoUnfreezes) {
  ViewOpened s;
  // The flag chooses rows (true) or columns (false); the numbers are column, then row, with -1 for
  // no split.
  ASSERT_EQ(NO_ERROR, xls_do_freeze_unfreeze(s.cmd, true, -1, 3));
  EXPECT_TRUE(s.Frozen());
  EXPECT_EQ(3, s.Pane().y);
  EXPECT_EQ(3, s.Pane().top_row);
  EXPECT_EQ(0u, s.LastLines().find(u"freeze_unfreeze "));
  EXPECT_NE(std::u16string::npos, s.LastLines().find(u"type \"row\" from -1 to 3"));
  ASSERT_EQ(NO_ERROR, xls_undo(s.cmd));
  EXPECT_FALSE(s.Frozen());
  EXPECT_EQ(0, s.Pane().y);
}

TEST(Freeze, TheFrozenBitGoesWithTheLastDirection) {
  ViewOpened s;
  ASSERT_EQ(NO_ERROR, xls_do_freeze_unfreeze(s.cmd, true, -1, 2));
  // Adding a column split to the row split leaves four panes, so the lower right one becomes
  // active.
  ASSERT_EQ(NO_ERROR, xls_do_freeze_unfreeze(s.cmd, false, 1, -1));
  EXPECT_EQ(kPaneLowerRight, s.Pane().active_pane);
  ASSERT_EQ(NO_ERROR, xls_do_freeze_unfreeze(s.cmd, true, -1, -1));
  EXPECT_TRUE(s.Frozen());
  EXPECT_EQ(1, s.Pane().x);
  ASSERT_EQ(NO_ERROR, xls_do_freeze_unfreeze(s.cmd, false, -1, -1));
  EXPECT_FALSE(s.Frozen());
  // Undo freezes the columns again, with the rows still open.
  ASSERT_EQ(NO_ERROR, xls_undo(s.cmd));
  EXPECT_TRUE(s.Frozen());
  EXPECT_EQ(1, s.Pane().x);
  EXPECT_EQ(0, s.Pane().y);
}

TEST(Freeze, TheRangeFormKeepsTheHiddenAreaAndUndoRestoresIt) {
  ViewOpened s;
  // Sets a known starting value, so the -1 after undo proves a restore.
  xls_set_frozen_hidden_area(s.sheet, -1, -1);
  ASSERT_EQ(NO_ERROR, xls_do_freeze_unfreeze_range(s.cmd, true, 1, 4));
  EXPECT_EQ(0u, s.LastLines().find(u"freeze_unfreeze_range "));
  int32_t column = 0, row = 0;
  xls_get_frozen_hidden_area(s.sheet, &column, &row);
  EXPECT_EQ(1, row);
  EXPECT_EQ(-1, column);
  ASSERT_EQ(NO_ERROR, xls_undo(s.cmd));
  xls_get_frozen_hidden_area(s.sheet, &column, &row);
  EXPECT_EQ(-1, row);
  // Rows count from 0 to 65535, so 65536 is one past the last and is refused.
  EXPECT_EQ(generalErrInvalidParameter, xls_do_freeze_unfreeze(s.cmd, true, -1, 65536));
}

TEST(HideUnhide, SavedStatesComeBackOnUndo) {
  ViewOpened s;
  // Row 3 is hidden beforehand, giving rows 2 to 4 the saved states 0, 1, 0; an undo that simply
  // showed them all would fail.
  ASSERT_EQ(NO_ERROR, xls_hide_row(s.sheet, 3, true));
  ASSERT_EQ(NO_ERROR, xls_do_hide_unhide(s.cmd, 2, 4, -1, -1, true));
  EXPECT_NE(std::u16string::npos, s.LastLines().find(u"(0, 1, 0)"));
  for (uint32_t row : {2u, 3u, 4u}) EXPECT_TRUE(xls_is_row_hidden(s.sheet, row)) << row;
  ASSERT_EQ(NO_ERROR, xls_undo(s.cmd));
  EXPECT_FALSE(xls_is_row_hidden(s.sheet, 2));
  EXPECT_TRUE(xls_is_row_hidden(s.sheet, 3));
  EXPECT_FALSE(xls_is_row_hidden(s.sheet, 4));
  // 9 matches none of the expected values, so an output left unwritten is noticed.
  uint32_t column = 9, row = 9, other_column = 9, other_row = 9;
  xls_sheet_get_sel(s.sheet, &column, &row, &other_column, &other_row);
  EXPECT_EQ(2u, row);
  EXPECT_EQ(4u, other_row);
  EXPECT_EQ(255u, std::max(column, other_column));
}

TEST(Protection, ClearsTheClipboardMarksAndUndoUnprotects) {
  ViewOpened s;
  // Without this copy there would be nothing to paste anyway, and the check after protection would
  // prove nothing.
  ASSERT_EQ(NO_ERROR, xls_do_copy(s.cmd));
  ASSERT_EQ(NO_ERROR, xls_do_protection(s.cmd, true));
  EXPECT_TRUE(xls_is_sheet_protected(s.sheet));
  EXPECT_EQ(1, xls_cmd_nothing_to_paste(s.cmd));
  ASSERT_EQ(NO_ERROR, xls_undo(s.cmd));
  EXPECT_FALSE(xls_is_sheet_protected(s.sheet));
}

}  // namespace
