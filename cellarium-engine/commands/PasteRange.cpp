/*
 * Works out where a pasted block lands, tests ranges against each other and against locked or
 * merged cells, and rewrites references inside parsed formulas. The formula rewriters edit the
 * value's expression nodes in place and do nothing to a value without a parsed formula, except
 * that a bare range value can also be given a sheet. When a cell is cut onto another sheet,
 * missing sheets have to be filled in before references are moved: moving clears the sheet of what
 * it shifts, and a later fill would tie those references to the old sheet again.
 */
#include "cellarium-engine/commands/PasteRange.h"

#include <algorithm>

#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/model/XlsSheetObjects.h"

namespace {

constexpr BrmResult kPasteBeyondSheet = 0x07371713;

// A relative reference stores an offset from the formula's cell, an absolute one the index itself.
// The sum is 64-bit, so an offset reaching above row 0 stays negative and fails the range test
// instead of wrapping: base 3 with offset -5 gives -2.
int64_t Target(const xls_cell_ref_t& ref, bool row, uint32_t base) {
  const int32_t value = row ? ref.row : ref.column;
  const bool relative = row ? ref.row_relative != 0 : ref.column_relative != 0;
  return relative ? int64_t{base} + value : value;
}

bool OnSource(const xls_cell_ref_t& ref, xls_sheet_t* source_sheet) {
  return ref.sheet == nullptr || ref.sheet == source_sheet;
}

bool Inside(const xls_cell_ref_t& ref, uint32_t column, uint32_t row, const xls_orange& range) {
  const int64_t r = Target(ref, true, row), c = Target(ref, false, column);
  return r >= range.first_row && r <= range.last_row && c >= range.first_column && c <= range.last_column;
}

// Moves where a reference points, whether it is kept relative or absolute.
void Shift(xls_cell_ref_t* ref, int32_t column_shift, int32_t row_shift, bool onto_other_sheet) {
  // Adding the shift suits both forms. From row 10, a relative -2 points at row 8; a shift of 5
  // makes it 3, which is row 13, just as an absolute 8 becomes 13.
  ref->row += row_shift;
  ref->column += column_shift;
  if (onto_other_sheet) ref->sheet = nullptr;
}

xls_range_ref_t* AreaOf(xls_expr_t& node) {
  return node.op == EXPR_OP_CONSTANT && node.constant.kind == XLS_KIND_RANGE ? node.constant.range : nullptr;
}

xls_packed_expr_t* ParsedFormula(xls_value_t* value) {
  if (!value || value->kind != XLS_KIND_FORMULA || !xls_is_parsed_expr(&value->formula.expr)) return nullptr;
  return value->formula.expr.count > 0 ? &value->formula.expr : nullptr;
}

}  // namespace

BrmResult xls_calc_paste_range(bool is_cut, const log_paste_operands* paste, xls_orange* out) {
  if (!paste || !out) return generalErrNULLPointer;
  const xls_orange& source = paste->from_range;
  const xls_orange selection = paste->to_range;
  const int32_t height = int32_t(source.last_row) - source.first_row + 1;
  const int32_t width = int32_t(source.last_column) - source.first_column + 1;
  // The source corners are not reordered, so a source with last before first is refused here; the
  // destination selection may have been dragged in any direction.
  if (height < 1 || width < 1) return generalErrUnknownError;
  const xls_orange to{std::min(selection.first_row, selection.last_row),
                      std::min(selection.first_column, selection.last_column),
                      std::max(selection.first_row, selection.last_row),
                      std::max(selection.first_column, selection.last_column)};
  // One copy is tested against the sheet. Repeats need no test of their own, since they end
  // exactly at the selection's last corner.
  if (int32_t(to.first_column) + width > kLogLastColumn + 1 || int32_t(to.first_row) + height > kLogLastRow + 1) {
    return kPasteBeyondSheet;
  }
  const int32_t selected_height = int32_t(to.last_row) - to.first_row + 1;
  const int32_t selected_width = int32_t(to.last_column) - to.first_column + 1;
  int32_t down = 1, across = 1;
  // Both directions must divide evenly. A 2 by 3 source over a 4 by 6 selection gives 2 down and 2
  // across; over 4 by 5 it is pasted once, because 5 % 3 is 2.
  if (!is_cut && selected_height % height == 0 && selected_width % width == 0) {
    down = std::max(1, selected_height / height);
    across = std::max(1, selected_width / width);
  }
  *out = xls_orange{to.first_row, to.first_column, uint16_t(to.first_row + height * down - 1),
                    uint16_t(to.first_column + width * across - 1)};
  return NO_ERROR;
}

