// The update pass of a structure edit: the edited sheet's column table, frozen panes, used range and
// cells follow the new layout, every formula and defined name that reaches the sheet follows its
// references, and the dependency chain is built anew once at the end.
#include <algorithm>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/cells/RowColumnUnits.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/open/WorkbookDeps.h"
#include "cellarium-engine/structure/StructureCells.h"
#include "cellarium-engine/structure/StructureEdit.h"

namespace {

constexpr uint32_t kColumns = 256;
constexpr int32_t kRows = 65536;

// Columns f to 255 move whole; new columns copy the one left of them, without its hidden option.
void ColumnTable(const xls_structure_edit& e) {
  if (xls_edit_along_rows(e.kind) || e.first >= kColumns || e.count == 0) return;
  xls_column_t* columns = e.sheet->columns;
  const uint32_t f = e.first;
  const uint32_t m = std::min(e.count, kColumns - f);
  if (e.kind == XLS_EDIT_INSERT_COLUMNS) {
    std::move_backward(columns + f, columns + kColumns - m, columns + kColumns);
    xls_column_t fresh{};
    if (f > 0) {
      fresh = columns[f - 1];
      fresh.options = static_cast<uint16_t>(fresh.options & ~kColumnHidden);
    }
    std::fill(columns + f, columns + f + m, fresh);
    return;
  }
  std::move(columns + f + m, columns + kColumns, columns + f);
  const xls_column_t last = m < kColumns ? columns[kColumns - 1 - m] : xls_column_t{};
  std::fill(columns + kColumns - m, columns + kColumns, last);
}

BrmResult Names(xls_structure_edit* e) {
  xls_file* wb = e->sheet->workbook;
  for (uint32_t i = 0; i < wb->name_info.count; ++i) {
    xls_expr_named_t& named = wb->names[i].named;
    if (e->kind == XLS_EDIT_DELETE_SHEET && named.sheet == e->sheet) named.sheet = XLS_SHEET_DELETED;
    if (!wb->names[i].decoded || named.sheet == XLS_SHEET_DELETED) continue;
    e->formula_sheet = named.sheet;
    e->formula_row = 0;
    e->formula_column = 0;
    e->formula_moves = false;
    BrmResult rc = xls_expr_update_references(e, &named.expr);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

void Panes(const xls_structure_edit& e) {
  biff_window2 window{};
  biff_pane pane{};
  xls_sheet_get_WINDOW2(e.sheet, &window);
  xls_sheet_get_pane(e.sheet, &pane);
  if (!xls_structure_panes(e, &window, &pane)) return;
  xls_sheet_set_pane(e.sheet, &pane);
  xls_sheet_set_WINDOW2(e.sheet, &window);
}

void UsedRange(const xls_structure_edit& e) {
  const bool rows = xls_edit_along_rows(e.kind);
  int32_t& first = rows ? e.sheet->first_row : e.sheet->first_column;
  int32_t& after_last = rows ? e.sheet->last_row_plus_one : e.sheet->last_column_plus_one;
  if (first < 0 || after_last <= first) return;
  if (xls_structure_used_span(e, rows ? kRows : static_cast<int32_t>(kColumns), &first, &after_last)) return;
  // Every cell went: the sheet is empty.
  e.sheet->first_row = e.sheet->first_column = -1;
  e.sheet->last_row_plus_one = e.sheet->last_column_plus_one = 0;
}

}  // namespace

// Frozen rows (columns) grow when the insertion lies above the freeze line; a deletion there takes
// scrolled-away rows first, then frozen ones, and leaves at least one frozen. A split that is not
// frozen measures twips, not rows, and stays.
bool xls_structure_panes(const xls_structure_edit& e, biff_window2* window, biff_pane* pane) {
  if ((window->options & kWindow2Frozen) == 0) return false;
  const bool rows = xls_edit_along_rows(e.kind);
  uint16_t& frozen = rows ? pane->y : pane->x;
  uint16_t& pane_top = rows ? pane->top_row : pane->left_column;
  uint16_t& window_top = rows ? window->top_row : window->left_column;
  const uint32_t line = uint32_t(frozen) + window_top;
  if (frozen == 0 || e.first >= line) return false;
  if (xls_edit_inserts(e.kind)) {
    const uint32_t limit = rows ? kRows - 1 : kColumns - 1;
    frozen = static_cast<uint16_t>(std::min<uint32_t>(frozen + e.count, limit));
    pane_top = static_cast<uint16_t>(std::min<uint32_t>(pane_top + e.count, limit));
    return true;
  }
  uint32_t k = std::min(e.count, line - e.first);
  if (k == line) --k;
  if (window_top != 0) {
    if (k < window_top) {
      window_top = static_cast<uint16_t>(window_top - k);
      k = 0;
    } else {
      k -= window_top;
      window_top = 0;
    }
  }
  frozen = static_cast<uint16_t>(frozen - std::min<uint32_t>(k, frozen));
  pane_top = static_cast<uint16_t>(pane_top - std::min<uint32_t>(k, pane_top));
  return true;
}

bool xls_structure_used_span(const xls_structure_edit& e, int32_t limit, int32_t* first, int32_t* after_last) {
  const int32_t f = static_cast<int32_t>(e.first), n = static_cast<int32_t>(e.count);
  if (xls_edit_inserts(e.kind)) {
    *first = std::min(*first, f);
    *after_last = std::min(n + std::max(*after_last, f), limit);
    return true;
  }
  if (f < *first) {
    if (f + n >= *after_last) return false;
    *first = std::max(f, *first - n);
    *after_last -= n;
  } else if (f < *after_last) {
    *after_last = std::max(*after_last - n, f);
  }
  return true;
}

BrmResult xls_sheet_update_references(xls_structure_edit* edit, const xls_locale* locale) {
  if (edit == nullptr || edit->sheet == nullptr || edit->sheet->workbook == nullptr) return generalErrNULLPointer;
  xls_file* wb = edit->sheet->workbook;
  current_wb_scope scope(wb);
  BrmResult rc = NO_ERROR;
  if (edit->kind != XLS_EDIT_DELETE_SHEET) {
    ColumnTable(*edit);
  }
  rc = Names(edit);
  if (rc == NO_ERROR && edit->kind != XLS_EDIT_DELETE_SHEET) {
    Panes(*edit);
    UsedRange(*edit);
  }
  for (uint32_t s = 0; rc == NO_ERROR && s < wb->sheet_info.count; ++s) {
    rc = xls_structure_sheet_cells(edit, wb->sheets[s]);
    if (rc == NO_ERROR) rc = xls_structure_sheet_charts(edit, wb->sheets[s]);
  }
  // The chain is built anew even after a failure: cells have moved under it.
  const BrmResult rebuilt = xls_dep_rebuild(wb, locale, xls_expr_keeps_result_after_edit);
  return rc != NO_ERROR ? rc : rebuilt;
}
