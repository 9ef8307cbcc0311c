/*
 * Tests the view calls on bare records, without a workbook: window options, pane split and one
 * selection per pane, tied together by an xls_sheet_view. Freezing and unfreezing move the
 * selection's range block from pane to pane, so many checks follow who holds that block as well as
 * the numbers. Separate tests cover a refusing allocator, rectangle intersection and sheet
 * protection.
 */
#include "cellarium-engine/cells/SheetView.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "cellarium-engine/os/OsMemory.h"

namespace {

// One sheet's view fields with a pool over the C allocator, or over an allocator that refuses.
class ViewFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pool's allocator must be in place before xls_view_init, which allocates the first range
    // block.
    cel_os_get_mem(&pool_.mem);
    // The view holds pointers to the fixture's own records, so what the calls change can be read
    // directly from window2_, pane_ and selections_.
    view_ = xls_sheet_view{&pool_, &window2_, &pane_, selections_};
    ASSERT_EQ(xls_view_init(view_), 0u);
  }
  // This also runs after a test that has already released the view, so a second release has to do
  // no harm.
  void TearDown() override { xls_view_release(view_); }

  // Looks the pane up at each call. A reference kept across a freeze or unfreeze would still name
  // the former pane, whose ranges are null by then.
  const biff_selection& Active() { return *xls_view_active_selection(view_); }

  xls_pool pool_{};
  biff_window2 window2_{};
  biff_pane pane_{};
  biff_selection selections_[kPaneCount]{};
  xls_sheet_view view_{};
};

TEST_F(ViewFixture, NewSheetDefaults) {
  EXPECT_EQ(window2_.options, 0x00B6);
  EXPECT_EQ(window2_.grid_colour, 64);
  EXPECT_EQ(pane_.active_pane, kPaneUpperLeft);
  const biff_selection& selection = selections_[kPaneUpperLeft];
  ASSERT_EQ(selection.count, 1);
  ASSERT_NE(selection.ranges, nullptr);
  EXPECT_EQ(selection.ranges[0].first_row, 0);
  EXPECT_EQ(selection.ranges[0].last_column, 0);
  // Only the active pane owns a range block; the upper left pane is number 3, so this loop covers
  // the others.
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(selections_[i].ranges, nullptr);
  EXPECT_FALSE(xls_view_is_frozen(view_));
}

TEST_F(ViewFixture, SelectionCornersAreOrderedAndTheOtherCornerComesBack) {
  // The first corner given is the active cell and the second the opposite one. The range is stored
  // in rising order, rows 3 to 10 and columns 2 to 5, and the active cell alone remembers where
  // the selection began.
  ASSERT_EQ(xls_view_set_sel(view_, 5, 10, 2, 3), 0u);
  const biff_selection& selection = Active();
  EXPECT_EQ(selection.ranges[0].first_row, 3);
  EXPECT_EQ(selection.ranges[0].last_row, 10);
  EXPECT_EQ(selection.ranges[0].first_column, 2);
  EXPECT_EQ(selection.ranges[0].last_column, 5);
  EXPECT_EQ(selection.active_row, 10);
  EXPECT_EQ(selection.active_column, 5);
  uint32_t column = 99, row = 99, other_column = 99, other_row = 99;
  // The other corner is found as the end of the range that the active cell is not on: with row 10
  // active in rows 3 to 10 it is 3.
  xls_view_get_sel(view_, &column, &row, &other_column, &other_row);
  EXPECT_EQ(column, 5u);
  EXPECT_EQ(row, 10u);
  EXPECT_EQ(other_column, 2u);
  EXPECT_EQ(other_row, 3u);
  xls_view_get_sel(view_, nullptr, &row, nullptr, nullptr);
  EXPECT_EQ(row, 10u);

  // Now the active cell is the top-left corner, so the other corner must come from the range's
  // last row and column.
  ASSERT_EQ(xls_view_set_sel(view_, 1, 1, 7, 20), 0u);
  xls_view_get_sel(view_, &column, &row, &other_column, &other_row);
  EXPECT_EQ(other_column, 7u);
  EXPECT_EQ(other_row, 20u);
}

TEST_F(ViewFixture, SeveralRangesDropToOne) {
  biff_selection& selection = selections_[kPaneUpperLeft];
  // The pool works over the C allocator, so its block may be grown with realloc and later freed
  // through the pool.
  selection.ranges = static_cast<biff_sel_range*>(realloc(selection.ranges, 3 * sizeof(biff_sel_range)));
  selection.count = 3;
  // The index has to return to 0 together with the count, or it would point past the single range
  // that is left.
  selection.active_range = 2;
  ASSERT_EQ(xls_view_set_sel(view_, 4, 4, 4, 4), 0u);
  EXPECT_EQ(selection.count, 1);
  EXPECT_EQ(selection.active_range, 0);
}

