// Inserting and deleting rows and columns of a worksheet, and deleting a sheet: the cells, the
// column table, frozen panes, used range, row records, merged ranges and comments follow the new
// layout, and every formula, defined name and chart series of the workbook that refers to the moved
// area follows too. Every refusal comes before anything changes.
#pragma once

#include <cstdint>

#include "cellarium-engine/cells/SheetView.h"
#include "cellarium-engine/model/XlsModel.h"

struct xls_locale;

// Kinds of structure edit.
enum xls_structure_kind : uint32_t {
  XLS_EDIT_DELETE_SHEET = 0,
  XLS_EDIT_INSERT_ROWS = 1,
  XLS_EDIT_INSERT_COLUMNS = 2,
  XLS_EDIT_DELETE_ROWS = 3,
  XLS_EDIT_DELETE_COLUMNS = 4,
};

// Whether a row or column edit moves rows (else columns), and whether it inserts (else deletes).
constexpr bool xls_edit_along_rows(uint32_t kind) { return kind == XLS_EDIT_INSERT_ROWS || kind == XLS_EDIT_DELETE_ROWS; }
constexpr bool xls_edit_inserts(uint32_t kind) { return kind == XLS_EDIT_INSERT_ROWS || kind == XLS_EDIT_INSERT_COLUMNS; }

constexpr BrmResult kStructErrPushedOff = 0x07371716;    // beyond the last row or column
constexpr BrmResult kStructErrNotWorksheet = 0x0737171A;
constexpr BrmResult kStructErrOnlySheet = 0x0737171F;
constexpr BrmResult kStructErrOnlyVisible = 0x07371720;

// The context of one update pass.
struct xls_structure_edit {
  uint32_t kind;  // xls_structure_kind
  xls_sheet_t* sheet;  // the edited sheet; for a deletion the sheet going
  // The formula being updated: its sheet and cell, and whether the edit moves that cell (a cell of
  // the edited sheet; names and chart series stay where they are).
  xls_sheet_t* formula_sheet;
  int32_t formula_row;
  int32_t formula_column;
  bool formula_moves;
  uint32_t first;  // first row or column inserted or deleted
  uint32_t count;
  // The workbook's sheets in order (for a sheet deletion as they were before it). Null for a row or
  // column edit of a binary workbook, whose own list is read; the cached model always gives its list.
  xls_sheet_t* const* old_sheets;
  uint32_t old_sheet_count;
};

// The public operations. count 0 changes nothing.
BrmResult xls_sheet_insertrows(xls_sheet_t* sheet, uint32_t first_row, uint32_t count, const xls_locale* locale);
BrmResult xls_sheet_insertcols(xls_sheet_t* sheet, uint32_t first_column, uint32_t count, const xls_locale* locale);
BrmResult xls_sheet_deleterows(xls_sheet_t* sheet, uint32_t first_row, uint32_t count, const xls_locale* locale);
BrmResult xls_sheet_deletecols(xls_sheet_t* sheet, uint32_t first_column, uint32_t count, const xls_locale* locale);
BrmResult xls_sheet_delete(xls_file* wb, xls_sheet_t* sheet, const xls_locale* locale);

// Moves one reference kept by the update of a formula (the target and, when the formula's cell
// moves, its relative parts).
void xls_cell_ref_update(xls_cell_ref_t* ref, const xls_structure_edit* edit);
// Rewrites the references of one formula: targets that leave the sheet or lie in deleted rows or
// columns become #REF!. 0x073700FF for a shared-formula node, which the caller breaks up first.
BrmResult xls_expr_update_references(const xls_structure_edit* edit, xls_packed_expr_t* formula);
// Whether the formula, or a name, shared formula or array it uses, reaches the edited sheet.
bool xls_expr_refers_to_sheet(const xls_structure_edit* edit, const xls_packed_expr_t* formula,
                              xls_sheet_t* formula_sheet);
// Whether a sheet lies in the range of sheets from first to last (last null: first alone), by
// position in the list.
bool xls_sheet_part_of_range(xls_sheet_t* const* sheets, uint32_t count, xls_sheet_t* first, xls_sheet_t* last,
                             xls_sheet_t* sheet);
// Frozen panes after a row or column edit; false when they stay as they are.
bool xls_structure_panes(const xls_structure_edit& edit, biff_window2* window, biff_pane* pane);
// The used span [first, after_last) along the edit's axis after it, kept below limit; false when
// the edit deleted every used row (column).
bool xls_structure_used_span(const xls_structure_edit& edit, int32_t limit, int32_t* first, int32_t* after_last);
// The update pass of an edit: column table, names, frozen panes, used range, every sheet's cells and
// formulas, then the dependency data rebuilt and every formula recalculated.
BrmResult xls_sheet_update_references(xls_structure_edit* edit, const xls_locale* locale);