int xls_range_overlap(const xls_orange& a, const xls_orange& b) {
  // Ordering the pair by first column, then separately by first row, leaves one comparison per
  // axis. Both ranges need ordered corners. Bounds are inclusive: columns 2-5 and 5-9 share column
  // 5.
  const xls_orange& left = a.first_column < b.first_column ? a : b;
  const xls_orange& right = a.first_column < b.first_column ? b : a;
  const xls_orange& upper = a.first_row < b.first_row ? a : b;
  const xls_orange& lower = a.first_row < b.first_row ? b : a;
  return left.last_column >= right.first_column && upper.last_row >= lower.first_row ? 1 : 0;
}

bool xls_range_same(const xls_orange& a, const xls_orange& b) {
  return a.first_row == b.first_row && a.first_column == b.first_column && a.last_row == b.last_row &&
         a.last_column == b.last_column;
}

int xls_range_has_protected_cell(xls_sheet_t* sheet, const cell_rect_t* rect) {
  if (!sheet || !rect) return 0;
  // Clamping to the sheet keeps the loops bounded; a rectangle wholly outside it leaves them empty
  // and yields 0.
  const int32_t first_row = std::max(0, std::min(rect->first_row, rect->last_row));
  const int32_t last_row = std::min(kLogLastRow, std::max(rect->first_row, rect->last_row));
  const int32_t first_column = std::max(0, std::min(rect->first_column, rect->last_column));
  const int32_t last_column = std::min(kLogLastColumn, std::max(rect->first_column, rect->last_column));
  for (int32_t row = first_row; row <= last_row; ++row) {
    for (int32_t column = first_column; column <= last_column; ++column) {
      if (xls_cell_locked(sheet, uint32_t(column), uint32_t(row))) return 1;
    }
  }
  return 0;
}

int xls_range_meets_merged(xls_sheet_t* sheet, const xls_orange& range) {
  xls_simple_array merged{};
  int meets = 0;
  if (xls_get_merged_cells(sheet, &merged) == NO_ERROR) {
    const auto* ranges = static_cast<const cell_rect_t*>(merged.data);
    for (uint32_t k = 0; k < merged.count && !meets; ++k) {
      const cell_rect_t& m = ranges[k];
      // Corners are put in order first because the overlap test relies on it.
      const xls_orange area{uint16_t(std::min(m.first_row, m.last_row)), uint16_t(std::min(m.first_column, m.last_column)),
                            uint16_t(std::max(m.first_row, m.last_row)), uint16_t(std::max(m.first_column, m.last_column))};
      meets = xls_range_overlap(area, range);
    }
  }
  xls_simple_array_free(&merged);
  return meets;
}

void xls_move_src_references(xls_value_t* value, uint32_t column, uint32_t row, xls_sheet_t* source_sheet,
                             const xls_orange& source, int32_t column_shift, int32_t row_shift, bool onto_other_sheet) {
  xls_packed_expr_t* expr = ParsedFormula(value);
  if (!expr) return;
  for (uint32_t i = 0; i < expr->count; ++i) {
    xls_expr_t& node = expr->nodes[i];
    if (node.op == EXPR_OP_CELLREF && OnSource(node.cellref, source_sheet) && Inside(node.cellref, column, row, source)) {
      Shift(&node.cellref, column_shift, row_shift, onto_other_sheet);
    }
    xls_range_ref_t* area = AreaOf(node);
    // An area moves only if both corners lie in the source; one that is partly outside keeps its
    // corners, so its size never changes.
    if (area && OnSource(area->first, source_sheet) && OnSource(area->second, source_sheet) &&
        Inside(area->first, column, row, source) && Inside(area->second, column, row, source)) {
      Shift(&area->first, column_shift, row_shift, onto_other_sheet);
      Shift(&area->second, column_shift, row_shift, onto_other_sheet);
    }
  }
}

void xls_overwrite_relative_sheet_refs(xls_value_t* value, xls_sheet_t* sheet) {
  if (value && value->kind == XLS_KIND_RANGE && value->range && !value->range->first.sheet) {
    value->range->first.sheet = sheet;
    return;
  }
  xls_packed_expr_t* expr = ParsedFormula(value);
  if (!expr) return;
  for (uint32_t i = 0; i < expr->count; ++i) {
    xls_expr_t& node = expr->nodes[i];
    if (node.op == EXPR_OP_CELLREF && !node.cellref.sheet) node.cellref.sheet = sheet;
    xls_range_ref_t* area = AreaOf(node);
    if (area && !area->first.sheet) area->first.sheet = sheet;
  }
}