TEST_F(ViewFixture, SelectionWithoutRangesReadsZeros) {
  // With the range block gone there is nothing to read a corner from; the nines show that all four
  // outputs are still written.
  xls_view_release(view_);
  uint32_t values[4] = {9, 9, 9, 9};
  xls_view_get_sel(view_, &values[0], &values[1], &values[2], &values[3]);
  for (uint32_t v : values) EXPECT_EQ(v, 0u);
}

TEST_F(ViewFixture, FreezeAtC4ThenUnfreeze) {
  ASSERT_EQ(xls_view_set_sel(view_, 2, 3, 2, 3), 0u);
  // Kept to compare addresses later, which tells a moved block from a copied one.
  biff_sel_range* ranges = Active().ranges;
  xls_view_freeze_panes(view_);
  // The split counts the rows above and the columns left of the active cell, here from a window
  // that starts at 0, 0.
  EXPECT_EQ(pane_.y, 3);
  EXPECT_EQ(pane_.x, 2);
  EXPECT_EQ(pane_.top_row, 0);
  EXPECT_EQ(pane_.left_column, 0);
  EXPECT_EQ(pane_.active_pane, kPaneLowerRight);
  EXPECT_NE(window2_.options & kWindow2Frozen, 0);
  EXPECT_EQ(selections_[kPaneLowerRight].ranges, ranges);  // the selection moved, not copied
  EXPECT_EQ(selections_[kPaneLowerRight].active_row, 3);
  EXPECT_EQ(selections_[kPaneLowerRight].pane, kPaneLowerRight);
  // The former pane must let go of the pointer, or one block would have two owners.
  EXPECT_EQ(selections_[kPaneUpperLeft].ranges, nullptr);
  EXPECT_TRUE(xls_view_is_frozen(view_));
  // Only the boundary itself answers true: row 3 does, while row 2, inside the frozen part, does
  // not.
  EXPECT_TRUE(xls_view_is_row_frozen(view_, 3));
  EXPECT_FALSE(xls_view_is_row_frozen(view_, 2));
  EXPECT_FALSE(xls_view_is_row_frozen(view_, 4));
  EXPECT_TRUE(xls_view_is_col_frozen(view_, 2));
  EXPECT_FALSE(xls_view_is_col_frozen(view_, 3));

  xls_view_unfreeze_panes(view_);
  EXPECT_EQ(window2_.options & kWindow2Frozen, 0);
  EXPECT_EQ(pane_.x, 0);
  EXPECT_EQ(pane_.y, 0);
  EXPECT_EQ(pane_.active_pane, kPaneUpperLeft);
  EXPECT_EQ(selections_[kPaneUpperLeft].ranges, ranges);
  EXPECT_EQ(selections_[kPaneLowerRight].ranges, nullptr);
  EXPECT_FALSE(xls_view_is_frozen(view_));
  // The split is 0 again and so equals row 0; the answer must therefore depend on the frozen state
  // too, not on the split alone.
  EXPECT_FALSE(xls_view_is_row_frozen(view_, 0));
}

TEST_F(ViewFixture, FreezeLayoutsChooseTheirActivePane) {
  struct Case {
    uint8_t column;
    uint16_t row;
    // The active pane follows from which split values are non-zero: x alone gives the upper right,
    // y alone the lower left, both the lower right.
    uint16_t x, y, active;
  } const cases[] = {
      {2, 0, 2, 0, kPaneUpperRight},
      {0, 5, 0, 5, kPaneLowerLeft},
      {4, 7, 4, 7, kPaneLowerRight},
  };
  for (const Case& c : cases) {
    // Undoes the previous case's freeze so that each layout starts with the selection in the upper
    // left pane. On the first pass nothing is frozen and the call must change nothing that
    // matters.
    xls_view_unfreeze_panes(view_);
    ASSERT_EQ(xls_view_set_sel(view_, c.column, c.row, c.column, c.row), 0u);
    xls_view_freeze_panes(view_);
    EXPECT_EQ(pane_.x, c.x);
    EXPECT_EQ(pane_.y, c.y);
    EXPECT_EQ(pane_.active_pane, c.active);
    EXPECT_EQ(Active().active_row, c.row);
  }
}

TEST_F(ViewFixture, FreezeAtTheTopLeftCellOfTheWindowChangesNothing) {
  window2_.top_row = 10;
  window2_.left_column = 1;
  // The active cell is the window's own corner, so no row or column lies before it to be frozen.
  ASSERT_EQ(xls_view_set_sel(view_, 1, 10, 1, 10), 0u);
  xls_view_freeze_panes(view_);
  EXPECT_EQ(window2_.options & kWindow2Frozen, 0);
  EXPECT_FALSE(xls_view_is_frozen(view_));
  // On a scrolled window the frozen counts are measured from its top-left cell.
  ASSERT_EQ(xls_view_set_sel(view_, 4, 15, 4, 15), 0u);
  xls_view_freeze_panes(view_);
  // Row 15 less top row 10 gives 5, and column 4 less left column 1 gives 3.
  EXPECT_EQ(pane_.y, 5);
  EXPECT_EQ(pane_.x, 3);
  // An active cell above and left of the window's corner freezes the corner's own count.
  xls_view_unfreeze_panes(view_);
  // Row 2 lies before top row 10, so a plain difference would be negative; the counts below are
  // the corner's 10 and 1 instead.
  ASSERT_EQ(xls_view_set_sel(view_, 0, 2, 0, 2), 0u);
  xls_view_freeze_panes(view_);
  EXPECT_EQ(pane_.y, 10);
  EXPECT_EQ(pane_.x, 1);
}

