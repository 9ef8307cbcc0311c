// What the formula token reader and writer need of the workbook: its defined names, its EXTERNSHEET
// entries and the shared and array formulas its cells anchor. The workbook store fills the table;
// a missing function answers "not found".
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/CellRef.h"
#include "platform/core/ResultCodes.h"

// An EXTERNSHEET entry that names another workbook.
constexpr BrmResult kBiffErrExternalWorkbook = 0x07371711;

struct xls_expr_named_t;
struct xls_shared_expr;

struct xls_formula_links {
  void* context;
  // The defined name of a 1-based index, or null.
  xls_expr_named_t* (*named_get_by_index)(void* context, uint16_t index);
  // The first and last sheet of an EXTERNSHEET entry; a workbook-level entry gives the workbook marker
  // for both. Fails for an entry beyond the table, and with kBiffErrExternalWorkbook for one naming
  // another workbook.
  BrmResult (*externsheet_readref)(void* context, uint16_t entry, xls_sheet_t** first, xls_sheet_t** last);
  // The first entry whose sheets are exactly first and last; fails when there is none.
  BrmResult (*externsheet_refindex)(void* context, xls_sheet_t* first, xls_sheet_t* last, uint16_t* entry);
  // The shared or array formula anchored at the cell, or null.
  xls_shared_expr* (*shared_expr_get)(void* context, const xls_apos_sheet* cell);
};

xls_expr_named_t* xls_links_named(const xls_formula_links* links, uint16_t index);
BrmResult xls_links_readref(const xls_formula_links* links, uint16_t entry, xls_sheet_t** first,
                            xls_sheet_t** last);
BrmResult xls_links_refindex(const xls_formula_links* links, xls_sheet_t* first, xls_sheet_t* last,
                             uint16_t* entry);
xls_shared_expr* xls_links_shared(const xls_formula_links* links, const xls_apos_sheet* cell);
