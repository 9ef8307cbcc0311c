// Inserting and deleting rows and columns of a worksheet. Everything that can refuse the edit is
// asked first; then the update pass moves cells and references, and the records the stream keeps
// (ROW records, merged ranges, comments) follow.
#include "cellarium-engine/biff/MergedCells.h"
#include "cellarium-engine/biff/NoteRecords.h"
#include "cellarium-engine/biff/RowBlocks.h"
#include "cellarium-engine/cells/ArrayResults.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/cells/CellStream.h"
#include "cellarium-engine/cells/RowsColumns.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/model/XlsSheetObjects.h"
#include "cellarium-engine/structure/DrawingAnchors.h"
#include "cellarium-engine/structure/StructureEdit.h"
#include "cellarium-engine/xlsx-model/SheetList.h"

namespace {

constexpr uint32_t kRows = 65536;
constexpr uint32_t kColumns = 256;

struct Axis {
  bool rows;
  uint32_t limit;
  const xls_merged_axis& merged;
};
const Axis kRowAxis{true, kRows, kMergedRows};
const Axis kColumnAxis{false, kColumns, kMergedColumns};

// The workbook of an Office Open XML sheet: the sheet record there is the cached model's.
cel_xlx_file_t* Xlx(xls_sheet_t* sheet) { return reinterpret_cast<cel_xlx_file_t*>(cel_wb_from_sheet(sheet)); }

BrmResult CheckSheet(xls_sheet_t* sheet) {
  if (sheet == nullptr || sheet->workbook == nullptr) return generalErrNULLPointer;
  if (xls_has_unsupported_cells(sheet->workbook)) return kCellErrUnsupportedCells;
  if (sheet->type != 0 || sheet->index_offset == 0) return kStructErrNotWorksheet;
  return NO_ERROR;
}

// Where the walk over the sheet's merged ranges starts (0: the sheet has no window record and no
// ranges): some writers put them among the cell records, before the window record.
BrmResult MergedPosition(xls_sheet_t* sheet, uint32_t* position) {
  *position = 0;
  return sheet->window2_offset != 0 ? xls_merged_cells_position(sheet, position) : NO_ERROR;
}

// The first and last row (column) of an array formula's range along the edited axis.
void ArraySpan(const xls_shared_formula_t& f, const Axis& axis, uint32_t* from, uint32_t* to) {
  *from = axis.rows ? f.first_row : f.first_column;
  *to = axis.rows ? f.last_row : f.last_column;
}

// An array whose cells refer to it (not one a clear or an earlier deletion removed).
bool IsArray(const xls_shared_formula_t& f) {
  return !f.removed && f.shared != nullptr && (f.shared->flags & XLS_SHARED_IS_ARRAY) != 0;
}

// An array formula keeps one shape for all its cells: an edit may move or delete it whole, but not
// cut through it.
BrmResult CheckArrays(xls_sheet_t* sheet, const Axis& axis, bool inserting, uint32_t first, uint32_t count) {
  const uint64_t last = uint64_t(first) + count - 1;
  for (uint32_t i = 0; i < sheet->shared_info.count; ++i) {
    const xls_shared_formula_t& f = sheet->shared_formulas[i];
    if (!IsArray(f)) continue;
    uint32_t from = 0, to = 0;
    ArraySpan(f, axis, &from, &to);
    const bool touched =
        inserting ? from < first && first <= to : first <= to && last >= from && (first > from || last < to);
    if (touched) return kCellErrArrayFormula;
    if (inserting && from >= first && uint64_t(to) + count >= axis.limit) return kStructErrPushedOff;
  }
  return NO_ERROR;
}

// The arrays behind the edit follow their cells, which the pass has moved: range and first cell. An
// array deleted whole is removed. The results kept for undoing clears go: no undo reaches back past
// a row or column edit.
void MoveArrays(xls_sheet_t* sheet, const Axis& axis, bool inserting, uint32_t first, uint32_t count) {
  const uint32_t behind = inserting ? first : first + count;
  for (uint32_t i = 0; i < sheet->shared_info.count; ++i) {
    xls_shared_formula_t& f = sheet->shared_formulas[i];
    xls_array_results_free(f.cleared_results, xls_shared_formula_range(f));
    f.cleared_results = nullptr;
    uint32_t from = 0, to = 0;
    ArraySpan(f, axis, &from, &to);
    if (IsArray(f) && !inserting && from >= first && from < behind) f.removed = true;
    if (!IsArray(f) || from < behind) continue;
    const auto shift = [inserting, count](auto value) {
      return static_cast<decltype(value)>(inserting ? value + count : value - count);
    };
    xls_shared_expr* shared = f.shared;
    if (axis.rows) {
      f.first_row = shift(f.first_row);
      f.last_row = shift(f.last_row);
      shared->array_anchor.row = shared->shared_anchor.row = f.first_row;
    } else {
      f.first_column = shift(f.first_column);
      f.last_column = shift(f.last_column);
      shared->array_anchor.column = shared->shared_anchor.column = f.first_column;
    }
  }
}

// Cells pushed beyond the last row (column) may only be empty ones formatted like their position.
BrmResult CheckPushedCells(xls_sheet_t* sheet, const Axis& axis, uint32_t count) {
  cel_cell_cache_t* cells = &sheet->cells;
  const uint32_t total = cel_cell_cache_count(cells);
  // Rows are the cache's order: only its tail can be pushed off; columns may be anywhere.
  uint32_t i = 0;
  if (axis.rows) {
    BrmResult rc = NO_ERROR;
    i = cel_cell_cache_find_pos(cells, 0, axis.limit - count, &rc);
    if (rc != NO_ERROR) return rc;
  }
  for (; i < total; ++i) {
    BrmResult rc = NO_ERROR;
    auto_cell_t cell(cel_cell_cache_access(cells, i, &rc));
    if (cell.get() == nullptr) return rc != NO_ERROR ? rc : generalErrUnknownError;
    const uint32_t at = axis.rows ? cell->row : cell->column;
    if (at + count < axis.limit) continue;
    const xls_value_t& v = cell->value;
    if (v.kind != XLS_KIND_CONSTANT || v.constant.type != XLS_VALUE_EMPTY) return kStructErrPushedOff;
    bool same = false;
    rc = xls_xf_same_format(sheet, cell->xf, xls_default_cell_xf(sheet, cell->column, cell->row), &same);
    if (rc != NO_ERROR) return rc;
    if (!same) return kStructErrPushedOff;
  }
  return NO_ERROR;
}

BrmResult CheckInsert(xls_sheet_t* sheet, const Axis& axis, uint32_t first, uint32_t count) {
  BrmResult rc = CheckSheet(sheet);
  if (rc != NO_ERROR) return rc;
  if (uint64_t(first) + count > axis.limit - 1) return kStructErrPushedOff;
  if ((rc = CheckArrays(sheet, axis, true, first, count)) != NO_ERROR) return rc;
  xls_file* wb = sheet->workbook;
  uint32_t merged = 0;
  if ((rc = MergedPosition(sheet, &merged)) != NO_ERROR) return rc;
  if (merged != 0) {
    rc = xls_MERGEDCELLS_check_insert(&wb->pool, wb->stream, wb->record2, merged, first, count, axis.merged);
    if (rc != NO_ERROR) return rc;
  }
  if ((rc = CheckPushedCells(sheet, axis, count)) != NO_ERROR) return rc;
  return xls_NOTE_check_insert(&wb->pool, wb->stream, wb->record2, sheet->index_offset, axis.rows, first, count);
}

// Merged ranges, comments and drawing anchors move by delta rows (columns) from first.
BrmResult MoveRecords(xls_sheet_t* sheet, const Axis& axis, uint32_t first, int32_t delta) {
  xls_file* wb = sheet->workbook;
  uint32_t merged = 0;
  BrmResult rc = MergedPosition(sheet, &merged);
  if (rc != NO_ERROR) return rc;
  if (merged != 0) {
    rc = xls_MERGEDCELLS_insdel_colrow(&wb->pool, wb->stream, wb->record2, merged, first, delta, axis.merged,
                                       xls_shift_stream_positions, wb);
    if (rc != NO_ERROR) return rc;
  }
  rc = xls_NOTE_insdel_colrow(&wb->pool, wb->stream, wb->record2, sheet->index_offset, axis.rows, first, delta,
                              xls_shift_stream_positions, wb);
  if (rc != NO_ERROR) return rc;
  const uint32_t kind = axis.rows ? (delta > 0 ? XLS_EDIT_INSERT_ROWS : XLS_EDIT_DELETE_ROWS)
                                  : (delta > 0 ? XLS_EDIT_INSERT_COLUMNS : XLS_EDIT_DELETE_COLUMNS);
  return xls_sheet_move_drawing_anchors(sheet, kind, first, static_cast<uint32_t>(delta > 0 ? delta : -delta));
}

// After a column edit the row spans follow their cells, then the records keyed by column.
BrmResult MoveColumnRecords(xls_sheet_t* sheet, uint32_t first, int32_t delta) {
  xls_file* wb = sheet->workbook;
  BrmResult rc = xls_move_ROW_columns(&wb->pool, wb->stream, sheet->index_offset, first, delta);
  return rc != NO_ERROR ? rc : MoveRecords(sheet, kColumnAxis, first, delta);
}

BrmResult Pass(xls_sheet_t* sheet, uint32_t kind, uint32_t first, uint32_t count, const xls_locale* locale) {
  xls_structure_edit edit{};
  edit.kind = kind;
  edit.sheet = sheet;
  edit.first = first;
  edit.count = count;
  return xls_sheet_update_references(&edit, locale);
}

// New rows take the ROW record of the row above them, not its hidden option; a new row that got
// cells has a ROW record in any case, so that its cells have a block to be written into.
BrmResult NewRowRecords(xls_sheet_t* sheet, uint32_t first, uint32_t count) {
  biff_row_v2 above{};
  int missing = 1;
  BrmResult rc = NO_ERROR;
  if (first > 0 && (rc = xls_sheet_read_row(sheet, first - 1, &above, &missing)) != NO_ERROR) return rc;
  above.options = static_cast<uint16_t>(above.options & ~kRowHidden);
  above.first_column = above.after_last_column = 0;
  for (uint32_t row = first; row < first + count; ++row) {
    if (missing == 0) {
      above.row = static_cast<uint16_t>(row);
      rc = xls_sheet_write_row(sheet, row, &above);
    } else {
      const uint32_t at = cel_cell_cache_find_pos(&sheet->cells, 0, row, &rc);
      auto_cell_t next(rc == NO_ERROR ? cel_cell_cache_access(&sheet->cells, at, &rc) : nullptr);
      if (rc == NO_ERROR && next.get() != nullptr && next->row == row) rc = xls_sheet_write_row(sheet, row, nullptr);
    }
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

BrmResult Finish(xls_sheet_t* sheet) {
  xls_disable_drawing_cache(sheet->workbook);
  return xls_reload_row_heights(sheet);
}

// Inserting: refusals, the pass, then the records the stream keeps; rows also have ROW records and
// the row position index.
BrmResult Insert(xls_sheet_t* sheet, const Axis& axis, uint32_t first, uint32_t count, const xls_locale* locale) {
  current_wb_scope scope(sheet->workbook);
  BrmResult rc = CheckInsert(sheet, axis, first, count);
  if (rc != NO_ERROR || count == 0) return rc;
  const uint32_t kind = axis.rows ? XLS_EDIT_INSERT_ROWS : XLS_EDIT_INSERT_COLUMNS;
  if ((rc = Pass(sheet, kind, first, count, locale)) != NO_ERROR) return rc;
  MoveArrays(sheet, axis, true, first, count);
  if (!axis.rows) return MoveColumnRecords(sheet, first, static_cast<int32_t>(count));
  xls_file* wb = sheet->workbook;
  rc = xls_insert_ROW_v2(&wb->pool, wb->stream, wb->record1, wb->record2, sheet->index_offset, first, count,
                         xls_shift_stream_positions, wb);
  if (rc == NO_ERROR) rc = NewRowRecords(sheet, first, count);
  if (rc == NO_ERROR) rc = MoveRecords(sheet, axis, first, static_cast<int32_t>(count));
  const BrmResult reloaded = Finish(sheet);
  return rc != NO_ERROR ? rc : reloaded;
}

BrmResult Delete(xls_sheet_t* sheet, const Axis& axis, uint32_t first, uint32_t count, const xls_locale* locale) {
  current_wb_scope scope(sheet->workbook);
  BrmResult rc = CheckSheet(sheet);
  if (rc != NO_ERROR || count == 0) return rc;
  if (first >= axis.limit) return generalErrInvalidParameter;
  if (count > axis.limit - first) count = axis.limit - first;
  if ((rc = CheckArrays(sheet, axis, false, first, count)) != NO_ERROR) return rc;
  const uint32_t kind = axis.rows ? XLS_EDIT_DELETE_ROWS : XLS_EDIT_DELETE_COLUMNS;
  if ((rc = Pass(sheet, kind, first, count, locale)) != NO_ERROR) return rc;
  MoveArrays(sheet, axis, false, first, count);
  if (!axis.rows) return MoveColumnRecords(sheet, first, -static_cast<int32_t>(count));
  xls_file* wb = sheet->workbook;
  rc = xls_delete_ROW_v2(&wb->pool, wb->stream, wb->record1, wb->record2, sheet->index_offset, first, count,
                         xls_shift_stream_positions, wb);
  if (rc == NO_ERROR) rc = MoveRecords(sheet, axis, first, -static_cast<int32_t>(count));
  const BrmResult reloaded = Finish(sheet);
  return rc != NO_ERROR ? rc : reloaded;
}

}  // namespace

BrmResult xls_sheet_insertrows(xls_sheet_t* sheet, uint32_t first_row, uint32_t count, const xls_locale* locale) {
  if (sheet == nullptr) return generalErrNULLPointer;
  if (xls_is_xlx(sheet)) return cel_sheet_insertrows(Xlx(sheet), sheet, first_row, count, locale);
  return Insert(sheet, kRowAxis, first_row, count, locale);
}

BrmResult xls_sheet_insertcols(xls_sheet_t* sheet, uint32_t first_column, uint32_t count, const xls_locale* locale) {
  if (sheet == nullptr) return generalErrNULLPointer;
  if (xls_is_xlx(sheet)) return cel_sheet_insertcols(Xlx(sheet), sheet, first_column, count, locale);
  return Insert(sheet, kColumnAxis, first_column, count, locale);
}

BrmResult xls_sheet_deleterows(xls_sheet_t* sheet, uint32_t first_row, uint32_t count, const xls_locale* locale) {
  if (sheet == nullptr) return generalErrNULLPointer;
  if (xls_is_xlx(sheet)) return cel_sheet_deleterows(Xlx(sheet), sheet, first_row, count, locale);
  return Delete(sheet, kRowAxis, first_row, count, locale);
}

BrmResult xls_sheet_deletecols(xls_sheet_t* sheet, uint32_t first_column, uint32_t count, const xls_locale* locale) {
  if (sheet == nullptr) return generalErrNULLPointer;
  if (xls_is_xlx(sheet)) return cel_sheet_deletecols(Xlx(sheet), sheet, first_column, count, locale);
  return Delete(sheet, kColumnAxis, first_column, count, locale);
}
