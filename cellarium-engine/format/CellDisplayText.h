// The display text of a cell: its value through its number format, fitted to the column width
// with the cell's font. Overloads the format change of cells/FormatCells.h by its record.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/CellValue.h"
#include "cellarium-engine/chart/FontMetrics.h"
#include "platform/core/RGBValue.h"
#include "platform/core/ResultCodes.h"

struct xls_locale;

constexpr uint8_t XLS_FORMAT_CELL_1904 = 0x01;
constexpr uint8_t XLS_FORMAT_CELL_HAS_COLOUR = 0x01;  // in result_flags

struct xls_format_cell_params {
  const xls_value_t* value;
  const uint16_t* format;  // null is General
  uint8_t flags;
  uint32_t width;  // column width in twips; 0: no fitting
  const biff_font* font;  // of the cell; used with a width (null: the default face)
  uint32_t font_height;   // of the cell's font in twips; 0: 10 points
  const xls_locale* locale;  // may be null
  uint16_t* result;  // out: new (free())
  uint8_t result_flags;  // out
  DRGBValue colour;  // out, when XLS_FORMAT_CELL_HAS_COLOUR
};

// 0 or generalErrMemoryError (no result then); generalErrNULLPointer for a missing record or value.
BrmResult xls_format_cell(xls_format_cell_params* params);
