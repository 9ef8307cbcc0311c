// The environment of one formula evaluation, handed to every worksheet-function handler.
#pragma once

#include "cellarium-engine/calc/CellRef.h"
#include "cellarium-engine/calc/CellValue.h"
#include "platform/core/ResultCodes.h"

struct xls_locale;

// Copies the value of one cell into out (left empty when the cell does not exist). The cell store
// provides it, so that the calculation reads cells without knowing how they are kept.
typedef BrmResult (*xls_recalc_read_cell_t)(void* context, xls_sheet_t* sheet, int32_t row, int32_t column,
                                            xls_value_t* out);
// The sheet after sheet in workbook order, or null after the last; 3-D ranges walk their sheets with it.
typedef xls_sheet_t* (*xls_recalc_next_sheet_t)(void* context, xls_sheet_t* sheet);
// What a cell read by xls_recalc_read_basic holds.
enum xls_recalc_cell_kind_t : uint32_t {
  XLS_RECALC_MISSING = 0,  // no cell is stored there
  XLS_RECALC_CONSTANT = 1,
  XLS_RECALC_FORMULA = 2,  // out holds the formula's cached result
};
// A cell the store holds: its sheet (one of the store's, checked when the cell was reached), row,
// column and position in the sheet's store. Formulas mostly read cells of their own row, which on a
// full row lie as many positions away as columns.
struct xls_recalc_near_t {
  xls_sheet_t* sheet;
  cell_t cell;
  uint32_t position;
};
// Copies the basic value of one cell into out (a deep copy the caller frees) without copying a
// formula's tree; kind says what the cell is. near (may be null) is a cell the store may look from
// before searching; any near gives the same answer, only faster or slower.
typedef BrmResult (*xls_recalc_read_basic_t)(void* context, xls_sheet_t* sheet, int32_t row, int32_t column,
                                             const xls_recalc_near_t* near, xls_basic_value_t* out,
                                             uint32_t* kind);
// Hands every stored cell of rect on sheet to visit, row by row and column by column, with a copy of
// its basic value that the visit may keep for the call only; visit returns NO_ERROR to go on and
// anything else to stop, which is returned. A store that keeps cells sorted walks each row in order
// instead of looking every position up.
typedef BrmResult (*xls_recalc_cell_visit_t)(void* argument, int32_t row, int32_t column,
                                             const xls_basic_value_t* value, uint32_t kind);
typedef BrmResult (*xls_recalc_each_in_rect_t)(void* context, xls_sheet_t* sheet, const cell_rect_t* rect,
                                               xls_recalc_cell_visit_t visit, void* argument);
// The sheet's used area (first row -1 when the sheet is empty).
typedef void (*xls_recalc_used_area_t)(void* context, xls_sheet_t* sheet, cell_rect_t* area);
// Whether the workbook counts dates from 1904.
typedef bool (*xls_recalc_1904_t)(void* context);
// The number format a date or time result suggests for a cell: the cell's own format when it is a
// date or time format, else the workbook's built-in format number builtin; null when there is none.
typedef const unsigned short* (*xls_recalc_date_format_t)(void* context, xls_sheet_t* sheet, int32_t row,
                                                          int32_t column, uint32_t builtin,
                                                          const xls_locale* locale);

class xls_name_values;

struct xls_recalc_env {
  void* pool_services;             // memory and stream services of the workbook's pool, for the handlers
  const xls_locale* locale;        // may be null
  xls_sheet_t* sheet;              // the sheet that holds the formula
  cell_t cell;                     // the formula's cell, the base of relative references
  unsigned short* suggested_format;  // a number format for the result (not owned), or null
  xls_recalc_read_cell_t read_cell;
  void* read_cell_context;
  xls_recalc_next_sheet_t next_sheet;  // may be null: ranges then cover their first sheet only
  // Optional services of the cell store (each may be null): a read that skips the formula tree, the
  // used area that lets whole-column ranges cost only their used rows, the date system, and the
  // number format the date functions suggest.
  xls_recalc_read_basic_t read_basic;
  xls_recalc_each_in_rect_t each_in_rect;
  xls_recalc_used_area_t used_area;
  xls_recalc_1904_t is_1904;
  xls_recalc_date_format_t date_format;
  // The formula cell's position in its sheet's store, when the caller knows it (has_position): reads
  // start looking there.
  bool has_position;
  uint32_t position;
  // Nesting of the evaluation under way; a damaged tree or a name that refers to itself ends at a
  // bound instead of exhausting the stack.
  uint32_t depth;
  uint32_t name_depth;
  // The names being evaluated and the values of those already computed; set while the first of
  // them is.
  xls_name_values* names;
};

// Reads the basic value of one cell (see xls_recalc_read_basic_t), through read_basic when the store
// gives one and through read_cell otherwise.
BrmResult xls_recalc_read_basic(const xls_recalc_env* env, xls_sheet_t* sheet, int32_t row, int32_t column,
                                xls_basic_value_t* out, uint32_t* kind);
bool xls_recalc_env_1904(const xls_recalc_env* env);

// The cell of rect that a formula at `at` takes where one value is expected: the single cell, the
// cell of a one-column rect in at's row, or of a one-row rect in at's column. False when there is none.
bool xls_recalc_intersect(const cell_rect_t& rect, cell_t at, cell_t* cell);

// The implicit intersection of a range with the formula's cell (xls_recalc_intersect), copied into
// out. A range of another shape, one that misses the formula's row or column, or one that spans
// sheets stores "#VALUE!" in error and returns sdmErrValue; a range on a deleted sheet stores "#REF!"
// and returns sdmErrRef.
BrmResult xls_recalc_env_cell_in_range(const xls_recalc_env* env, const xls_range_ref_t* range, xls_value_t* out,
                                       xls_value_t* error);

// A text read as a number the way VALUE reads it (xls_text_to_number), in env's date system and
// locale; env may be null (the 1900 system, the built-in words).
BrmResult xls_recalc_env_text_number(const xls_recalc_env* env, const unsigned short* text, double* number,
                                     biff_error_t* error);
