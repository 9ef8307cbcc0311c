/*
 * Turns a cell's contents into formula-bar text, and such text back into a value at a cell. Both
 * directions begin with a short read that takes the number format or XF data from the position,
 * unless the caller hands over a format. Text coming in is parsed completely before anything is
 * written, so a text that fails leaves the cell as it was. Ownership moves on success alone: after
 * a failed parse the caller's value is untouched and there is nothing to free.
 */
#include "cellarium-engine/commands/CellText.h"

#include <cstdlib>

#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/format/FormulaBarText.h"
#include "cellarium-engine/format/NumberFormatParser.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

constexpr uint32_t kTwelveHourTime = 1;  // "h:mm AM/PM" among the time kinds

// A read that holds the cell until it goes out of scope.
struct HeldRead {
  xls_read_cell_info info{};
  // Runs on every return path, also in xls_cmd_parse_at when no read was made; info starts zeroed,
  // so the pointer is null then, not garbage.
  ~HeldRead() { cel_cell_cache_release(info.cell); }
};

}  // namespace

BrmResult xls_cmd_cell_text(xls_sheet_t* sheet, uint32_t column, uint32_t row, bool keep_time,
                            const xls_locale* locale, uint16_t** text, bool* exists, uint16_t* xf) {
  if (!sheet || !text || !exists) return generalErrNULLPointer;
  *text = nullptr;
  *exists = false;
  HeldRead read;
  read.info.flags = kReadCell | kReadNumberFormat | kReadXf;
  BrmResult rc = xls_read_cell(sheet, column, row, &read.info, locale);
  if (rc != NO_ERROR) return rc;
  // Set before the existence test, so a missing cell reports its XF index too.
  if (xf) *xf = read.info.xf;
  // flags works in both directions: the request bits go in and kReadCellExists comes back.
  if ((read.info.flags & kReadCellExists) == 0) return NO_ERROR;
  *exists = true;
  xls_formula_bar_params bar{};
  bar.sheet = sheet;
  bar.column = column;
  bar.row = row;
  // Points into the held cell, so the read must outlive the call that builds the string.
  bar.value = &read.info.cell->value;
  bar.format = read.info.format;
  bar.locale = locale;
  // The same serial number means a day 1,462 days later in the 1904 system.
  if (xls_1904_dates(xls_wb_from_sheet(sheet))) bar.flags |= XLS_FORMULA_BAR_1904;
  if ((read.info.type_protection & kXfQuotePrefix) != 0) bar.flags |= XLS_FORMULA_BAR_QUOTE_PREFIX;
  rc = xls_create_formula_bar_str(&bar, keep_time);
  if (rc == NO_ERROR) *text = bar.result;
  return rc;
}

BrmResult xls_cmd_cell_xf(xls_sheet_t* sheet, uint32_t column, uint32_t row, uint16_t* xf, bool* exists) {
  if (!sheet || !xf || !exists) return generalErrNULLPointer;
  HeldRead read;
  read.info.flags = kReadXf;
  const BrmResult rc = xls_read_cell(sheet, column, row, &read.info, nullptr);
  if (rc != NO_ERROR) return rc;
  *xf = read.info.xf;
  *exists = (read.info.flags & kReadCellExists) != 0;
  return NO_ERROR;
}

BrmResult xls_cmd_parse_at(xls_sheet_t* sheet, uint32_t column, uint32_t row, const uint16_t* format,
                           const uint16_t* text, const xls_locale* locale, xls_value_t* value, bool* quoted,
                           uint16_t** suggested) {
  if (suggested) *suggested = nullptr;
  if (!sheet || !value) return generalErrNULLPointer;
  HeldRead read;
  if (!format) {
    read.info.flags = kReadNumberFormat;
    BrmResult rc = xls_read_cell(sheet, column, row, &read.info, locale);
    if (rc != NO_ERROR) return rc;
    format = read.info.format;
  }
  static const uint16_t kEmpty[] = {0};
  if (!text) text = kEmpty;
  xls_autoformat_result result{};
  BrmResult rc = xls_autoformat_edit_string(sheet, int32_t(column), int32_t(row), format, text,
                                            int32_t(ucs2_len(text)), locale, &result, nullptr);
  // The recognition can succeed as a call and still report a syntax error; both become a plain
  // failure here, without the error's position.
  if (rc == NO_ERROR && result.error.code != 0) rc = generalErrUnknownError;
  if (rc != NO_ERROR) {
    std::free(result.format);
    xls_free_value(&result.value);
    return rc;
  }
  *value = result.value;
  if (quoted) *quoted = (result.flags & XLS_AUTOFORMAT_QUOTE_PREFIX) != 0;
  if (suggested) {
    *suggested = result.format;
  } else {
    std::free(result.format);
  }
  return NO_ERROR;
}

bool xls_cmd_reads_through_format(const uint16_t* format, const xls_locale* locale) {
  if (!format) return false;
  xls_nf_parser parser;
  parser.init(format, locale);
  const xls_nf_parser::inf& parsed = parser.parsed();
  return parsed.category != xls_nf_general && !(parsed.category == xls_nf_time && parsed.time_kind == kTwelveHourTime);
}

BrmResult xls_cmd_write_text(xls_sheet_t* sheet, uint32_t column, uint32_t row, const uint16_t* format,
                             const uint16_t* text, bool xf_given, uint16_t xf, const xls_locale* locale) {
  xls_write_cell_info write{};
  bool quoted = false;
  BrmResult rc = xls_cmd_parse_at(sheet, column, row, format, text, locale, &write.value, &quoted);
  if (rc != NO_ERROR) return rc;
  write.flags = kWriteValue;
  if (quoted) write.flags |= kWriteEnteredAsText;
  // Index 0 is an XF like the others, so a separate flag tells whether xf counts.
  if (xf_given) {
    write.flags |= kWriteXf;
    write.xf = xf;
  }
  rc = xls_write_cell(sheet, column, row, &write, locale);
  xls_free_value(&write.value);
  return rc;
}

bool xls_cmd_cell_wraps(xls_sheet_t* sheet, uint32_t column, uint32_t row) {
  HeldRead read;
  read.info.flags = kReadXf;
  // A failed read counts as not wrapping, so callers then skip refitting the row.
  return xls_read_cell(sheet, column, row, &read.info, nullptr) == NO_ERROR && (read.info.alignment & kXfWrap) != 0;
}
