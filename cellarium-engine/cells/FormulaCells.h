// What writing and clearing a cell does to formulas, the same for both kinds of workbook: relative
// references moved with a copied formula, references that leave the sheet turned into #REF!, and a
// shared formula's block broken into formulas of their own.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/model/CellCache.h"

// The position of the cell in the cache, and the cell when it exists there.
BrmResult xls_cells_find(cel_cell_cache_t* cells, uint32_t column, uint32_t row, uint32_t* position, auto_cell_t* cell);

// Inserts an empty cell of that XF at the position of the cache (which keeps the order): touched, and
// with no dependency link.
BrmResult xls_cells_insert_empty(cel_cell_cache_t* cells, uint32_t position, uint32_t column, uint32_t row,
                                 uint16_t xf);

bool xls_is_parsed_formula(const xls_value_t& value);

// Relative references of a formula moved with the formula's cell; deleted-sheet references stay.
void xls_move_relative_references(xls_packed_expr_t* expr, int32_t column_delta, int32_t row_delta);

// A reference whose cells are gone stays a reference token, deleted, keeping the sheet or sheets it
// names: other programs show it as #REF! where they would drop an error constant given as a
// function's argument. Nodes of other kinds are left as they are.
void xls_delete_cell_reference(xls_expr_t* node);
void xls_delete_area_reference(xls_expr_t* node);

// References that would point outside columns 0 to last_column and rows 0 to last_row from the
// formula's cell become #REF!: a range as a whole, each as a deleted reference (above).
void xls_replace_references_outside(xls_packed_expr_t* expr, uint32_t column, uint32_t row, uint32_t last_column,
                                    uint32_t last_row);

// Every other cell of the cache that shares the cell's formula gets its own copy of the expression.
BrmResult xls_break_shared_formula(cel_cell_cache_t* cells, const xls_cell_t* cell);

struct dep_global_t;
struct xls_write_cell_info;

// Readies the formula a write is about to store in the cell at (column, row) of sheet: its relative
// references moved when the write asks for it, a formula that would close a cycle refused with
// kCellErrCircular (asked only when dep, the workbook's dependency data, is not null; *reorder then
// says whether the chain's order must be rebuilt), and references that would leave columns 0 to
// last_column and rows 0 to last_row turned into #REF!.
BrmResult xls_ready_written_formula(dep_global_t* dep, xls_sheet_t* sheet, uint32_t column, uint32_t row,
                                    xls_write_cell_info* info, uint32_t last_column, uint32_t last_row,
                                    int* reorder);
