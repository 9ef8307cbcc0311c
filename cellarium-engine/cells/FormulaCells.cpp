/*
 * Prepares formulas for being stored, and finds or inserts the cells that hold them. A write goes
 * through xls_ready_written_formula, which moves relative references, then checks for a cycle,
 * then turns references that leave the sheet into errors. The changes are made in place on the
 * expression's node array. Breaking a shared formula walks the whole cell cache and gives the
 * other sharers their own expression, so it must happen while the given cell still holds the
 * shared one.
 */
#include "cellarium-engine/cells/FormulaCells.h"

#include "cellarium-engine/calc/Dependencies.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/model/XlsCell.h"

namespace {

// The area of a constant range node, or null.
xls_range_ref_t* AreaOf(xls_expr_t& node) {
  return node.op == EXPR_OP_CONSTANT && node.constant.kind == XLS_KIND_RANGE ? node.constant.range : nullptr;
}

// Only relative parts move: with row_delta 1, a relative row of -2 becomes -1, while an absolute
// row keeps its value.
void MoveReference(xls_cell_ref_t* ref, int32_t column_delta, int32_t row_delta) {
  if (ref->sheet == XLS_SHEET_DELETED) return;
  if (ref->row_relative != 0) ref->row += row_delta;
  if (ref->column_relative != 0) ref->column += column_delta;
}

// The formula's own cell together with the last valid column and row, both inclusive.
struct Limits {
  uint32_t column;
  uint32_t row;
  uint32_t last_column;
  uint32_t last_row;
};

// A relative part is an offset from the formula's cell, an absolute part is the position itself.
// In row 1 an offset of -3 gives -2, which is outside. The sum is 64-bit so that it can go below
// zero instead of wrapping.
bool LeavesTheSheet(const xls_cell_ref_t& ref, const Limits& at) {
  const int64_t r = ref.row_relative != 0 ? int64_t{at.row} + ref.row : ref.row;
  const int64_t c = ref.column_relative != 0 ? int64_t{at.column} + ref.column : ref.column;
  return r < 0 || r > at.last_row || c < 0 || c > at.last_column;
}

// The two constants are markers in the pointer's place, not sheets, so neither may be used as one.
bool NamedSheet(const xls_sheet_t* sheet) {
  return sheet != nullptr && sheet != XLS_SHEET_DELETED && sheet != XLS_SHEET_WORKBOOK;
}

}  // namespace

void xls_delete_cell_reference(xls_expr_t* node) {
  if (node == nullptr || node->op != EXPR_OP_CELLREF) return;
  // Read first, because the replacement below rewrites the node.
  xls_sheet_t* sheet = node->cellref.sheet;
  if (NamedSheet(sheet)) {
    expr_replace_with_ref_3d_err(node, sheet);
  } else {
    expr_replace_with_ref_err(node);
  }
}

void xls_delete_area_reference(xls_expr_t* node) {
  const xls_range_ref_t* area = node != nullptr ? AreaOf(*node) : nullptr;
  if (area == nullptr) return;
  xls_sheet_t* first = area->first.sheet;
  // An area with no second sheet lies on the first one, which then serves as both ends.
  xls_sheet_t* last = area->second.sheet != nullptr ? area->second.sheet : first;
  if (NamedSheet(first) && NamedSheet(last)) {
    expr_replace_with_area_3d_err(node, first, last);
  } else {
    expr_replace_with_area_err(node);
  }
}

BrmResult xls_cells_find(cel_cell_cache_t* cells, uint32_t column, uint32_t row, uint32_t* position, auto_cell_t* cell) {
  BrmResult rc = 0;
  *position = cel_cell_cache_find_pos(cells, column, row, &rc);
  // Without a position there is nothing to look up, and the holder is left as it was.
  if (rc != 0) return rc;
  xls_cell_t* found = cel_cell_cache_access(cells, *position, &rc);
  // The position may hold another cell when the wanted one does not exist. That cell is released
  // and null is handed over, but *position stays valid as the place to insert at.
  if (found != nullptr && (found->row != row || found->column != column)) {
    cel_cell_cache_release(found);
    found = nullptr;
  }
  cell->reset(found);
  return rc;
}

BrmResult xls_cells_insert_empty(cel_cell_cache_t* cells, uint32_t position, uint32_t column, uint32_t row,
                                 uint16_t xf) {
  xls_cell_t fresh{};
  fresh.column = column;
  fresh.row = row;
  fresh.xf = xf;
  // Set explicitly, since the zero left by the initialiser would not mean "no link".
  fresh.dep_position = UINT32_MAX;
  xls_cell_touch(&fresh);
  return cel_cell_cache_insert(cells, position, &fresh);
}

bool xls_is_parsed_formula(const xls_value_t& value) {
  // The kind is tested first, so the formula member is read only when the value holds one.
  return value.kind == XLS_KIND_FORMULA && xls_is_parsed_expr(&value.formula.expr);
}

