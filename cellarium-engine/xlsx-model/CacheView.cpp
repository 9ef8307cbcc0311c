/*
 * Keeps the view state of a cached sheet: window record, panes, selection, hidden part of the
 * frozen area, and protection. The functions work directly on the sheet cache behind the handle.
 * Freezing reads the active cell left by the last selection and the window's top left cell, so
 * both must be set beforehand. Pane changes go through one setter that works out the active pane,
 * which a later selection may move again. With a null handle, setters change nothing and queries
 * give a neutral answer or leave their outputs untouched.
 */
#include "cellarium-engine/xlsx-model/CacheView.h"

#include <algorithm>
#include <cstring>

#include "cellarium-engine/xlsx-model/CacheGeometry.h"

namespace {

constexpr uint16_t kTopLeft = 0;
constexpr uint16_t kTopRight = 1;
constexpr uint16_t kBottomLeft = 2;
constexpr uint32_t kNewProtectionOptions = 0x3BFF;  // every option of a protection element left at its default

cel_sheet_cache_t* Cache(xls_sheet_t* sheet) { return cel_sheet_cast(sheet); }

// The codes add up: a split in both directions gives 2 + 1 = 3, the bottom right pane, which has
// no constant of its own.
uint16_t ActivePaneOf(const biff_pane& pane) {
  const uint16_t rows = pane.y != 0 ? kBottomLeft : kTopLeft;
  return static_cast<uint16_t>(rows + (pane.x != 0 ? kTopRight : 0));
}

}  // namespace

void cel_sheet_get_WINDOW2(xls_sheet_t* sheet, biff_window2* out) {
  if (sheet != nullptr && out != nullptr) *out = Cache(sheet)->window;
}

void cel_sheet_set_WINDOW2(xls_sheet_t* sheet, const biff_window2* window) {
  if (sheet != nullptr && window != nullptr) Cache(sheet)->window = *window;
}

void cel_sheet_get_pane(xls_sheet_t* sheet, biff_pane* out) {
  if (sheet != nullptr && out != nullptr) *out = Cache(sheet)->pane;
}

void cel_sheet_set_pane(xls_sheet_t* sheet, const biff_pane* pane) {
  if (sheet == nullptr || pane == nullptr) return;
  biff_pane& own = Cache(sheet)->pane;
  own = *pane;
  // Replaces whatever active pane the caller passed, so that it agrees with the splits just
  // stored.
  own.active_pane = ActivePaneOf(own);
}

void cel_sheet_freeze_panes(xls_sheet_t* handle) {
  if (handle == nullptr) return;
  cel_sheet_cache_t* sheet = Cache(handle);
  const biff_window2& window = sheet->window;
  const uint32_t row = sheet->selection.active_row;
  const uint32_t column = sheet->selection.active_column;
  // With the active cell in the window's top left corner there is nothing to split off, so panes
  // and options stay as they are.
  if (row == window.top_row && column == window.left_column) return;
  biff_pane pane = sheet->pane;
  // The split is the distance from the window's first row to the active cell. With top row 10,
  // left column 2 and the active cell at row 15, column 2, y is 5 and x is 0, and the lower pane
  // starts at row 15.
  pane.y = static_cast<uint16_t>(row < window.top_row ? window.top_row : row - window.top_row);
  pane.x = static_cast<uint16_t>(column < window.left_column ? window.left_column : column - window.left_column);
  pane.top_row = static_cast<uint16_t>(window.top_row + pane.y);
  pane.left_column = static_cast<uint16_t>(window.left_column + pane.x);
  cel_sheet_set_pane(handle, &pane);
  sheet->window.options |= kWindow2Frozen;
}

void cel_sheet_unfreeze_panes(xls_sheet_t* handle) {
  if (handle == nullptr) return;
  // An all-zero pane has no split, so the setter makes the top left pane active.
  const biff_pane none{};
  cel_sheet_set_pane(handle, &none);
  Cache(handle)->window.options &= static_cast<uint16_t>(~kWindow2Frozen);
}

bool cel_is_sheet_frozen(xls_sheet_t* handle) {
  if (handle == nullptr) return false;
  const cel_sheet_cache_t* sheet = Cache(handle);
  // The option bit alone is not enough: a sheet flagged frozen but without a split counts as not
  // frozen.
  return (sheet->window.options & kWindow2Frozen) != 0 && (sheet->pane.x != 0 || sheet->pane.y != 0);
}

