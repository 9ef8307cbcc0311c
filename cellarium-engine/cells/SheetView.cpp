/*
 * Keeps a sheet's window state consistent: which pane is active, which selection belongs to it and
 * whether the split is frozen. The selection calls find their slot through the active pane number,
 * so a new layout goes through SetPane, which moves the active selection to its new slot before
 * that number changes. Range blocks come from the pool, and a move must leave each block in just
 * one slot. The intersection and protection functions at the end do not touch this state.
 */
#include "cellarium-engine/cells/SheetView.h"

#include <algorithm>

#include "cellarium-engine/biff/PoolMemory.h"

namespace {

// Only a frozen layout activates a pane other than the upper left. With y = 3 and x = 2 the result
// is 0, with y = 3 alone it is 2, with x = 2 alone it is 1.
uint16_t ActivePaneFor(bool frozen, const biff_pane& pane) {
  if (!frozen) return kPaneUpperLeft;
  if (pane.y != 0 && pane.x != 0) return kPaneLowerRight;
  if (pane.y != 0) return kPaneLowerLeft;
  if (pane.x != 0) return kPaneUpperRight;
  return kPaneUpperLeft;
}

void ClearSelection(const xls_pool* pool, biff_selection* selection) {
  xls_pool_free(pool, selection->ranges);
  *selection = biff_selection{};
}

// The pane change with the frozen state the new layout will have.
void SetPane(const xls_sheet_view& view, const biff_pane& pane, bool frozen) {
  // An unchanged split leaves the selections in their slots; the active pane number is then the
  // one the caller passed.
  if (pane.x == view.pane->x && pane.y == view.pane->y) {
    *view.pane = pane;
    return;
  }
  biff_selection kept = *xls_view_active_selection(view);
  const uint16_t old_active = view.pane->active_pane & 3;
  for (uint32_t i = 0; i < kPaneCount; ++i) {
    if (i == old_active) {
      // The range block now belongs to kept, so this slot is emptied without freeing; a free here
      // would leave the moved selection with a dangling pointer.
      view.selections[i] = biff_selection{};
    } else {
      ClearSelection(view.pool, &view.selections[i]);
    }
  }
  const uint16_t active = ActivePaneFor(frozen, pane);
  kept.pane = static_cast<uint8_t>(active);
  view.selections[active] = kept;
  *view.pane = pane;
  // Replaces the number copied from the caller, so that the active pane names the slot that
  // received kept.
  view.pane->active_pane = active;
}

}  // namespace

biff_selection* xls_view_active_selection(const xls_sheet_view& view) {
  return &view.selections[view.pane->active_pane & 3];
}

void xls_view_set_pane(const xls_sheet_view& view, const biff_pane& pane) {
  SetPane(view, pane, (view.window2->options & kWindow2Frozen) != 0);
}

void xls_view_freeze_panes(const xls_sheet_view& view) {
  const biff_selection* selection = xls_view_active_selection(view);
  uint32_t row = 0;
  uint32_t column = 0;
  uint32_t corner_row = 0;
  uint32_t corner_column = 0;
  if (selection->count != 0 && selection->ranges != nullptr) {
    const uint16_t range = selection->active_range < selection->count ? selection->active_range : 0;
    row = selection->active_row;
    column = selection->active_column;
    corner_row = selection->ranges[range].first_row;
    corner_column = selection->ranges[range].first_column;
  }
  const biff_window2& window2 = *view.window2;
  // With the selection's corner already at the window's top-left cell, neither the panes nor the
  // frozen flag change. An empty selection counts as row 0, column 0.
  if (corner_row == window2.top_row && corner_column == window2.left_column) return;
  biff_pane pane = *view.pane;
  // The split counts from the window's first visible cell: with top_row 10 and the active cell in
  // row 14, y becomes 4.
  pane.y = static_cast<uint16_t>(row < window2.top_row ? window2.top_row : row - window2.top_row);
  pane.x = static_cast<uint16_t>(column < window2.left_column ? window2.left_column : column - window2.left_column);
  pane.top_row = 0;
  pane.left_column = 0;
  // The layout is placed as the frozen one it becomes, so the selection lands in the pane that
  // frozen layout makes active.
  SetPane(view, pane, true);
  view.window2->options |= kWindow2Frozen;
}

void xls_view_unfreeze_panes(const xls_sheet_view& view) {
  biff_pane pane = *view.pane;
  pane.x = 0;
  pane.y = 0;
  pane.top_row = 0;
  pane.left_column = 0;
  // When a split existed, its active selection moves to the upper-left slot and the blocks of the
  // other slots are freed.
  SetPane(view, pane, false);
  view.window2->options &= static_cast<uint16_t>(~kWindow2Frozen);
}

