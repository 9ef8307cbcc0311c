#include "cellarium-engine/xlsx-model/FormulaReferences.h"

#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"

namespace {

constexpr uint32_t kEntryStep = 10;

BrmResult CheckNodes(const xls_packed_expr_t* formula, bool allow_shared, uint32_t depth) {
  if (formula == nullptr || !xls_is_parsed_expr(formula) || formula->nodes == nullptr) return NO_ERROR;
  for (uint32_t i = 0; i < formula->count; ++i) {
    const xls_expr_t& node = formula->nodes[i];
    switch (node.op) {
      case EXPR_OP_NAME:
      case EXPR_OP_EXTERN_NAME: return kRefErrCannotRewrite;
      case EXPR_OP_SHARED:
        if (!allow_shared) return kRefErrCannotRewrite;
        // The shared formula is copied into the cell before the rewrite: what it holds counts.
        if (node.shared != nullptr && depth == 0) {
          BrmResult rc = CheckNodes(&node.shared->expr, false, depth + 1);
          if (rc != NO_ERROR) return rc;
        }
        break;
      case EXPR_OP_ARRAY:
        if (node.array != nullptr && depth < 2) {
          BrmResult rc = CheckNodes(&node.array->expr, allow_shared, depth + 1);
          if (rc != NO_ERROR) return rc;
        }
        break;
      default: break;
    }
  }
  return NO_ERROR;
}

bool Inside(const cell_rect_t* rect, int32_t row, int32_t column) {
  return rect != nullptr && row >= rect->first_row && row <= rect->last_row && column >= rect->first_column &&
         column <= rect->last_column;
}

bool WhollyInside(const cell_rect_t* rect, const cell_rect_t& extent) {
  return Inside(rect, extent.first_row, extent.first_column) && Inside(rect, extent.last_row, extent.last_column);
}

// A node reaching the sheet whose whole extent lies in one of the rectangles.
bool PointsInto(const xls_expr_t& node, xls_sheet_t* sheet, xls_sheet_t* own, const cell_t& at, const cell_rect_t* a,
                const cell_rect_t* b) {
  cell_rect_t extent{};
  if (node.op == EXPR_OP_CELLREF) {
    const xls_cell_ref_t& ref = node.cellref;
    if ((ref.sheet != nullptr ? ref.sheet : own) != sheet) return false;
    cell_t target{};
    expr_abs_pos(&target, &ref, &at);
    extent = cell_rect_t{target.row, target.column, target.row, target.column};
  } else if (node.op == EXPR_OP_CONSTANT && node.constant.kind == XLS_KIND_RANGE && node.constant.range != nullptr) {
    const xls_range_ref_t& range = *node.constant.range;
    if (range.second.sheet != nullptr && range.second.sheet != range.first.sheet) return false;
    if ((range.first.sheet != nullptr ? range.first.sheet : own) != sheet) return false;
    expr_normalize_range(&range, at.column, at.row, &extent.first_row, &extent.last_row, &extent.first_column,
                         &extent.last_column);
  } else {
    return false;
  }
  return WhollyInside(a, extent) || WhollyInside(b, extent);
}

const xls_packed_expr_t* FormulaOf(const xls_cell_t& cell) {
  if (cell.value.kind != XLS_KIND_FORMULA) return nullptr;
  const xls_packed_expr_t* expr = &cell.value.formula.expr;
  if (!xls_is_parsed_expr(expr) || expr->nodes == nullptr) return nullptr;
  if (expr->count == 1 && expr->nodes[0].op == EXPR_OP_SHARED && expr->nodes[0].shared != nullptr) {
    expr = &expr->nodes[0].shared->expr;
  }
  return xls_is_parsed_expr(expr) && expr->nodes != nullptr ? expr : nullptr;
}

bool CellPointsInto(const xls_cell_t& cell, xls_sheet_t* own, xls_sheet_t* sheet, const cell_rect_t* a,
                    const cell_rect_t* b) {
  const xls_packed_expr_t* expr = FormulaOf(cell);
  if (expr == nullptr) return false;
  const cell_t at{static_cast<int32_t>(cell.row), static_cast<int32_t>(cell.column)};
  for (uint32_t i = 0; i < expr->count; ++i) {
    if (PointsInto(expr->nodes[i], sheet, own, at, a, b)) return true;
  }
  return false;
}

BrmResult FindInSheet(cel_sheet_cache_t* cache, xls_simple_array* out, xls_sheet_t* sheet, const cell_rect_t* a,
                      const cell_rect_t* b) {
  auto* own = reinterpret_cast<xls_sheet_t*>(cache);
  const uint32_t count = cel_cell_cache_count(&cache->cells);
  for (uint32_t i = 0; i < count; ++i) {
    BrmResult rc = NO_ERROR;
    auto_cell_t cell(cel_cell_cache_access(&cache->cells, i, &rc));
    if (cell.get() == nullptr) return rc != NO_ERROR ? rc : generalErrUnknownError;
    const int32_t row = static_cast<int32_t>(cell->row), column = static_cast<int32_t>(cell->column);
    // Cells of the rectangles move or are overwritten themselves; those of other sheets do not.
    if (own == sheet && (Inside(a, row, column) || Inside(b, row, column))) continue;
    if (!CellPointsInto(*cell.get(), own, sheet, a, b)) continue;
    const cel_reference_entry_t entry{own, static_cast<uint16_t>(cell->row), static_cast<uint16_t>(cell->column)};
    if ((rc = xls_simple_array_insert(out, out->count, &entry)) != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

}  // namespace

BrmResult cel_expr_check_rewritable(const xls_packed_expr_t* formula, bool allow_shared) {
  return CheckNodes(formula, allow_shared, 0);
}

BrmResult cel_expr_update_references(const insert_delete_info_t* info, xls_packed_expr_t* formula) {
  if (info == nullptr || formula == nullptr) return generalErrNULLPointer;
  const BrmResult rc = cel_expr_check_rewritable(formula, false);
  return rc != NO_ERROR ? rc : xls_expr_update_references(info, formula);
}

BrmResult cel_expr_update_name_references(const insert_delete_info_t* info, xls_packed_expr_t* formula) {
  if (info == nullptr || formula == nullptr) return generalErrNULLPointer;
  return xls_expr_update_references(info, formula);
}

void cel_cell_ref_shift(xls_cell_ref_t* ref, const insert_delete_info_t* info) { xls_cell_ref_update(ref, info); }

bool cel_expr_refers_to_sheet(const insert_delete_info_t* info, const xls_packed_expr_t* formula,
                              xls_sheet_t* formula_sheet) {
  return xls_expr_refers_to_sheet(info, formula, formula_sheet);
}

bool cel_sheet_in_span(const insert_delete_info_t* info, xls_sheet_t* first, xls_sheet_t* last,
                       xls_sheet_t* formula_sheet) {
  if (info == nullptr || first == XLS_SHEET_DELETED || last == XLS_SHEET_DELETED) return false;
  if (first == nullptr && last == nullptr) return formula_sheet == info->sheet;
  return xls_sheet_part_of_range(info->old_sheets, info->old_sheet_count, first, last, info->sheet);
}

BrmResult cel_find_references(xls_file* wb, xls_simple_array* out, xls_sheet_t* sheet, const cell_rect_t* a,
                              const cell_rect_t* b) {
  if (wb == nullptr || out == nullptr || sheet == nullptr || a == nullptr) return generalErrNULLPointer;
  *out = xls_simple_array{sizeof(cel_reference_entry_t), 0, 0, kEntryStep, nullptr};
  for (uint32_t k = 0; k < cel_wb_sheet_count(wb); ++k) {
    cel_sheet_cache_t* cache = cel_wb_sheet(wb, k);
    if (cache == nullptr) continue;
    const BrmResult rc = FindInSheet(cache, out, sheet, a, b);
    if (rc != NO_ERROR) {
      xls_simple_array_free(out);
      return rc;
    }
  }
  return NO_ERROR;
}
