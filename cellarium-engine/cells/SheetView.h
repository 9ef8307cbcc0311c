// The window settings of a sheet: split or frozen panes, a selection per pane, the used range's
// cell rectangles and the protection switches. The operations work on the sheet's own fields,
// gathered in an xls_sheet_view, so that the sheet record stays the one owner of them.
#pragma once

#include <cstdint>

#include "cellarium-engine/biff/BiffRecords.h"
#include "cellarium-engine/calc/CellRef.h"
#include "cellarium-engine/io/XlsPool.h"
#include "platform/core/ResultCodes.h"

constexpr uint16_t kWindow2Frozen = 0x0008;
constexpr uint16_t kWindow2NewSheetOptions = 0x00B6;
constexpr uint16_t kWindow2NewSheetGridColour = 64;

// Pane numbers.
constexpr uint16_t kPaneLowerRight = 0;
constexpr uint16_t kPaneUpperRight = 1;
constexpr uint16_t kPaneLowerLeft = 2;
constexpr uint16_t kPaneUpperLeft = 3;
constexpr uint32_t kPaneCount = 4;

// The WINDOW2 body as the sheet keeps it.
struct biff_window2 {
  uint16_t options;
  uint16_t top_row;
  uint16_t left_column;
  uint16_t grid_colour;
  uint16_t reserved;
  uint16_t zoom_page_break;
  uint16_t zoom_normal;
};
static_assert(sizeof(biff_window2) == 14, "WINDOW2 fields are seven words");

// The PANE body; for frozen panes x counts the frozen columns and y the frozen rows.
struct biff_pane {
  uint16_t x;
  uint16_t y;
  uint16_t top_row;
  uint16_t left_column;
  uint16_t active_pane;
};
static_assert(sizeof(biff_pane) == 10, "PANE fields are five words");

struct xls_orange {
  uint16_t first_row;
  uint16_t first_column;
  uint16_t last_row;
  uint16_t last_column;
};

// The fields of one sheet that the view operations change. selections holds one selection per pane
// number; their range blocks come from the pool's memory callbacks.
struct xls_sheet_view {
  const xls_pool* pool;
  biff_window2* window2;
  biff_pane* pane;
  biff_selection* selections;
};

// Changes the panes. A new layout keeps the active pane's selection, moved to the pane the layout
// makes active; the other selections are dropped.
void xls_view_set_pane(const xls_sheet_view& view, const biff_pane& pane);
// Freezes the rows above and the columns left of the active cell of the selection.
void xls_view_freeze_panes(const xls_sheet_view& view);
void xls_view_unfreeze_panes(const xls_sheet_view& view);
bool xls_view_is_frozen(const xls_sheet_view& view);
// True for the first row (column) below (right of) the frozen ones.
bool xls_view_is_row_frozen(const xls_sheet_view& view, uint32_t row);
bool xls_view_is_col_frozen(const xls_sheet_view& view, uint32_t column);

// The active pane's selection becomes one range between the two corners, with the active cell at
// the first. 0x07370001 when the range block cannot be allocated.
BrmResult xls_view_set_sel(const xls_sheet_view& view, uint8_t column, uint16_t row, uint8_t other_column,
                           uint16_t other_row);
// The active cell and the corner of the first range opposite to it; zeros without a range. Each out
// may be null.
void xls_view_get_sel(const xls_sheet_view& view, uint32_t* column, uint32_t* row, uint32_t* other_column,
                      uint32_t* other_row);
// The selection of the active pane (the pane number is kept within 0 to 3).
biff_selection* xls_view_active_selection(const xls_sheet_view& view);
// A new sheet's view: WINDOW2 defaults, active pane 3 and A1 selected there.
BrmResult xls_view_init(const xls_sheet_view& view);
// Gives the four range blocks back and clears the selections.
void xls_view_release(const xls_sheet_view& view);

// The overlap of two ranges; disjoint ranges give a range whose first exceeds its last.
void range_intersection(cell_rect_t* out, const cell_rect_t& first, const cell_rect_t& second);

// Sheet protection as the sheet keeps it.
struct xls_sheet_protection {
  uint16_t protect;
  uint16_t scenprotect;
  uint16_t objprotect;
  uint16_t options;  // SHEETPROTECTION options
  uint8_t options_present;
};

constexpr uint16_t kPermitSelectLocked = 0x0400;
constexpr uint16_t kPermitSelectUnlocked = 0x4000;

void xls_protection_set(xls_sheet_protection* protection, uint16_t flag);
// True when unprotected, or when every bit of action is permitted.
bool xls_protection_permits(const xls_sheet_protection& protection, uint16_t action);