TEST_F(ViewFixture, SetPaneWithTheSameSplitCopiesOnly) {
  // A range block planted in an inactive pane shows whether a call rearranges the selections: it
  // survives a plain copy and is dropped when the split changes.
  biff_selection* lower_right = &selections_[kPaneLowerRight];
  lower_right->ranges = static_cast<biff_sel_range*>(malloc(sizeof(biff_sel_range)));
  lower_right->count = 1;
  biff_pane same = pane_;
  same.top_row = 40;
  xls_view_set_pane(view_, same);
  EXPECT_EQ(pane_.top_row, 40);
  EXPECT_NE(lower_right->ranges, nullptr);  // nothing dropped

  // A split (not frozen) layout keeps the selection in the upper left pane and drops the others.
  biff_pane split = pane_;
  split.x = 1200;
  split.y = 900;
  xls_view_set_pane(view_, split);
  EXPECT_EQ(pane_.x, 1200);
  // Both split values are non-zero, which in a frozen layout would make the lower right pane
  // active; without the frozen flag the upper left one stays.
  EXPECT_EQ(pane_.active_pane, kPaneUpperLeft);
  EXPECT_EQ(lower_right->ranges, nullptr);
  EXPECT_EQ(Active().count, 1);
}

TEST(SheetViewMemory, RefusedRangeBlockIsAResultCode) {
  xls_pool pool{};
  // A lambda without captures converts to the plain function pointer that the allocator record
  // holds.
  pool.mem.alloc = [](void*, size_t) -> void* { return nullptr; };
  biff_window2 window2{};
  biff_pane pane{};
  biff_selection selections[kPaneCount]{};
  const xls_sheet_view view{&pool, &window2, &pane, selections};
  EXPECT_EQ(xls_view_init(view), generalErrMemoryError);
  // The failed start leaves no range block behind, so the release below has nothing to free.
  EXPECT_EQ(selections[kPaneUpperLeft].ranges, nullptr);
  xls_view_release(view);
}

TEST(RangeIntersection, Cases) {
  cell_rect_t out{};
  // The intersection takes the larger first and the smaller last on each axis: rows max(1, 5) = 5
  // to min(10, 20) = 10, columns 2 to 4.
  range_intersection(&out, cell_rect_t{1, 2, 10, 8}, cell_rect_t{5, 0, 20, 4});
  EXPECT_EQ(out.first_row, 5);
  EXPECT_EQ(out.first_column, 2);
  EXPECT_EQ(out.last_row, 10);
  EXPECT_EQ(out.last_column, 4);
  range_intersection(&out, cell_rect_t{0, 0, 2, 2}, cell_rect_t{5, 5, 9, 9});
  // Rectangles that do not meet give a first past the last, which is how a caller recognises an
  // empty result.
  EXPECT_GT(out.first_row, out.last_row);
  EXPECT_GT(out.first_column, out.last_column);
  range_intersection(nullptr, out, out);
}

TEST(Protection, PermittedActions) {
  xls_sheet_protection protection{};
  EXPECT_TRUE(xls_protection_permits(protection, 0x0004));  // unprotected permits everything
  xls_protection_set(&protection, 1);
  EXPECT_EQ(protection.scenprotect, 1);
  EXPECT_EQ(protection.objprotect, 1);
  // While no options are present, protection still permits selecting cells, locked or not, but
  // refuses action 0x0004.
  EXPECT_TRUE(xls_protection_permits(protection, kPermitSelectLocked));
  EXPECT_TRUE(xls_protection_permits(protection, kPermitSelectLocked | kPermitSelectUnlocked));
  EXPECT_FALSE(xls_protection_permits(protection, 0x0004));
  protection.options_present = 1;
  // Once options are present they decide alone, so selecting locked cells, permitted before, is
  // now refused.
  protection.options = 0x0004 | kPermitSelectUnlocked;
  EXPECT_TRUE(xls_protection_permits(protection, 0x0004));
  EXPECT_FALSE(xls_protection_permits(protection, kPermitSelectLocked));
  // A request for several actions needs every bit granted; 0x0004 alone would pass.
  EXPECT_FALSE(xls_protection_permits(protection, 0x0004 | kPermitSelectLocked));
  xls_protection_set(&protection, 0);
  EXPECT_TRUE(xls_protection_permits(protection, kPermitSelectLocked));
}

}  // namespace