void xls_move_relative_references(xls_packed_expr_t* expr, int32_t column_delta, int32_t row_delta) {
  for (uint32_t i = 0; i < expr->count; ++i) {
    xls_expr_t& node = expr->nodes[i];
    if (node.op == EXPR_OP_CELLREF) MoveReference(&node.cellref, column_delta, row_delta);
    if (xls_range_ref_t* area = AreaOf(node)) {
      MoveReference(&area->first, column_delta, row_delta);
      MoveReference(&area->second, column_delta, row_delta);
    }
  }
}

void xls_replace_references_outside(xls_packed_expr_t* expr, uint32_t column, uint32_t row, uint32_t last_column,
                                    uint32_t last_row) {
  const Limits at{column, row, last_column, last_row};
  for (uint32_t i = 0; i < expr->count; ++i) {
    xls_expr_t& node = expr->nodes[i];
    // Ranges built from two operands go first, while the operands are still cell references. The
    // last loop rewrites those that leave the sheet, and this test could then miss them.
    if (node.op != EXPR_OP_RANGE) continue;
    const uint16_t ends[2] = {node.binary.left, node.binary.right};
    bool outside = false;
    for (uint16_t end : ends) {
      const xls_expr_t* operand = expr_from_idx(expr, end);
      // Either end outside is enough to lose the whole range, even when the other end is still on
      // the sheet.
      outside = outside || (operand != nullptr && operand->op == EXPR_OP_CELLREF && LeavesTheSheet(operand->cellref, at));
    }
    if (outside) expr_replace_with_area_err(&node);
  }
  for (uint32_t i = 0; i < expr->count; ++i) {
    xls_expr_t& node = expr->nodes[i];
    const xls_range_ref_t* area = AreaOf(node);
    if (area != nullptr && (LeavesTheSheet(area->first, at) || LeavesTheSheet(area->second, at))) {
      // An area is replaced as a whole as well; it is not cut down to the part that stays on the
      // sheet.
      xls_delete_area_reference(&node);
    }
  }
  for (uint32_t i = 0; i < expr->count; ++i) {
    xls_expr_t& node = expr->nodes[i];
    if (node.op == EXPR_OP_CELLREF && LeavesTheSheet(node.cellref, at)) xls_delete_cell_reference(&node);
  }
}

BrmResult xls_break_shared_formula(cel_cell_cache_t* cells, const xls_cell_t* cell) {
  if (!expr_is_shared_formula(&cell->value)) return 0;
  const xls_shared_expr* shared = expr_shared_expr_from_val(&cell->value);
  if (shared == nullptr) return 0;
  cel_cell_cache_it_t it;
  cel_cell_cache_init_it(cells, &it);
  BrmResult rc = 0;
  for (xls_cell_t* other = cel_cell_cache_next_cell(&it, &rc); other != nullptr;
       other = cel_cell_cache_next_cell(&it, &rc)) {
    // Holds the visited cell for one turn of the loop and releases it on every way out, including
    // continue and the error return.
    auto_cell_t held(other);
    // The given cell is known by its address and keeps the shared expression, so callers must pass
    // the cell held in this cache, not a copy.
    if (other == cell || !expr_is_shared_formula(&other->value)) continue;
    const xls_shared_expr* other_shared = expr_shared_expr_from_val(&other->value);
    // Compared by anchor: a swap file may bring a copy of the shared record back.
    if (other_shared == nullptr || other_shared->shared_anchor.row != shared->shared_anchor.row ||
        other_shared->shared_anchor.column != shared->shared_anchor.column) {
      continue;
    }
    xls_packed_expr_t own{};
    // The copy is complete before the old expression is freed, so a failure leaves this cell's
    // formula intact. Cells visited earlier have their own copies by then.
    const BrmResult broken = expr_break_shared_formula(&other->value.formula.expr, &own);
    if (broken != 0) return broken;
    expr_free(&other->value.formula.expr, 1);
    other->value.formula.expr = own;
    xls_cell_touch(other);
  }
  return rc;
}

BrmResult xls_ready_written_formula(dep_global_t* dep, xls_sheet_t* sheet, uint32_t column, uint32_t row,
                                    xls_write_cell_info* info, uint32_t last_column, uint32_t last_row,
                                    int* reorder) {
  if (info == nullptr || reorder == nullptr) return generalErrNULLPointer;
  xls_packed_expr_t* expr = &info->value.formula.expr;
  // Done before the cycle check, which must see the references as they will be stored. The flag is
  // not cleared, so passing the same info in again, even after an error, moves them twice.
  if ((info->flags & kWriteMoveReferences) != 0) xls_move_relative_references(expr, info->column_delta, info->row_delta);
  if (dep != nullptr) {
    int circular = 0;
    // The row comes before the column here, the reverse of this function's own parameters.
    const BrmResult rc = dep_check_for_circle(dep, sheet, static_cast<int32_t>(row), static_cast<int32_t>(column),
                                              &info->value, &circular, reorder);
    if (rc != NO_ERROR) return rc;
    // A refusal returns before the references outside the sheet are replaced.
    if (circular != 0) return kCellErrCircular;
  }
  xls_replace_references_outside(expr, column, row, last_column, last_row);
  return NO_ERROR;
}
