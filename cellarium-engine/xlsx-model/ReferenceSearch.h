// Finding the formula cells whose references reach given cells, in binary and cached workbooks alike
// (through the sheet list and the cell caches): the formulas that must follow cells moved by a cut
// and paste, or that a paste overwriting their cells breaks.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/util/XlsSimpleArray.h"

struct xls_file;

// One formula cell found.
struct cel_reference_entry_t {
  xls_sheet_t* sheet;
  uint16_t row;
  uint16_t column;
};

// What one reference of a formula reaches: a real sheet (the formula's own for a reference without
// one) and the cells, absolute and ordered.
struct cel_reference_target_t {
  xls_sheet_t* sheet;
  cell_rect_t cells;
};

// Whether a node is a reference that reaches cells of one real sheet, and what it reaches: a cell
// reference, or a range whose corners name one sheet. A formula on sheet `own` at cell `at`.
bool cel_reference_target(const xls_expr_t& node, xls_sheet_t* own, const cell_t& at, cel_reference_target_t* out);

// Which references count, and the cells not looked at (a rectangle of a sheet each; a null sheet
// skips nothing).
struct cel_reference_query_t {
  bool (*counts)(const cel_reference_target_t& target, const void* context);
  const void* context;
  xls_sheet_t* skip_sheet[2];
  cell_rect_t skip[2];
};

// The formula cells of every worksheet, but those the query skips, with a reference that counts, in
// sheet order then cell-cache order. A cell's shared formula is looked into. `out` becomes an array
// of cel_reference_entry_t growing by 10, the caller's to free; on failure it is freed.
BrmResult cel_find_formula_cells(xls_file* wb, xls_simple_array* out, const cel_reference_query_t& query);

// The formula cells, but those inside either rectangle of `sheet`, with a reference to `sheet` that
// lies wholly inside one of them. b may be null.
BrmResult cel_find_references(xls_file* wb, xls_simple_array* out, xls_sheet_t* sheet, const cell_rect_t* a,
                              const cell_rect_t* b);
