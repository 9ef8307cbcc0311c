// The formula-bar text of a cell: what the user edits. A formula as typed; any other value in a
// form that, typed back with the same locale and cell format, gives the same value.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/CellValue.h"
#include "platform/core/ResultCodes.h"

struct xls_locale;

constexpr uint8_t XLS_FORMULA_BAR_1904 = 0x01;
constexpr uint8_t XLS_FORMULA_BAR_QUOTE_PREFIX = 0x02;  // the cell's text was entered as text

struct xls_formula_bar_params {
  xls_sheet_t* sheet;
  uint32_t column;
  uint32_t row;
  const xls_value_t* value;
  const uint16_t* format;  // the cell's number format; null is General
  const xls_locale* locale;  // may be null
  uint8_t flags;
  uint16_t* result;  // out: new (free()); null for an empty cell
};

// keep_time_format: a time shows through the cell's own format instead of h:mm:ss.
// 0; the formula printer's result; generalErrUnknownError for a range value; generalErrMemoryError.
BrmResult xls_create_formula_bar_str(xls_formula_bar_params* params, bool keep_time_format);

// A number in its formula-bar form without any format: full precision in fixed notation where it
// fits, else the exponent form, with the locale's decimal separator. out holds
// kXlsNumberInputUnits units.
constexpr uint32_t kXlsNumberInputUnits = 64;
void xls_number_input_str(double value, const xls_locale* locale, uint16_t* out);
