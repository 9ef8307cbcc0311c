// What a typed cell entry means: a formula, a number, a percentage, an amount of money, a date or
// time, a boolean, an error or text, with the number format the cell should get.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/CellValue.h"
#include "cellarium-engine/calc/FormulaParser.h"
#include "cellarium-engine/util/Ucs2Builder.h"
#include "platform/core/ResultCodes.h"

struct xls_locale;

constexpr uint8_t XLS_AUTOFORMAT_QUOTE_PREFIX = 0x01;  // the entry began with an apostrophe

struct xls_autoformat_result {
  xls_parser_error_t error;  // a formula's syntax error; code 0 otherwise
  xls_value_t value;         // owned by the caller (xls_free_value)
  uint16_t* format;          // suggested format: in the help record's builder, else new (free())
  uint8_t flags;
};

// Reusable between entries: with it the suggested format lives in its builder until its next use.
struct auto_format_help_t {
  uint8_t formula_as_text;  // a leading '=' is plain text
  ucs2_str_builder builder;
};

// text holds length units (a terminator inside ends it early); cell_format may be null. sheet may
// be null (then no sheet or name resolves and dates use the 1900 system). 0 with result filled (a
// syntax error in result->error, no value and no format); the parser's failure;
// generalErrMemoryError (value left empty).
BrmResult xls_autoformat_edit_string(xls_sheet_t* sheet, int32_t column, int32_t row, const uint16_t* cell_format,
                                     const uint16_t* text, int32_t length, const xls_locale* locale,
                                     xls_autoformat_result* result, auto_format_help_t* help);

// A text taken for a number the way VALUE takes it, and with it arithmetic and the coercing
// conversions: read as a cell entry would be (numbers, percentages, amounts of money, dates, times,
// fractions), so "2000-01-01" is a date serial and "0x10" or "1e400" stay text. locale may be null.
// NO_ERROR with *number; sdmErrError with *error when the text is an error word; sdmErrValue for any
// other text (empty, formula text, a boolean word); generalErrMemoryError.
BrmResult xls_text_to_number(const xls_locale* locale, bool is_1904, const uint16_t* text, double* number,
                             biff_error_t* error);

// Text produced through a known number format read back by the format's category.
BrmResult xls_formatted_string_to_value(xls_sheet_t* sheet, const xls_locale* locale, const uint16_t* text,
                                        const uint16_t* format, xls_value_t* value);
