/*
 * Inserts and deletes rows and columns of a cached worksheet and rewrites the formulas, names and
 * charts of the workbook to match; deleting a sheet uses the same check and update calls. The
 * public calls go through Insert or Delete, which refuse bad edits, and then Run, which puts the
 * edit and the sheet list into one insert_delete_info_t. That context is handed first to
 * cel_sheet_check_update and then to cel_sheet_update_references. The update changes tables in
 * place, step by step and without rollback, so whatever can be refused has to be refused in the
 * check.
 */
#include "cellarium-engine/xlsx-model/StructureEdits.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/open/WorkbookDeps.h"
#include "cellarium-engine/structure/StructureCells.h"
#include "cellarium-engine/xlsx-model/ArrayFormulas.h"
#include "cellarium-engine/xlsx-model/CacheCharts.h"
#include "cellarium-engine/xlsx-model/CacheFormats.h"
#include "cellarium-engine/xlsx-model/CacheGeometry.h"
#include "cellarium-engine/xlsx-model/CommentsMerged.h"
#include "cellarium-engine/xlsx-model/SheetList.h"

namespace {

// Two grids are in play: the package's, and the smaller one in which the engine holds cells.
// Column records, row records and far comments are bounded by the first, cells, comments and
// merged ranges by the second.
constexpr uint32_t kPackageRows = 1048576;
constexpr uint32_t kPackageColumns = 16384;
constexpr uint32_t kRows = 65536;
constexpr uint32_t kColumns = 256;

// Where a position along the edit's axis goes: kept, moved, or (deleted) gone.
bool Shift(const insert_delete_info_t& e, uint32_t* at) {
  // Deleting 3 at 5 keeps 4, drops 5 to 7 and moves 8 to 5; inserting 3 at 5 moves 5 to 8. When
  // the result is false the position is left unchanged.
  if (*at < e.first) return true;
  if (xls_edit_inserts(e.kind)) {
    *at += e.count;
    return true;
  }
  // Subtracting first cannot wrap, since smaller positions have already returned, and it avoids
  // forming first + count.
  if (*at - e.first < e.count) return false;
  *at -= e.count;
  return true;
}

// --- refusals -------------------------------------------------------------------------------------

BrmResult CheckCells(const insert_delete_info_t& e, xls_sheet_t* sheet) {
  // On the edited sheet each parsed formula is checked, whatever it refers to, because its own
  // cell may move; on other sheets just those that refer to the edited one. A sheet about to be
  // deleted is skipped, as its formulas go with it.
  const bool edited = sheet == e.sheet && e.kind != XLS_EDIT_DELETE_SHEET;
  if (sheet == e.sheet && !edited) return NO_ERROR;
  cel_cell_cache_t* cells = &cel_sheet_cast(sheet)->cells;
  const uint32_t count = cel_cell_cache_count(cells);
  for (uint32_t i = 0; i < count; ++i) {
    BrmResult rc = NO_ERROR;
    auto_cell_t cell(cel_cell_cache_access(cells, i, &rc));
    // A cell that cannot be read stops the edit, even when no error code came with it: its formula
    // would go unchecked.
    if (cell.get() == nullptr) return rc != NO_ERROR ? rc : generalErrUnknownError;
    if (cell->value.kind != XLS_KIND_FORMULA) continue;
    const xls_packed_expr_t* expr = &cell->value.formula.expr;
    if (!xls_is_parsed_expr(expr) || expr->nodes == nullptr) continue;
    if (!edited && !cel_expr_refers_to_sheet(&e, expr, sheet)) continue;
    if ((rc = cel_expr_check_rewritable(expr, true)) != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

// Comments the edit moves or deletes change their notes: the package must be able to rewrite them.
BrmResult CheckNotes(const insert_delete_info_t& e, cel_sheet_cache_t* sheet) {
  const bool rows = xls_edit_along_rows(e.kind);
  bool moved = false;
  for (uint32_t k = 0; k < sheet->comments.count && !moved; ++k) {
    const cel_comment_t* c = cel_at<cel_comment_t>(&sheet->comments, k);
    // One test covers both outcomes: from the first edited row or column on, a comment either
    // moves or is deleted. The loops stop at the first such comment.
    moved = (rows ? c->row : c->column) >= e.first;
  }
  for (uint32_t k = 0; k < sheet->far_comments.count && !moved; ++k) {
    const cel_far_comment_t* c = cel_at<cel_far_comment_t>(&sheet->far_comments, k);
    moved = (rows ? c->row : c->column) >= e.first;
  }
  // When no comment is touched, the notes need not be editable and the edit may go on.
  return moved ? cel_sheet_notes_editable(sheet) : NO_ERROR;
}

// Cells pushed past the last row (column) may only be empty ones formatted like their position;
// comments and merged ranges may not be pushed there at all, since the engine could not show them.
BrmResult CheckPushedCells(cel_sheet_cache_t* sheet, bool rows, uint32_t first, uint32_t count) {
  const uint32_t limit = rows ? kRows : kColumns;
  const uint32_t total = cel_cell_cache_count(&sheet->cells);
  for (uint32_t i = 0; i < total; ++i) {
    BrmResult rc = NO_ERROR;
    auto_cell_t cell(cel_cell_cache_access(&sheet->cells, i, &rc));
    if (cell.get() == nullptr) return rc != NO_ERROR ? rc : generalErrUnknownError;
    const uint32_t at = rows ? cell->row : cell->column;
    // Cells before the insertion stay where they are, however many rows (columns) come after them.
    if (at < first || at + count < limit) continue;
    const xls_value_t& v = cell->value;
    // Just cells that would leave the grid get here. Inserting 10 rows, a cell at row 65525 lands
    // on the last one, 65535, while one at 65526 would be pushed off.
    if (v.kind != XLS_KIND_CONSTANT || v.constant.type != XLS_VALUE_EMPTY) return kStructErrPushedOff;
    if (cell->xf != cel_sheet_default_xf(sheet, cell->column, cell->row)) return kStructErrPushedOff;
  }
  for (uint32_t k = 0; k < sheet->comments.count; ++k) {
    const cel_comment_t* c = cel_at<cel_comment_t>(&sheet->comments, k);
    const uint32_t at = rows ? c->row : c->column;
    // Unlike a cell, a comment has no harmless form, so its position alone decides.
    if (at >= first && at + count >= limit) return kStructErrPushedOff;
  }
  // Comments beyond the grid move too, and may not leave the package's.
  const uint32_t package_limit = rows ? kPackageRows : kPackageColumns;
  for (uint32_t k = 0; k < sheet->far_comments.count; ++k) {
    const cel_far_comment_t* c = cel_at<cel_far_comment_t>(&sheet->far_comments, k);
    const uint64_t at = rows ? c->row : c->column;
    if (at >= first && at + count >= package_limit) return kStructErrPushedOff;
  }
  for (uint32_t k = 0; k < sheet->merged.count; ++k) {
    const cell_rect_t* r = cel_at<cell_rect_t>(&sheet->merged, k);
    const int64_t last = rows ? r->last_row : r->last_column;
    // The far edge is tested, so a range that starts before the insertion and grows across it
    // counts as well. Signed 64-bit values keep the sum from wrapping.
    if (last >= first && last + count >= limit) return kStructErrPushedOff;
  }
  return NO_ERROR;
}

// --- tables of the edited sheet -------------------------------------------------------------------

// New columns take the width and format of the column before them but are never hidden: the record
// that holds that column is split around them.
BrmResult ShowColumns(cel_sheet_cache_t* sheet, uint32_t first, uint32_t last) {
  // The store may split records and so change the array. That is why the record is copied first,
  // the pointer is not used after the store, and the count is read again on each turn. Pieces
  // already shown are skipped by the hidden test.
  for (uint32_t k = 0; k < sheet->columns.count; ++k) {
    const cel_col_info_t* c = cel_at<cel_col_info_t>(&sheet->columns, k);
    if (c->hidden == 0 || c->last < first || c->first > last) continue;
    cel_col_info_t shown = *c;
    shown.first = std::max(c->first, first);
    shown.last = std::min(c->last, last);
    shown.hidden = 0;
    const BrmResult rc = cel_col_info_store(sheet, shown);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

// Updates the column records, each covering an inclusive run of columns. Row edits leave them
// alone.
BrmResult ColumnTable(const insert_delete_info_t& e, cel_sheet_cache_t* sheet) {
  if (xls_edit_along_rows(e.kind) || e.first >= kColumns || e.count == 0) return NO_ERROR;
  const uint32_t f = e.first, n = e.count;
  if (e.kind == XLS_EDIT_INSERT_COLUMNS) {
    for (uint32_t k = 0; k < sheet->columns.count; ++k) {
      cel_col_info_t* c = cel_at<cel_col_info_t>(&sheet->columns, k);
      // A record that ends right before the insertion is not skipped but grows, which is how new
      // columns get their neighbour's width and format. Inserting 2 at 4 turns 0 to 3 into 0 to 5,
      // and moves 4 to 7 to 6 to 9.
      if (c->last + 1 < f) continue;
      c->last = std::min(c->last + n, kPackageColumns - 1);
      if (c->first >= f) c->first = std::min(c->first + n, kPackageColumns - 1);
    }
    // If columns 2 to 4 are hidden and 2 are inserted at 4, the record first becomes 2 to 6, then
    // 4 and 5 are shown again. An insertion at 0 has no column before it, and each record has
    // moved away from the new columns.
    return f > 0 ? ShowColumns(sheet, f, f + n - 1) : NO_ERROR;
  }
  const uint32_t last = f + n - 1;
  for (uint32_t k = sheet->columns.count; k-- > 0;) {
    cel_col_info_t* c = cel_at<cel_col_info_t>(&sheet->columns, k);
    if (c->last < f) continue;
    // Deleting columns 3 to 5 shows the cases: 8 to 9 becomes 5 to 6; 1 to 9 becomes 1 to 6 and 1
    // to 4 becomes 1 to 2; 4 to 8 becomes 3 to 5; a record within 3 to 5 is removed.
    if (c->first > last) {
      c->first -= n;
      c->last -= n;
    } else if (c->first < f) {
      c->last = c->last > last ? c->last - n : f - 1;
    } else if (c->last > last) {
      c->first = f;
      c->last -= n;
    } else {
      xls_array_remove(&sheet->columns, k);
    }
  }
  return NO_ERROR;
}

void RowTable(const insert_delete_info_t& e, cel_sheet_cache_t* sheet) {
  if (!xls_edit_along_rows(e.kind)) return;
  // Walking backwards keeps the entries still to be visited in place when one is removed. A record
  // goes when its row is deleted or when an insertion pushes it past the package's last row.
  for (uint32_t k = sheet->rows.count; k-- > 0;) {
    cel_row_info_t* r = cel_at<cel_row_info_t>(&sheet->rows, k);
    if (!Shift(e, &r->row) || r->row >= kPackageRows) xls_array_remove(&sheet->rows, k);
  }
}

// Inserted rows take the format of the row above them when it has one of its own.
BrmResult NewRowFormats(const insert_delete_info_t& e, cel_sheet_cache_t* sheet) {
  if (e.kind != XLS_EDIT_INSERT_ROWS || e.first == 0) return NO_ERROR;
  // The row above lies before the insertion, so it still has its old number although the row table
  // has been shifted by now.
  const cel_row_info_t* above = cel_row_info_find(sheet, e.first - 1);
  if (above == nullptr || (above->flags & kCacheRowOwnXf) == 0) return NO_ERROR;
  // Copied out before the loop, because setting row formats may change the table that the pointer
  // leads into.
  const auto xf = static_cast<uint16_t>(above->xf);
  for (uint32_t k = 0; k < e.count && e.first + k <= kCacheLastRow; ++k) {
    const BrmResult rc = cel_sheet_set_row_xf(cel_sheet_handle_of(sheet), e.first + k, xf);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

// Rewrites the expressions of names in use. Names marked deleted are skipped, so a sheet deletion
// has to mark the sheet's local names before it gets here, as cel_sheet_delete does.
BrmResult Names(insert_delete_info_t* e, cel_wb_cache_t* model) {
  for (uint32_t k = 0; k < model->defined_names.count; ++k) {
    cel_cache_named_t* name = cel_at<cel_cache_named_t>(&model->defined_names, k);
    if (name->in_use == 0 || name->deleted != 0) continue;
    // The context says where the formula being rewritten stands. A name stands in no cell, so it
    // gets its sheet, row and column 0, and does not move with the edit.
    e->formula_sheet = name->named.sheet;
    e->formula_row = 0;
    e->formula_column = 0;
    e->formula_moves = false;
    const BrmResult rc = cel_expr_update_name_references(e, &name->named.expr);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

void UsedArea(const insert_delete_info_t& e, cel_sheet_cache_t* sheet) {
  const bool rows = xls_edit_along_rows(e.kind);
  uint32_t& first = rows ? sheet->first_row : sheet->first_column;
  uint32_t& last = rows ? sheet->last_row : sheet->last_column;
  // The model stores an inclusive last position, the span function works with the one after it;
  // hence the + 1 here and the - 1 on the way back. The maximum keeps last from falling before
  // first.
  int32_t from = static_cast<int32_t>(first), after = static_cast<int32_t>(last) + 1;
  if (xls_structure_used_span(e, static_cast<int32_t>(rows ? kPackageRows : kPackageColumns), &from, &after)) {
    first = static_cast<uint32_t>(from);
    last = static_cast<uint32_t>(std::max(after - 1, from));
    return;
  }
  // With no used span left along this axis, the other axis means nothing either, so the four
  // bounds are reset together.
  sheet->first_row = sheet->first_column = sheet->last_row = sheet->last_column = 0;
}

// A comment beyond the grid that the edit brought inside becomes one of the model's, shown and
// editable at once; it keeps where the package holds it, so that the writer carries its formatted
// text over.
BrmResult BringInside(cel_sheet_cache_t* sheet, uint32_t k) {
  cel_far_comment_t* far = cel_at<cel_far_comment_t>(&sheet->far_comments, k);
  const cel_comment_t comment{far->column, far->row, far->text, far->read_column, far->read_row, 0, far->author};
  // The insertion comes first, so a failure leaves the far entry whole. Afterwards that entry is
  // removed without freeing its texts, because the new comment holds the same pointers.
  const BrmResult rc = xls_array_insert(&sheet->comments, sheet->comments.count, &comment);
  if (rc != NO_ERROR) return rc;
  xls_array_remove(&sheet->far_comments, k);
  return NO_ERROR;
}

BrmResult Comments(const insert_delete_info_t& e, cel_sheet_cache_t* sheet) {
  const bool rows = xls_edit_along_rows(e.kind);
  // The comments inside the grid are shifted before the far ones. In the other order, a far
  // comment brought inside would join this list already moved and be shifted a second time.
  for (uint32_t k = sheet->comments.count; k-- > 0;) {
    cel_comment_t* c = cel_at<cel_comment_t>(&sheet->comments, k);
    // A false result means the comment's row or column was deleted: its texts are freed before its
    // entry goes, since removing the entry would lose the pointers.
    if (Shift(e, rows ? &c->row : &c->column)) continue;
    cel_comment_free_texts(c);
    xls_array_remove(&sheet->comments, k);
  }
  for (uint32_t k = sheet->far_comments.count; k-- > 0;) {
    cel_far_comment_t* c = cel_at<cel_far_comment_t>(&sheet->far_comments, k);
    if (!Shift(e, rows ? &c->row : &c->column)) {
      cel_far_comment_free_texts(c);
      xls_array_remove(&sheet->far_comments, k);
    } else if (c->row <= kCacheLastRow && c->column <= kCacheLastColumn) {
      const BrmResult rc = BringInside(sheet, k);
      if (rc != NO_ERROR) return rc;
    }
  }
  return NO_ERROR;
}

bool OneCell(const cell_rect_t& r) { return r.first_row == r.last_row && r.first_column == r.last_column; }

// A range a deletion shrinks to one cell merges nothing; other programs drop such a range when they
// read the file, so it goes with the edit. A range that held one cell before is left as it was.
BrmResult Merged(const insert_delete_info_t& e, cel_sheet_cache_t* sheet) {
  for (uint32_t k = sheet->merged.count; k-- > 0;) {
    bool changed = false, removed = false;
    cell_rect_t* range = cel_at<cell_rect_t>(&sheet->merged, k);
    // Must be read before the update, which changes the range in place. A one-column range over
    // rows 4 to 6 shrinks to row 4 when rows 5 and 6 are deleted and is removed; two columns wide,
    // it would stay merged.
    const bool one_cell = OneCell(*range);
    const BrmResult rc = insert_delete_update_range(&e, range, &changed, &removed);
    if (rc != NO_ERROR) return rc;
    if (removed || (!one_cell && OneCell(*range))) xls_array_remove(&sheet->merged, k);
  }
  return NO_ERROR;
}

// What the sheet's part still holds where it was read (hyperlinks, conditional formats, validations)
// follows the edit when it is saved.
BrmResult RememberMove(const insert_delete_info_t& e, cel_sheet_cache_t* sheet) {
  // Moves are appended in the order they were made, and that order matters: the positions of each
  // one count rows or columns as the earlier ones left them.
  const cel_sheet_move_t move{e.kind, e.first, e.count};
  return xls_array_insert(&sheet->moves, sheet->moves.count, &move);
}

// An array formula's anchor is its top-left cell, where its formula is read and rewritten: it moves
// with that cell. (A range wholly deleted leaves no cell referring to it.)
void ArrayAnchors(const insert_delete_info_t& e, cel_sheet_cache_t* sheet) {
  const bool rows = xls_edit_along_rows(e.kind);
  for (uint32_t k = 0; k < sheet->array_formulas.count; ++k) {
    xls_apos& anchor = cel_at<xls_shared_expr>(&sheet->array_formulas, k)->array_anchor;
    // Shifted in a 32-bit copy because the anchor's own fields are narrower: a position past the
    // grid is dropped here instead of being cut to a wrong but valid cell.
    uint32_t at = rows ? anchor.row : anchor.column;
    if (!Shift(e, &at) || at > (rows ? kCacheLastRow : kCacheLastColumn)) continue;
    if (rows) {
      anchor.row = static_cast<uint16_t>(at);
    } else {
      anchor.column = static_cast<uint8_t>(at);
    }
  }
}

// --- cells ----------------------------------------------------------------------------------------

uint16_t DefaultXf(xls_sheet_t* sheet, uint32_t column, uint32_t row) {
  return static_cast<uint16_t>(cel_sheet_default_xf(cel_sheet_cast(sheet), column, row));
}

BrmResult InsertedXf(xls_sheet_t* sheet, uint16_t source_xf, uint32_t beyond_column, uint32_t beyond_row,
                     uint16_t* out) {
  return cel_inserted_cell_xf(cel_sheet_cast(sheet), source_xf, beyond_column, beyond_row, out);
}

BrmResult Cells(insert_delete_info_t* e, xls_sheet_t* sheet) {
  // The pass over the cells works on sheet handles; these two functions give it the formats of
  // this model.
  static const xls_structure_formats kFormats{InsertedXf, DefaultXf};
  return xls_structure_cells(e, sheet, &cel_sheet_cast(sheet)->cells, kFormats);
}

// Goes through each sheet of the list, not just the edited one, since formulas elsewhere may refer
// to moved cells. A failure stops the walk with the earlier sheets already rewritten.
BrmResult EveryCell(insert_delete_info_t* e) {
  for (uint32_t k = 0; k < e->old_sheet_count; ++k) {
    xls_sheet_t* sheet = e->old_sheets[k];
    if (e->kind == XLS_EDIT_DELETE_SHEET && sheet == e->sheet) continue;
    const BrmResult rc = Cells(e, sheet);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

// --- entry points ---------------------------------------------------------------------------------

BrmResult CheckSheet(cel_xlx_file_t* wb, xls_sheet_t* sheet) {
  // Conditions shared by inserting and deleting. The charts are parsed as the last step, so that
  // their references are in the model when the edit checks and rewrites them.
  if (wb == nullptr || sheet == nullptr) return generalErrNULLPointer;
  cel_wb_cache_t* model = cel_cache_get(reinterpret_cast<xls_file*>(wb));
  if (model == nullptr) return generalErrNULLPointer;
  if (model->unsupported.count != 0) return kCellErrUnsupportedCells;
  if (cel_sheet_cast(sheet)->type != 0) return kStructErrNotWorksheet;
  return cel_cache_parse_all_charts(reinterpret_cast<xls_file*>(wb));
}

// The edit's context over the model's sheet list, which the caller keeps alive.
void Context(cel_xlx_file_t* wb, xls_sheet_t* sheet, uint32_t kind, uint32_t first, uint32_t count,
             std::vector<xls_sheet_t*>* sheets, insert_delete_info_t* e) {
  xls_file* book = reinterpret_cast<xls_file*>(wb);
  for (uint32_t k = 0; k < cel_wb_sheet_count(book); ++k) sheets->push_back(cel_sheet_handle_of(cel_wb_sheet(book, k)));
  *e = insert_delete_info_t{};
  e->kind = kind;
  e->sheet = sheet;
  e->first = first;
  e->count = count;
  // Taken after the vector is filled, since growing it could move its storage. The vector must
  // stay unchanged for as long as the context is used.
  e->old_sheets = sheets->data();
  e->old_sheet_count = static_cast<uint32_t>(sheets->size());
}

BrmResult Run(cel_xlx_file_t* wb, xls_sheet_t* sheet, uint32_t kind, uint32_t first, uint32_t count,
              const xls_locale* locale) {
  std::vector<xls_sheet_t*> sheets;
  insert_delete_info_t e{};
  Context(wb, sheet, kind, first, count, &sheets, &e);
  // The notes are checked here and not in cel_sheet_check_update, because they concern row and
  // column edits; a sheet deletion calls that function without this test.
  BrmResult rc = CheckNotes(e, cel_sheet_cast(sheet));
  if (rc == NO_ERROR) rc = cel_sheet_check_update(&e);
  return rc != NO_ERROR ? rc : cel_sheet_update_references(&e, locale);
}

BrmResult Insert(cel_xlx_file_t* wb, xls_sheet_t* sheet, bool rows, uint32_t first, uint32_t count,
                 const xls_locale* locale) {
  BrmResult rc = CheckSheet(wb, sheet);
  if (rc != NO_ERROR) return rc;
  // The sum is formed in 64 bits so that a huge count cannot wrap past the limit. At row 1048570,
  // 5 new rows pass and 6 are refused. The test precedes the one for a count of 0, so a position
  // off the grid is refused even then.
  if (uint64_t(first) + count >= (rows ? kPackageRows : kPackageColumns)) return kStructErrPushedOff;
  if (count == 0) return NO_ERROR;
  // These two refusals look at the cells and array formulas as they stand, so they come before
  // Run, which starts to change the sheet.
  if ((rc = CheckPushedCells(cel_sheet_cast(sheet), rows, first, count)) != NO_ERROR) return rc;
  if ((rc = cel_array_check_structure_edit(cel_sheet_cast(sheet), rows, true, first, count)) != NO_ERROR) return rc;
  return Run(wb, sheet, rows ? XLS_EDIT_INSERT_ROWS : XLS_EDIT_INSERT_COLUMNS, first, count, locale);
}

BrmResult Delete(cel_xlx_file_t* wb, xls_sheet_t* sheet, bool rows, uint32_t first, uint32_t count,
                 const xls_locale* locale) {
  BrmResult rc = CheckSheet(wb, sheet);
  if (rc != NO_ERROR || count == 0) return rc;
  const uint32_t limit = rows ? kPackageRows : kPackageColumns;
  if (first >= limit) return generalErrInvalidParameter;
  // A deletion that reaches past the grid is trimmed to it: from row 1048570, a count of 100
  // becomes 6. The test above makes sure that the subtraction cannot wrap, and later sums of first
  // and count stay within the limit.
  count = std::min(count, limit - first);
  if ((rc = cel_array_check_structure_edit(cel_sheet_cast(sheet), rows, false, first, count)) != NO_ERROR) return rc;
  return Run(wb, sheet, rows ? XLS_EDIT_DELETE_ROWS : XLS_EDIT_DELETE_COLUMNS, first, count, locale);
}

}  // namespace

BrmResult cel_wb_rebuild_dependencies(xls_file* wb, const xls_locale* locale) {
  return xls_dep_rebuild(wb, locale, xls_expr_keeps_result_after_edit);
}

// Finds the format for an inserted cell: that of its source cell, without the border lines that
// the cell on the far side of the insertion does not share. The result starts as the source format
// and is replaced just when a line had to go.
BrmResult cel_inserted_cell_xf(cel_sheet_cache_t* sheet, uint16_t source_xf, uint32_t beyond_column,
                               uint32_t beyond_row, uint16_t* out) {
  if (sheet == nullptr || out == nullptr) return generalErrNULLPointer;
  cel_wb_cache_t* model = cel_sheet_model(sheet);
  if (model == nullptr) return generalErrNULLPointer;
  *out = source_xf;
  cel_cache_xf_t source{}, beyond{};
  const cel_cache_border_t* lines = nullptr;
  const cel_cache_border_t* far = nullptr;
  BrmResult rc = cel_cache_xf_resolved(model, source_xf, &source);
  if (rc == NO_ERROR) rc = cel_cache_xf_border(model, source, &lines);
  if (rc != NO_ERROR) return rc;
  // A source without lines on its four sides has nothing to drop, so its format is used as it is.
  if (lines->style[0] == 0 && lines->style[1] == 0 && lines->style[2] == 0 && lines->style[3] == 0) return NO_ERROR;
  // When the far cell lies outside the grid or its format cannot be read, format 0 stands in for
  // it, so lines that format 0 lacks are dropped.
  if (beyond_column > kCacheLastColumn || beyond_row > kCacheLastRow ||
      cel_sheet_cell_xf(sheet, beyond_column, beyond_row, &beyond) != NO_ERROR) {
    rc = cel_cache_xf_resolved(model, 0, &beyond);
  }
  if (rc == NO_ERROR) rc = cel_cache_xf_border(model, beyond, &far);
  if (rc != NO_ERROR) return rc;
  // A line continues where the far side has the same line with the same kind of colour; the lines
  // that close a range stay with it.
  cel_cache_border_t kept = *lines;
  for (int side = 0; side < 4; ++side) {
    // Each side is judged alone. If the source has lines on sides 0 and 1 and the far cell has the
    // same line on side 1 but none on side 0, side 1 is kept and side 0 cleared. Two colours of
    // the same kind count as equal.
    if (far->style[side] == lines->style[side] && far->colour[side].kind == lines->colour[side].kind) continue;
    kept.style[side] = 0;
    kept.colour[side] = cel_xlx_color_t{};
  }
  if (std::memcmp(&kept, lines, sizeof kept) == 0) return NO_ERROR;
  uint32_t border = 0, index = 0;
  if ((rc = cel_find_or_create_border_index(model, kept, &border)) != NO_ERROR) return rc;
  // Copied by value, as the search below may add to the table this format lies in. The copy
  // differs from the source in its border and the flag that applies it.
  cel_cache_xf_t xf = *cel_at<cel_cache_xf_t>(&model->cell_xfs, source_xf);
  xf.border_id = border;
  xf.protection |= kCacheXfApplyBorder;
  if ((rc = cel_find_or_add_xf(model, xf, &index)) != NO_ERROR) return rc;
  *out = static_cast<uint16_t>(index);
  return NO_ERROR;
}

// The check to make before cel_sheet_update_references with the same context: the formulas of each
// listed sheet first, then the charts. The first refusal ends it.
BrmResult cel_sheet_check_update(const insert_delete_info_t* info) {
  if (info == nullptr || info->sheet == nullptr || info->old_sheets == nullptr) return generalErrNULLPointer;
  xls_file* wb = cel_sheet_cast(info->sheet)->workbook;
  cel_wb_cache_t* model = cel_cache_get(wb);
  if (model == nullptr) return generalErrNULLPointer;
  BrmResult rc = NO_ERROR;
  for (uint32_t k = 0; rc == NO_ERROR && k < info->old_sheet_count; ++k) rc = CheckCells(*info, info->old_sheets[k]);
  return rc == NO_ERROR ? cel_cache_charts_check_update(info) : rc;
}

// Carries out an edit that has been checked. An error returns at once and leaves the earlier steps
// done, so callers must not take a failure to mean that nothing changed.
BrmResult cel_sheet_update_references(insert_delete_info_t* info, const xls_locale* locale) {
  if (info == nullptr || info->sheet == nullptr || info->old_sheets == nullptr) return generalErrNULLPointer;
  cel_sheet_cache_t* sheet = cel_sheet_cast(info->sheet);
  xls_file* wb = sheet->workbook;
  cel_wb_cache_t* model = cel_cache_get(wb);
  if (model == nullptr) return generalErrNULLPointer;
  // Deleting a sheet moves no row or column, so it runs just the steps that rewrite references:
  // names, charts and cells.
  const bool structure = info->kind != XLS_EDIT_DELETE_SHEET;
  BrmResult rc = structure ? ColumnTable(*info, sheet) : NO_ERROR;
  if (rc == NO_ERROR && structure) RowTable(*info, sheet);
  if (rc == NO_ERROR) rc = Names(info, model);
  if (rc == NO_ERROR) rc = cel_cache_charts_update_references(info);
  if (rc == NO_ERROR && structure) {
    xls_structure_panes(*info, &sheet->window, &sheet->pane);
    UsedArea(*info, sheet);
  }
  if (rc == NO_ERROR) rc = EveryCell(info);
  // A sheet deletion ends here without rebuilding the dependencies. Its caller does that once the
  // sheet has left the list; a rebuild now would still find it there.
  if (rc != NO_ERROR || !structure) return rc;
  if ((rc = NewRowFormats(*info, sheet)) != NO_ERROR) return rc;
  ArrayAnchors(*info, sheet);
  if ((rc = Comments(*info, sheet)) != NO_ERROR) return rc;
  if ((rc = Merged(*info, sheet)) != NO_ERROR) return rc;
  if ((rc = RememberMove(*info, sheet)) != NO_ERROR) return rc;
  // Comes last, when formulas, array anchors and merged ranges have their final places.
  return cel_wb_rebuild_dependencies(wb, locale);
}

// Moves, grows or shrinks an inclusive range along the edit's axis. The caller must act on
// removed: the rectangle then keeps its old bounds, and changed is false.
BrmResult insert_delete_update_range(const insert_delete_info_t* info, cell_rect_t* rect, bool* changed,
                                     bool* removed) {
  if (info == nullptr || rect == nullptr || changed == nullptr || removed == nullptr) return generalErrNULLPointer;
  *changed = *removed = false;
  if (info->kind == XLS_EDIT_DELETE_SHEET) return NO_ERROR;
  const bool rows = xls_edit_along_rows(info->kind);
  int32_t& first = rows ? rect->first_row : rect->first_column;
  int32_t& last = rows ? rect->last_row : rect->last_column;
  const int32_t f = static_cast<int32_t>(info->first), n = static_cast<int32_t>(info->count);
  // A range that ends before the edit keeps its place and is reported as unchanged.
  if (last < f) return NO_ERROR;
  *changed = true;
  if (xls_edit_inserts(info->kind)) {
    // Inserting 3 rows at 4 grows rows 2 to 6 to 2 to 9; inserting them at 2 moves the whole range
    // to 5 to 9.
    last += n;
    if (first >= f) first += n;
    return NO_ERROR;
  }
  // Deleting rows 5 to 7, a range that starts before them keeps its start: 2 to 9 becomes 2 to 6,
  // and 2 to 6 becomes 2 to 4, ending right before the gap. A range within 5 to 7 is removed.
  if (first < f) {
    last = f == 0 ? f : std::max(last - n, f - 1);
  } else if (last < f + n) {
    *changed = false;
    *removed = true;
  } else {
    // A range that starts among the deleted rows now starts where they did: with 5 to 7 deleted, 6
    // to 10 becomes 5 to 7, and 9 to 10 simply moves to 6 to 7.
    first = std::max(first - n, f);
    last = std::max(last - n, f);
  }
  return NO_ERROR;
}

// Positions count from 0 and the new rows come before the one at first. The flag passed on picks
// the axis, and Insert holds the refusals.
BrmResult cel_sheet_insertrows(cel_xlx_file_t* wb, xls_sheet_t* sheet, uint32_t first, uint32_t count,
                               const xls_locale* locale) {
  return Insert(wb, sheet, true, first, count, locale);
}

BrmResult cel_sheet_insertcols(cel_xlx_file_t* wb, xls_sheet_t* sheet, uint32_t first, uint32_t count,
                               const xls_locale* locale) {
  return Insert(wb, sheet, false, first, count, locale);
}

BrmResult cel_sheet_deleterows(cel_xlx_file_t* wb, xls_sheet_t* sheet, uint32_t first, uint32_t count,
                               const xls_locale* locale) {
  return Delete(wb, sheet, true, first, count, locale);
}

BrmResult cel_sheet_deletecols(cel_xlx_file_t* wb, xls_sheet_t* sheet, uint32_t first, uint32_t count,
                               const xls_locale* locale) {
  return Delete(wb, sheet, false, first, count, locale);
}