bool xls_view_is_frozen(const xls_sheet_view& view) {
  return (view.window2->options & kWindow2Frozen) != 0 && (view.pane->x != 0 || view.pane->y != 0);
}

bool xls_view_is_row_frozen(const xls_sheet_view& view, uint32_t row) {
  return xls_view_is_frozen(view) && row == view.pane->y;
}

bool xls_view_is_col_frozen(const xls_sheet_view& view, uint32_t column) {
  return xls_view_is_frozen(view) && column == view.pane->x;
}

BrmResult xls_view_set_sel(const xls_sheet_view& view, uint8_t column, uint16_t row, uint8_t other_column,
                           uint16_t other_row) {
  biff_selection* selection = xls_view_active_selection(view);
  // An existing block is reused, since a single range is written. A failed allocation returns
  // before the selection changes.
  if (selection->ranges == nullptr) {
    selection->ranges = static_cast<biff_sel_range*>(xls_pool_alloc(view.pool, sizeof(biff_sel_range)));
    if (selection->ranges == nullptr) return generalErrMemoryError;
  }
  selection->count = 1;
  selection->pane = static_cast<uint8_t>(view.pane->active_pane & 3);
  selection->ranges[0] = biff_sel_range{std::min(row, other_row), std::max(row, other_row),
                                        std::min(column, other_column), std::max(column, other_column)};
  selection->active_row = row;
  selection->active_column = column;
  selection->active_range = 0;
  return 0;
}

void xls_view_get_sel(const xls_sheet_view& view, uint32_t* column, uint32_t* row, uint32_t* other_column,
                      uint32_t* other_row) {
  const biff_selection* selection = xls_view_active_selection(view);
  uint32_t values[4] = {0, 0, 0, 0};
  if (selection->count != 0 && selection->ranges != nullptr) {
    const biff_sel_range& range = selection->ranges[0];
    values[0] = selection->active_column;
    values[1] = selection->active_row;
    // Picks the edge away from the active cell: for columns 2 to 5 with column 5 active the result
    // is 2, and with column 2 active it is 5. Rows work alike.
    values[2] = range.last_column != selection->active_column ? range.last_column : range.first_column;
    values[3] = range.last_row != selection->active_row ? range.last_row : range.first_row;
  }
  uint32_t* outs[4] = {column, row, other_column, other_row};
  for (int i = 0; i < 4; ++i) {
    if (outs[i] != nullptr) *outs[i] = values[i];
  }
}

BrmResult xls_view_init(const xls_sheet_view& view) {
  *view.window2 = biff_window2{};
  view.window2->options = kWindow2NewSheetOptions;
  view.window2->grid_colour = kWindow2NewSheetGridColour;
  *view.pane = biff_pane{};
  view.pane->active_pane = kPaneUpperLeft;
  // The slots are overwritten without freeing, so the view must not own range blocks yet. The pane
  // number is set before xls_view_set_sel, which fills the active slot.
  for (uint32_t i = 0; i < kPaneCount; ++i) view.selections[i] = biff_selection{};
  return xls_view_set_sel(view, 0, 0, 0, 0);
}

void xls_view_release(const xls_sheet_view& view) {
  for (uint32_t i = 0; i < kPaneCount; ++i) ClearSelection(view.pool, &view.selections[i]);
}

void range_intersection(cell_rect_t* out, const cell_rect_t& first, const cell_rect_t& second) {
  if (out == nullptr) return;
  // Each result field depends on the same field of the inputs alone, so out may be one of them.
  // Rows 0 to 2 and 5 to 6 give first 5 and last 2.
  out->first_row = std::max(first.first_row, second.first_row);
  out->first_column = std::max(first.first_column, second.first_column);
  out->last_row = std::min(first.last_row, second.last_row);
  out->last_column = std::min(first.last_column, second.last_column);
}

void xls_protection_set(xls_sheet_protection* protection, uint16_t flag) {
  if (protection == nullptr) return;
  protection->protect = flag;
  protection->scenprotect = flag;
  protection->objprotect = flag;
}

bool xls_protection_permits(const xls_sheet_protection& protection, uint16_t action) {
  if (protection.protect == 0) return true;
  const uint16_t permitted =
      protection.options_present != 0 ? protection.options : kPermitSelectLocked | kPermitSelectUnlocked;
  // Without stored options the mask is 0x4400: action 0x0400 passes, while 0x0401 fails because
  // its lowest bit is not in the mask. Action 0 passes.
  return (action & permitted) == action;
}
