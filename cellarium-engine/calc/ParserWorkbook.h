// What reference and formula parsing needs of the workbook, handed in by the caller: finding
// sheets by name, registering sheet references for saving, and finding defined names. Any entry
// may be null; then nothing of that kind resolves.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/ExprTree.h"
#include "platform/core/ResultCodes.h"

struct xls_parser_workbook {
  void* context;
  // Index of the sheet with this name (compared without case), or -1.
  int32_t (*sheet_index)(void* context, const uint16_t* name, uint32_t length);
  // The sheet of an index that sheet_index gave.
  xls_sheet_t* (*sheet_at)(void* context, int32_t index);
  // Makes sure saving writes an external-sheet entry for first..last.
  BrmResult (*add_sheet_ref)(void* context, xls_sheet_t* first, xls_sheet_t* last);
  // The defined name of this text (terminated) that a formula on the sheet (may be null) sees, and
  // its 1-based index, or null.
  xls_expr_named_t* (*find_name)(void* context, xls_sheet_t* sheet, const uint16_t* text, uint16_t* index);
};
