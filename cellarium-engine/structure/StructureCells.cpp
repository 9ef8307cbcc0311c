/*
 * Carries one structure edit through the cells of a single sheet. xls_structure_cells runs the
 * passes in a fixed order: cells that leave are removed, formulas are rewritten while cells still
 * have their old positions, the remaining cells move, and an insertion then adds formatted cells
 * in the gap. A sheet that is not edited, or any sheet during a sheet deletion, gets the formula
 * pass alone. The passes share the cell cache, which they address by position and keep ordered by
 * row, then column. Formats come through a pair of callbacks, so the same code serves other
 * workbook models; a failing pass ends the work with its error and no rollback.
 */
#include "cellarium-engine/structure/StructureCells.h"

#include <vector>

#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/model/CellCache.h"

namespace {

// Highest row and column index, counted from 0.
constexpr uint32_t kLastRow = 65535;
constexpr uint32_t kLastColumn = 255;

uint32_t Axis(const xls_structure_edit& e, const xls_cell_t& cell) { return xls_edit_along_rows(e.kind) ? cell.row : cell.column; }

// A null cell with rc still NO_ERROR becomes an error, so a caller cannot take a missing cell for
// success.
BrmResult Missing(BrmResult rc) { return rc != NO_ERROR ? rc : generalErrUnknownError; }

// Tells whether the edit drops the cell, judged by its position before the move. Inserting 10 rows
// at 100 pushes row 65526 to 65536, so it leaves, while row 65525 lands on 65535 and stays.
bool Leaves(const xls_structure_edit& e, const xls_cell_t& cell) {
  const uint32_t at = Axis(e, cell);
  // Cells before an insertion stay, however far it reaches past the grid.
  if (xls_edit_inserts(e.kind)) return at >= e.first && at + e.count > (xls_edit_along_rows(e.kind) ? kLastRow : kLastColumn);
  // Subtracting after the lower bound test avoids overflow in first + count. With first 5 and
  // count 3, rows 5, 6 and 7 leave.
  return at >= e.first && at - e.first < e.count;
}

// Whether the cell at the position passes a test; the reference is given back before the caller
// changes the cache, which may move cells in memory.
template <typename Test>
BrmResult CellIs(cel_cell_cache_t* cells, uint32_t position, Test test, bool* result) {
  BrmResult rc = NO_ERROR;
  auto_cell_t cell(cel_cell_cache_access(cells, position, &rc));
  if (cell.get() == nullptr) return Missing(rc);
  *result = test(*cell.get());
  return NO_ERROR;
}

BrmResult RemoveLeaving(const xls_structure_edit& e, cel_cell_cache_t* cells) {
  // Runs backwards because a removal shifts the positions after it; those still to be visited stay
  // valid.
  for (uint32_t i = cel_cell_cache_count(cells); i-- > 0;) {
    bool leaves = false;
    BrmResult rc = CellIs(cells, i, [&e](const xls_cell_t& cell) { return Leaves(e, cell); }, &leaves);
    if (rc == NO_ERROR && leaves) rc = cel_cell_cache_remove(cells, i);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

// An array formula is kept once for all its cells: it is updated at its anchor. A shared formula
// becomes each cell's own copy first, since its cells no longer share one shape.
BrmResult UpdateFormula(xls_structure_edit* e, xls_cell_t* cell) {
  xls_packed_expr_t* expr = &cell->value.formula.expr;
  if (expr->count == 1 && expr->nodes[0].op == EXPR_OP_SHARED && expr->nodes[0].shared != nullptr) {
    xls_shared_expr* shared = expr->nodes[0].shared;
    if ((shared->flags & XLS_SHARED_IS_ARRAY) != 0) {
      // Only the anchor cell goes on to update the array's expression. Updating it again from the
      // other cells would shift its references more than once.
      if (shared->array_anchor.row != cell->row || shared->array_anchor.column != cell->column) return NO_ERROR;
      return xls_expr_update_references(e, &shared->expr);
    }
    xls_packed_expr_t own{};
    // The reference update rejects a shared node, so the copy must come first. The old expression
    // is freed only after the copy succeeds, and the cell then owns the copy.
    BrmResult rc = expr_break_shared_formula(expr, &own);
    if (rc != NO_ERROR) return rc;
    expr_free(expr, 1);
    *expr = own;
  }
  xls_cell_touch(cell);
  return xls_expr_update_references(e, expr);
}

BrmResult Formulas(xls_structure_edit* e, xls_sheet_t* sheet, cel_cell_cache_t* cells, bool edited) {
  const uint32_t count = cel_cell_cache_count(cells);
  for (uint32_t i = 0; i < count; ++i) {
    BrmResult rc = NO_ERROR;
    auto_cell_t cell(cel_cell_cache_access(cells, i, &rc));
    if (cell.get() == nullptr) return Missing(rc);
    xls_value_t& value = cell->value;
    if (value.kind != XLS_KIND_FORMULA || !xls_is_parsed_expr(&value.formula.expr) ||
        value.formula.expr.nodes == nullptr) {
      continue;
    }
    // On the edited sheet no formula is skipped here: even one that refers elsewhere may sit in a
    // moving cell, which affects its relative references.
    if (!edited && !xls_expr_refers_to_sheet(e, &value.formula.expr, sheet)) continue;
    // The reference update reads the formula's place from the edit, so these fields must be set
    // anew for each cell. Row and column are those before the move.
    e->formula_sheet = sheet;
    e->formula_row = static_cast<int32_t>(cell->row);
    e->formula_column = static_cast<int32_t>(cell->column);
    e->formula_moves = edited;
    if ((rc = UpdateFormula(e, cell.get())) != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

BrmResult Move(const xls_structure_edit& e, cel_cell_cache_t* cells) {
  const bool rows = xls_edit_along_rows(e.kind);
  // First index that shifts. Deleting 3 rows at 5 gives 8, and row 8 becomes 5; the rows between
  // were already removed, so nothing is overwritten. Inserting 2 at 5 turns row 5 into 7.
  const uint32_t from = xls_edit_inserts(e.kind) ? e.first : e.first + e.count;
  const uint32_t count = cel_cell_cache_count(cells);
  for (uint32_t i = 0; i < count; ++i) {
    BrmResult rc = NO_ERROR;
    auto_cell_t cell(cel_cell_cache_access(cells, i, &rc));
    if (cell.get() == nullptr) return Missing(rc);
    const uint32_t at = Axis(e, *cell.get());
    if (at < from) continue;
    const uint32_t moved = xls_edit_inserts(e.kind) ? at + e.count : at - e.count;
    // All shifting cells go the same distance, so their order holds and position i needs no new
    // search. The column is passed before the row.
    rc = cel_cell_cache_move(cells, i, rows ? cell->column : moved, rows ? moved : cell->row);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

// The cells being worked on and their workbook's formats.
struct SheetCells {
  xls_sheet_t* sheet;
  cel_cell_cache_t* cells;
  // Kept by reference: the caller's formats must outlive this struct.
  const xls_structure_formats& formats;
};

// Inserts an empty cell that carries only a format. The caller must choose a position that keeps
// the cache in order.
BrmResult AddCell(const SheetCells& s, uint32_t position, uint32_t column, uint32_t row, uint16_t xf) {
  xls_cell_t cell{};
  cell.column = column;
  cell.row = row;
  cell.xf = xf;
  return cel_cell_cache_insert(s.cells, position, &cell);
}

// The XF a new cell takes from its source; none is needed when the position (column, row) shows
// that XF anyway.
BrmResult InheritedXf(const SheetCells& s, uint16_t source_xf, uint32_t column, uint32_t row, uint32_t beyond_column,
                      uint32_t beyond_row, uint16_t* xf, bool* needed) {
  BrmResult rc = s.formats.inserted_xf(s.sheet, source_xf, beyond_column, beyond_row, xf);
  *needed = rc == NO_ERROR && *xf != s.formats.default_xf(s.sheet, column, row);
  return rc;
}

// Each cell of the column left of the new ones lends its format to the new cells of its row.
BrmResult NewColumnCells(const xls_structure_edit& e, const SheetCells& s) {
  // Needs first > 0, which xls_structure_cells checks; otherwise this would wrap.
  const uint32_t source = e.first - 1;
  // The count is read again on each pass because insertions below enlarge the cache.
  for (uint32_t i = 0; i < cel_cell_cache_count(s.cells); ++i) {
    uint32_t row = 0;
    uint16_t source_xf = 0;
    bool in_source = false;
    BrmResult rc = CellIs(s.cells, i, [&](const xls_cell_t& cell) {
      row = cell.row;
      source_xf = cell.xf;
      return cell.column == source;
    }, &in_source);
    if (rc != NO_ERROR) return rc;
    if (!in_source) continue;
    uint16_t xf = 0;
    bool needed = false;
    // The cells have already moved, so first + count is the old column first. Inserting 2 columns
    // at 3 compares source column 2 with column 5.
    rc = InheritedXf(s, source_xf, e.first, row, e.first + e.count, row, &xf, &needed);
    if (rc != NO_ERROR) return rc;
    for (uint32_t k = 0; needed && k < e.count; ++k) {
      if ((rc = AddCell(s, i + 1 + k, e.first + k, row, xf)) != NO_ERROR) return rc;
    }
    // Steps over the cells just added, leaving the loop's increment to reach the next old cell.
    if (needed) i += e.count;
  }
  return NO_ERROR;
}

// The cells of the row above the new ones lend their formats to the new rows, column by column.
BrmResult NewRowCells(const xls_structure_edit& e, const SheetCells& s) {
  const uint32_t source = e.first - 1;
  BrmResult rc = NO_ERROR;
  uint32_t position = cel_cell_cache_find_pos(s.cells, 0, source, &rc);
  if (rc != NO_ERROR) return rc;
  struct Column {
    uint32_t column;
    uint16_t xf;
  };
  // Formats are collected before anything is inserted. The scan also leaves position just past the
  // source row, where the new rows belong.
  std::vector<Column> columns;
  for (; position < cel_cell_cache_count(s.cells); ++position) {
    Column c{};
    bool in_source = false;
    rc = CellIs(s.cells, position, [&](const xls_cell_t& cell) {
      c = Column{cell.column, cell.xf};
      return cell.row == source;
    }, &in_source);
    if (rc != NO_ERROR) return rc;
    if (!in_source) break;
    bool needed = false;
    // The new rows take the row format of the row above them, so that row's default is theirs.
    rc = InheritedXf(s, c.xf, c.column, source, c.column, e.first + e.count, &c.xf, &needed);
    if (rc != NO_ERROR) return rc;
    if (needed) columns.push_back(c);
  }
  // Adding row by row keeps the order. With first 5, count 2, columns 1 and 4 and position 20, row
  // 5 takes positions 20 and 21, row 6 takes 22 and 23.
  for (uint32_t row = e.first; row < e.first + e.count; ++row) {
    for (const Column& c : columns) {
      if ((rc = AddCell(s, position++, c.column, row, c.xf)) != NO_ERROR) return rc;
    }
  }
  return NO_ERROR;
}

}  // namespace

BrmResult xls_inserted_cell_xf(xls_sheet_t* sheet, uint16_t source_xf, uint32_t beyond_column, uint32_t beyond_row,
                               uint16_t* out) {
  if (sheet == nullptr || out == nullptr) return generalErrNULLPointer;
  xls_file* wb = sheet->workbook;
  biff_xf source{}, beyond{};
  BrmResult rc = xls_get_xf_record(wb, source_xf, &source);
  if (rc != NO_ERROR) return rc;
  uint16_t beyond_xf = kXfDefaultCell;
  auto_cell_t cell(cel_cell_cache_find_cell(&sheet->cells, beyond_column, beyond_row, &rc));
  // The cell's own XF wins, then the one its position shows; off the grid, or if that lookup
  // fails, the default cell XF is used.
  if (cell.get() != nullptr) {
    beyond_xf = cell->xf;
  } else if (beyond_column > kLastColumn || beyond_row > kLastRow ||
             xls_position_xf(sheet, beyond_column, beyond_row, &beyond_xf) != NO_ERROR) {
    beyond_xf = kXfDefaultCell;
  }
  if ((rc = xls_get_xf_record(wb, beyond_xf, &beyond)) != NO_ERROR) return rc;
  // Line styles: left, right, top and bottom, four bits each.
  uint32_t kept = source.borders;
  // Clears each side whose style differs. Source 0x1111 against beyond 0x1211 differs in the top
  // line only, leaving 0x1011; bits above the lowest 16 are untouched.
  for (uint32_t shift = 0; shift < 16; shift += 4) {
    if (((source.borders ^ beyond.borders) >> shift & 0xF) != 0) kept &= ~(0xFu << shift);
  }
  if (kept == source.borders) {
    *out = source_xf;
    return NO_ERROR;
  }
  // source is a local copy, so the XF record it was read from keeps its borders.
  source.borders = kept;
  return xls_find_or_create_xf_index(wb, &source, out);
}

BrmResult xls_structure_cells(xls_structure_edit* edit, xls_sheet_t* sheet, cel_cell_cache_t* cells,
                              const xls_structure_formats& formats) {
  if (edit == nullptr || sheet == nullptr || cells == nullptr) return generalErrNULLPointer;
  const bool edited = sheet == edit->sheet && edit->kind != XLS_EDIT_DELETE_SHEET;
  BrmResult rc = edited ? RemoveLeaving(*edit, cells) : NO_ERROR;
  if (rc == NO_ERROR) rc = Formulas(edit, sheet, cells, edited);
  if (!edited || rc != NO_ERROR) return rc;
  if ((rc = Move(*edit, cells)) != NO_ERROR) return rc;
  // Deletions open no gap, and an insertion at index 0 has no earlier neighbour to inherit from.
  if (edit->first == 0 || !xls_edit_inserts(edit->kind)) return NO_ERROR;
  const SheetCells s{sheet, cells, formats};
  return edit->kind == XLS_EDIT_INSERT_ROWS ? NewRowCells(*edit, s) : NewColumnCells(*edit, s);
}

BrmResult xls_structure_sheet_cells(xls_structure_edit* edit, xls_sheet_t* sheet) {
  if (sheet == nullptr) return generalErrNULLPointer;
  static const xls_structure_formats kBinary{xls_inserted_cell_xf, xls_default_cell_xf};
  return xls_structure_cells(edit, sheet, &sheet->cells, kBinary);
}
