// The number page's previews: a typed sample, or the active cell's value, shown under a
// number-format object's format with the colour the format gives it.
#include <cstdlib>
#include <memory>
#include <string>

#include "cellarium-engine/calc/TypedInput.h"
#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/format/CellDisplayText.h"
#include "cellarium-engine/interface/CelNumberFormat.h"
#include "cellarium-engine/interface/CelSheetAccess.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/view/CELPane.h"

namespace {

// Turns a value and a number format into preview text and a colour. A typed sample is first read
// into a value at the active cell's position, while the other entry point takes the active cell's
// stored value as it is; both then meet in ShowValue, which formats the value and fills the
// caller's buffers. The format comes from the number-format object's parser, the locale and date
// system from the file, so a document must be open. A sample under a text format skips the
// formatting and comes back as typed.
const char16_t kSystemLongDate[] = u"[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy";
const char16_t kSystemLongTime[] = u"[$-F400]h:mm:ss\\ AM/PM";

const uint16_t* Units(const char16_t* text) { return reinterpret_cast<const uint16_t*>(text); }

// The two system formats stand for the locale's own long date and long time.
const uint16_t* WithSystemFormats(const uint16_t* format, const xls_locale* locale) {
  // The whole string must match: a format that merely starts with the same prefix falls through
  // and is used unchanged.
  if (ucs2_cmp(format, Units(kSystemLongDate)) == 0) return locale->format_block[xls_locale_format_long_date];
  if (ucs2_cmp(format, Units(kSystemLongTime)) == 0) return locale->format_block[xls_locale_format_long_time];
  return format;
}

// Writes three bytes in the order red, green, blue. A format that gives no colour yields 0, 0, 0,
// the same bytes as black; a null pointer means the caller wants no colour.
void PutColour(uint8_t* colour, const xls_format_cell_params& shown) {
  if (colour == nullptr) return;
  const bool coloured = (shown.result_flags & XLS_FORMAT_CELL_HAS_COLOUR) != 0;
  colour[0] = coloured ? shown.colour.red : 0;
  colour[1] = coloured ? shown.colour.green : 0;
  colour[2] = coloured ? shown.colour.blue : 0;
}

// Shows a value under a format and copies the text and colour out.
BrmResult ShowValue(cel_file* file, const xls_value_t* value, const uint16_t* format, uint16_t* buffer,
                    uint16_t* capacity, uint8_t* colour) {
  xls_format_cell_params shown{};
  shown.value = value;
  shown.format = format;
  // A date serial names a different day in a 1904 workbook, 1462 days later than under the 1900
  // system, so the flag has to follow the workbook.
  shown.flags = xls_1904_dates(file->workbook) ? XLS_FORMAT_CELL_1904 : 0;
  shown.locale = file->locale;
  const BrmResult rc = xls_format_cell(&shown);
  if (rc != NO_ERROR) return rc;
  // The result is freed with std::free when the function returns, so the text must be copied out
  // before then.
  const std::unique_ptr<uint16_t, decltype(&std::free)> text(shown.result, &std::free);
  cel_copy_text_limited(text.get(), ucs2_len(text.get()), buffer, capacity);
  PutColour(colour, shown);
  return NO_ERROR;
}

// The typed-input reading of a sample, with what it owns freed on every return.
struct TypedSample {
  // Zeroed at the start, so the destructor has defined fields to work on even when the reading
  // fails early.
  xls_autoformat_result result{};
  ~TypedSample() {
    xls_free_value(&result.value);
    std::free(result.format);
  }
};

}  // namespace

extern "C" {

cel_result cel_file_generate_number_format_sample(cel_file* file, cel_number_format* object, const uint16_t* sample,
                                                  int32_t length, uint16_t* buffer, uint16_t* capacity,
                                                  uint8_t* colour) {
  cel_call_scope call(file, true);
  if (file == nullptr || object == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  if (capacity == nullptr || (sample == nullptr && length > 0)) return generalErrNULLPointer;
  if (length < 0) return generalErrInvalidParameter;
  std::u16string text;
  try {
    // The sample comes with a length and need not end in a zero; the copy adds one. A null sample
    // with length 0 leaves the text empty.
    if (length > 0) text.assign(reinterpret_cast<const char16_t*>(sample), size_t(length));
  } catch (const std::bad_alloc&) {
    return generalErrMemoryError;
  }
  const uint16_t* copy = Units(text.c_str());
  if (object->parser.current().category == xls_nf_text) {
    cel_copy_text_limited(copy, uint32_t(text.size()), buffer, capacity);
    return NO_ERROR;
  }
  const uint16_t* format = WithSystemFormats(object->parser.get_current_number_format(nullptr), file->locale);
  xls_sheet_t* sheet = xls_get_active_sheet(file->workbook);
  uint32_t column = 0, row = 0;
  // With no active sheet the position stays at column 0, row 0.
  if (sheet != nullptr) xls_sheet_get_sel(sheet, &column, &row, nullptr, nullptr);
  TypedSample typed;
  const BrmResult rc = xls_autoformat_edit_string(sheet, int32_t(column), int32_t(row), format, copy,
                                                  int32_t(text.size()), file->locale, &typed.result, nullptr);
  if (rc != NO_ERROR) return rc;
  // The value is shown under the format being previewed, not under the one the reading may have
  // put in typed.result, which is only freed.
  return ShowValue(file, &typed.result.value, format, buffer, capacity, colour);
}

cel_result cel_file_generate_active_cell_number_format_preview(cel_file* file, cel_number_format* object,
                                                               uint16_t* buffer, uint16_t* capacity,
                                                               uint8_t* colour) {
  cel_call_scope call(file, true);
  if (file == nullptr || object == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  if (capacity == nullptr) return generalErrNULLPointer;
  xls_sheet_t* sheet = xls_get_active_sheet(file->workbook);
  if (sheet == nullptr) return NO_ERROR;
  uint32_t column = 0, row = 0;
  xls_sheet_get_sel(sheet, &column, &row, nullptr, nullptr);
  // Has to live until ShowValue returns, because the value handed over there is a pointer into
  // what this scope has read.
  cel_read_cell_scope read;
  const BrmResult rc = read.read(sheet, column, row, kReadCell, file->locale);
  if (rc != NO_ERROR) return rc;
  // An empty cell gives empty text and a zeroed colour, so nothing from an earlier preview stays
  // in the caller's buffers.
  if (!read.exists() || read.info.cell == nullptr) {
    static const uint16_t kEmpty[] = {0};
    cel_copy_text_limited(kEmpty, 0, buffer, capacity);
    if (colour != nullptr) colour[0] = colour[1] = colour[2] = 0;
    return NO_ERROR;
  }
  return ShowValue(file, &read.info.cell->value, object->parser.get_current_number_format(nullptr), buffer, capacity,
                   colour);
}

}  // extern "C"
