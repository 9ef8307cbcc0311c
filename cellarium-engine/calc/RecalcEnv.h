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

struct xls_recalc_env {
  void* pool_services;             // memory and stream services of the workbook's pool, for the handlers
  const xls_locale* locale;        // may be null
  xls_sheet_t* sheet;              // the sheet that holds the formula
  cell_t cell;                     // the formula's cell, the base of relative references
  unsigned short* suggested_format;  // a number format for the result, or null
  xls_recalc_read_cell_t read_cell;
  void* read_cell_context;
  xls_recalc_next_sheet_t next_sheet;  // may be null: ranges then cover their first sheet only
  // Nesting of the evaluation under way; a damaged tree or a name that refers to itself ends at a
  // bound instead of exhausting the stack.
  uint32_t depth;
  uint32_t name_depth;
};

// The implicit intersection of a one-column range with the formula's row, copied into out. A range
// of another shape, or one that misses the row, stores "#VALUE!" in error and returns sdmErrValue; a
// range on a deleted sheet stores "#REF!" and returns sdmErrRef.
BrmResult xls_recalc_env_cell_in_range(const xls_recalc_env* env, const xls_range_ref_t* range, xls_value_t* out,
                                       xls_value_t* error);
