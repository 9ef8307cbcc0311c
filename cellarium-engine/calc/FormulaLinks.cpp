/*
 * Forwards each lookup to the function the workbook store put in the links table, handing that
 * function the table's own context. A null table or an unset function is answered here, with null
 * where a pointer is returned and generalErrUnknownError where a result code is, so callers need
 * no test of their own.
 */
#include "cellarium-engine/calc/FormulaLinks.h"

xls_expr_named_t* xls_links_named(const xls_formula_links* links, uint16_t index) {
  if (links == nullptr || links->named_get_by_index == nullptr) {
    return nullptr;
  }
  return links->named_get_by_index(links->context, index);
}

BrmResult xls_links_readref(const xls_formula_links* links, uint16_t entry, xls_sheet_t** first,
                            xls_sheet_t** last) {
  // This path leaves first and last unwritten, so a caller must test the result before reading
  // them.
  if (links == nullptr || links->externsheet_readref == nullptr) {
    return generalErrUnknownError;
  }
  return links->externsheet_readref(links->context, entry, first, last);
}

BrmResult xls_links_refindex(const xls_formula_links* links, xls_sheet_t* first, xls_sheet_t* last,
                             uint16_t* entry) {
  if (links == nullptr || links->externsheet_refindex == nullptr) {
    return generalErrUnknownError;
  }
  return links->externsheet_refindex(links->context, first, last, entry);
}

xls_shared_expr* xls_links_shared(const xls_formula_links* links, const xls_apos_sheet* cell) {
  if (links == nullptr || links->shared_expr_get == nullptr) {
    return nullptr;
  }
  return links->shared_expr_get(links->context, cell);
}
