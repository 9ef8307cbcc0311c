/*
 * Converts formula text in both directions between the package's grammar and the engine's. Writing
 * prints a packed expression through the engine's printer, then strips the leading marks and
 * rewrites string escapes; an expression held as unparsed text skips both steps. Reading first
 * turns the text into the parser's dialect and hands back an expression only when the parse
 * succeeds.
 */
#include "cellarium-engine/xlsx/XlxFormulaText.h"

#include <cstdlib>

#include "cellarium-engine/calc/FormulaInputText.h"
#include "cellarium-engine/calc/FormulaParser.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/xlsx/XlxSheetReader.h"

BrmResult cel_xlx_formula_from_engine_text(const uint16_t* text, uint16_t** out) {
  if (text == nullptr || out == nullptr) return generalErrNULLPointer;
  *out = nullptr;
  const uint32_t length = ucs2_len(text);
  uint32_t k = 0;
  if (length > 1 && text[0] == '{' && text[1] == '=') {
    k = 2;
  } else if (length > 0 && text[0] == '=') {
    k = 1;
  }
  // The closing brace goes only with a "{=" opening: "{=A1}" gives A1, while "={1,2}" loses just
  // its '=' and keeps the braces of its array constant.
  const uint32_t end = k == 2 && text[length - 1] == '}' ? length - 1 : length;
  // A backslash pair becomes at most two units.
  auto* result = static_cast<uint16_t*>(std::malloc((size_t{length} + 1) * sizeof(uint16_t)));
  if (result == nullptr) return generalErrMemoryError;
  uint32_t n = 0;
  bool in_string = false;
  for (; k < end; ++k) {
    const uint16_t c = text[k];
    if (in_string && c == '\\' && k + 1 < end) {
      const uint16_t escaped = text[++k];
      if (escaped == '"') result[n++] = '"';
      result[n++] = escaped;
      continue;
    }
    // A quote that is already doubled flips the state twice, so it passes through unchanged.
    if (c == '"') in_string = !in_string;
    result[n++] = c;
  }
  result[n] = 0;
  *out = result;
  return NO_ERROR;
}

BrmResult cel_xlx_formula_text(xls_sheet_t* sheet, int32_t row, int32_t column, const xls_packed_expr_t* expr,
                               uint16_t** out) {
  if (expr == nullptr || out == nullptr) return generalErrNULLPointer;
  *out = nullptr;
  uint16_t* engine = nullptr;
  BrmResult rc = NO_ERROR;
  if ((expr->flags & EXPR_PACKED_UNPARSED_TEXT) != 0) {
    // Kept as the package had it, after the '=' the reader put before it.
    static const uint16_t kEmpty[] = {0};
    const uint16_t* kept = expr->text != nullptr ? expr->text : kEmpty;
    if (kept[0] == '=') ++kept;
    engine = ucs2_dup(kept);
    if (engine == nullptr) return generalErrMemoryError;
    *out = engine;
    return NO_ERROR;
  }
  rc = xls_expr_to_input_str(sheet, row, column, expr, &engine, nullptr);
  if (rc != NO_ERROR) return rc;
  rc = cel_xlx_formula_from_engine_text(engine, out);
  std::free(engine);
  return rc;
}

BrmResult cel_xlx_parse_formula_text(const xls_parser_workbook* book, xls_sheet_t* sheet, int32_t row, int32_t column,
                                     const uint16_t* text, xls_packed_expr_t* packed, bool* parsed,
                                     dynamic_expr_t* scratch, expr_node_blocks_t* blocks) {
  if (text == nullptr || packed == nullptr || parsed == nullptr) return generalErrNULLPointer;
  *parsed = false;
  while (*text == ' ') ++text;
  uint16_t* dialect = cel_xlx_formula_to_parser_text(text);
  if (dialect == nullptr) return generalErrMemoryError;
  xls_parser_error_t error{};
  xls_packed_expr_t out{};
  const BrmResult rc = scratch != nullptr
                           ? xls_parser(dialect, nullptr, book, sheet, column, row, &error, &out, scratch, blocks)
                           : xls_parser(dialect, nullptr, book, sheet, column, row, &error, &out);
  std::free(dialect);
  // A syntax error the parser reports only through error.code returns NO_ERROR with *parsed still
  // false, so callers must test both before using packed.
  if (rc != NO_ERROR || error.code != XLS_PARSE_OK) return rc;
  *packed = out;
  *parsed = true;
  return NO_ERROR;
}