bool cel_is_row_frozen(xls_sheet_t* sheet, uint32_t row) {
  return cel_is_sheet_frozen(sheet) && row == Cache(sheet)->pane.y;
}

bool cel_is_col_frozen(xls_sheet_t* sheet, uint32_t column) {
  return cel_is_sheet_frozen(sheet) && column == Cache(sheet)->pane.x;
}

BrmResult cel_sheet_set_sel(xls_sheet_t* handle, uint32_t first_column, uint32_t first_row, uint32_t last_column,
                            uint32_t last_row) {
  if (handle == nullptr) return generalErrNULLPointer;
  cel_sheet_cache_t* sheet = Cache(handle);
  // Clamps to the engine's limits instead of failing: column 300 becomes 255.
  first_column = std::min(first_column, kCacheLastColumn);
  last_column = std::min(last_column, kCacheLastColumn);
  first_row = std::min(first_row, kCacheLastRow);
  last_row = std::min(last_row, kCacheLastRow);
  biff_pane& pane = sheet->pane;
  uint16_t active = kTopLeft;
  // Takes the larger end, so a selection dragged upwards gives the same pane as one dragged
  // downwards. With y at 5 and no column split, rows 8 to 2 activate the bottom left pane.
  if (pane.y != 0 && std::max(first_row, last_row) > pane.y) active = kBottomLeft;
  if (pane.x != 0 && std::max(first_column, last_column) > pane.x) active = static_cast<uint16_t>(active + kTopRight);
  pane.active_pane = active;
  // The first corner becomes the active cell, and the corners are kept in the order given, so
  // first may exceed last. The values are positional: row before column for the corners, column
  // before row in the final pair.
  sheet->selection = cel_selection_t{first_row, first_column, last_row, last_column, first_column, first_row};
  return NO_ERROR;
}

void cel_sheet_get_sel(xls_sheet_t* handle, uint32_t* first_column, uint32_t* first_row, uint32_t* last_column,
                       uint32_t* last_row) {
  if (handle == nullptr) return;
  const cel_selection_t& s = Cache(handle)->selection;
  // Each output is optional; a null pointer skips that value.
  if (first_column != nullptr) *first_column = s.first_column;
  if (first_row != nullptr) *first_row = s.first_row;
  if (last_column != nullptr) *last_column = s.last_column;
  if (last_row != nullptr) *last_row = s.last_row;
}

void cel_set_frozen_hidden_area(xls_sheet_t* handle, int32_t rows, int32_t columns) {
  if (handle == nullptr) return;
  Cache(handle)->frozen_hidden_rows = rows;
  Cache(handle)->frozen_hidden_columns = columns;
}

void cel_get_frozen_hidden_area(xls_sheet_t* handle, int32_t* rows, int32_t* columns) {
  if (handle == nullptr) return;
  if (rows != nullptr) *rows = Cache(handle)->frozen_hidden_rows;
  if (columns != nullptr) *columns = Cache(handle)->frozen_hidden_columns;
}

void cel_sheet_set_protected(xls_sheet_t* handle, bool on) {
  if (handle == nullptr) return;
  cel_sheet_cache_t* sheet = Cache(handle);
  // A sheet protected anew, without options from its package, protects what a protection element
  // without options does: everything but selecting cells. (No options would have granted every
  // action, leaving the protected sheet open to edits.)
  if (on && sheet->protect == 0 && sheet->protection_options == 0) sheet->protection_options = kNewProtectionOptions;
  sheet->protect = on ? 1 : 0;
}

bool cel_sheet_protected(xls_sheet_t* handle) { return handle != nullptr && Cache(handle)->protect != 0; }

bool cel_sheet_is_action_permitted(xls_sheet_t* handle, uint32_t action) {
  if (handle == nullptr || Cache(handle)->protect == 0) return true;
  // A set bit forbids its action. With options 0x3BFF, action 0x0400 is permitted because that bit
  // is clear, while 0x0001 is refused. A mask of several actions passes only if none of them is
  // forbidden.
  return (Cache(handle)->protection_options & action) == 0;
}
