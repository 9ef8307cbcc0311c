/*
 * Guards and forwards the rewriting of formulas for a structure edit. A cell's formula is first
 * scanned node by node, through the shared and array formulas it points at, and reaches the
 * rewrite only when nothing in the scan refuses; a defined name's formula goes straight to it. The
 * other functions answer for single references and sheet spans.
 */
#include "cellarium-engine/xlsx-model/FormulaReferences.h"

#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"

namespace {

BrmResult CheckNodes(const xls_packed_expr_t* formula, bool allow_shared, uint32_t depth) {
  // A null or unparsed formula has no nodes to scan and passes.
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
          // Passing false makes a shared node inside the shared formula refuse the edit.
          BrmResult rc = CheckNodes(&node.shared->expr, false, depth + 1);
          if (rc != NO_ERROR) return rc;
        }
        break;
      case EXPR_OP_ARRAY:
        // The limit ends the recursion: an array is opened from the cell's formula (depth 0) or
        // one level down (depth 1), so the chain cell, shared formula, array is still scanned to
        // its end.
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
  // With both ends null the sheet order does not matter; otherwise the span is judged by the
  // edit's old_sheets list.
  if (first == nullptr && last == nullptr) return formula_sheet == info->sheet;
  return xls_sheet_part_of_range(info->old_sheets, info->old_sheet_count, first, last, info->sheet);
}
