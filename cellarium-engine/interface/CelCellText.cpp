/*
 * Turns one cell into the text it shows: the cell is read, its basic value taken out and
 * formatted, and a missing or empty cell gives NO_ERROR with an empty text.
 */
#include "cellarium-engine/interface/CelCellText.h"

#include <memory>

#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/view/CELPane.h"
#include "cellarium-engine/view/CellDisplayText.h"

BrmResult cel_cell_display_text(cel_file* file, xls_sheet_t* sheet, uint32_t column, uint32_t row,
                                std::u16string* text) {
  // Cleared first, so every early return leaves it empty.
  text->clear();
  cel_read_cell_scope read;
  BrmResult rc = read.read(sheet, column, row, kReadCell | kReadNumberFormat, file->locale);
  if (rc != NO_ERROR || !read.exists() || read.info.cell == nullptr) return rc;
  const xls_basic_value_t* basic = nullptr;
  rc = xls_basic_value(&read.info.cell->value, &basic);
  if (rc != NO_ERROR || basic == nullptr || basic->type == XLS_VALUE_EMPTY) return rc;
  cel_display_text shown{};
  rc = cel_view_display_text(file->workbook, basic, read.info.format, 0, nullptr, file->locale, &shown);
  if (rc != NO_ERROR || shown.text == nullptr) return rc;
  // Takes the formatted buffer over before the copy, so that it is freed even if assign throws.
  const std::unique_ptr<uint16_t, cel_free_text> owned(shown.text);
  text->assign(reinterpret_cast<const char16_t*>(shown.text), ucs2_len(shown.text));
  return NO_ERROR;
}
