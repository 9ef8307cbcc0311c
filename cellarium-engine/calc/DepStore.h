// The cells as the dependency tracker sees them. The workbook store fills this table over its sheets
// and cell caches; the tracker never learns how cells are kept or paged.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/CellRef.h"
#include "cellarium-engine/calc/RecalcEnv.h"

// The dependency link every cell carries: for a chain formula the next formula of the chain (sheet
// null and position -1 after the last), for another cell its first parent (sheet null: none).
struct dep_link_t {
  xls_sheet_t* sheet;
  int32_t position;  // in that sheet's cell cache
};

// One cell held by the tracker between access and release.
struct dep_cell_t {
  void* handle;  // the store's own cell
  int32_t row;
  int32_t column;
  xls_value_t* value;
  dep_link_t link;
  xls_sheet_t* sheet;  // whose cells hold it
};

struct dep_store_t {
  void* context;
  int32_t (*sheet_count)(void* context);
  xls_sheet_t* (*sheet_at)(void* context, int32_t index);
  uint32_t (*cell_count)(void* context, xls_sheet_t* sheet);
  // The cell at a cache position with a reference taken; generalErrUnknownError when there is none.
  BrmResult (*access)(void* context, xls_sheet_t* sheet, uint32_t position, dep_cell_t* cell);
  // The same for the sheet at an index as sheet_at counts them: the chain build names its sheets so,
  // and such a sheet needs no check that the workbook still holds it.
  BrmResult (*access_at)(void* context, int32_t sheet, uint32_t position, dep_cell_t* cell);
  void (*release)(void* context, dep_cell_t* cell);
  // Optional (may be null): hands every cell of the sheet, in cache order, to visit as access would,
  // releasing each after the visit; stops at the first failure and returns it. visit may store links
  // and find cells (find, each_position_in_rect, used_area) but must not add or remove cells.
  BrmResult (*each_cell)(void* context, xls_sheet_t* sheet,
                         BrmResult (*visit)(void* argument, uint32_t position, dep_cell_t* cell), void* argument);
  // Stores cell->link in the store's cell and marks the cell changed for the cache. A failure (no
  // memory for the link) leaves the cell as it was.
  BrmResult (*store_link)(void* context, dep_cell_t* cell);
  // Stores a link in the cell at a position of the sheet at an index, as access_at, store_link and
  // release in turn would: the chain build gives the cells it knows hold no formula their first
  // parent so.
  BrmResult (*store_link_at)(void* context, int32_t sheet, uint32_t position, dep_link_t link);
  // Marks the cell's value changed for the cache after an evaluation.
  void (*touch)(void* context, dep_cell_t* cell);
  // The position of a cell, or where it would be inserted (found 0).
  uint32_t (*find)(void* context, xls_sheet_t* sheet, int32_t row, int32_t column, int* found);
  // Hands the position, row and column of every cell of rect on sheet to visit, in cache order,
  // without the cells outside it; visit must not add or remove cells. Stops at the first failure and
  // returns it.
  BrmResult (*each_position_in_rect)(void* context, xls_sheet_t* sheet, const cell_rect_t* rect,
                                     BrmResult (*visit)(void* argument, uint32_t position, int32_t row, int32_t column),
                                     void* argument);
  // The sheet's used area (first row -1 when the sheet is empty).
  void (*used_area)(void* context, xls_sheet_t* sheet, cell_rect_t* area);
  // The workbook's list of cells whose formulas lie on a cycle.
  BrmResult (*add_unsupported)(void* context, xls_sheet_t* sheet, int32_t row, int32_t column);
  bool (*has_unsupported)(void* context);
  // Evaluations read cells and walk sheets through these.
  xls_recalc_read_cell_t read_cell;
  xls_recalc_next_sheet_t next_sheet;
  // Optional (may be null), handed on to every evaluation's environment.
  xls_recalc_read_basic_t read_basic;
  xls_recalc_each_in_rect_t each_in_rect;
  xls_recalc_1904_t is_1904;
  xls_recalc_date_format_t date_format;
  void* pool_services;
};
