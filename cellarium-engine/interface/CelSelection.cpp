// The selection of the active sheet and the contents of its active cell.
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/commands/XlsCmd.h"
#include "cellarium-engine/format/FormulaBarText.h"
#include "cellarium-engine/interface/CelCellText.h"
#include "cellarium-engine/interface/CelSheetAccess.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/view/CELTable.h"

namespace {

// Reads and sets the active sheet's selection, and reads, edits or clears cells through it.
// Selecting goes through two helpers, one for areas widened to merged cells and one for whole rows
// or columns; both store the corners and then hand the view its colour. The two text getters share
// one routine that finds the active cell and calls the text maker it was given. Editing and
// clearing check locks first and then run as commands, which are given no cell position, so the
// selection must be set beforehand.
bool ShowsChart(const cel_file* file) { return file->table != nullptr && file->table->is_displaying_chart(); }

bool ValidReference(const cel_cell_reference& cell) { return cel_valid_column(cell.column) && cel_valid_row(cell.row); }

// Stores a selection whose first corner becomes the active cell.
BrmResult Select(xls_sheet_t* sheet, int32_t column, int32_t row, int32_t other_column, int32_t other_row) {
  // Corners go in column first, then row. All four are plain integers, so a swapped pair would
  // compile without complaint.
  return xls_sheet_set_sel(sheet, static_cast<uint32_t>(column), static_cast<uint32_t>(row),
                           static_cast<uint32_t>(other_column), static_cast<uint32_t>(other_row));
}

// After a selection change the view fills the selection with the instance's selection colour, once
// the program has given one (a zeroed colour would paint the selection black).
BrmResult HandColour(cel_file* file, BrmResult rc) {
  if (rc == NO_ERROR && file->table != nullptr && file->selection_colour_set != 0) {
    // The table keeps a pointer into the file instance, not a copy, so the instance must outlive
    // the table's use of it.
    file->table->state.selection_colour = &file->selection_colour;
  }
  // The result passes through untouched, which lets callers wrap Select in a single return.
  return rc;
}

// Null pointers, a missing document, a chart on display and cells off the sheet are refused before
// the selection is touched, so a failed check leaves the old one in place.
cel_result SelectWidened(cel_file* file, const cel_cell_reference* start, const cel_cell_reference* end) {
  cel_call_scope call(file, true);
  if (file == nullptr || start == nullptr || end == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  if (ShowsChart(file) || !ValidReference(*start) || !ValidReference(*end)) return generalErrInvalidParameter;
  xls_sheet_t* sheet = xls_get_active_sheet(file->workbook);
  if (sheet == nullptr) return generalErrInvalidParameter;
  // The rectangle is filled row first, the opposite of the order Select takes.
  const cell_rect_t widened = cel_widen_to_merged(sheet, cell_rect_t{start->row, start->column, end->row, end->column});
  // The active cell is the first corner after widening, which need not be the cell the caller
  // named as start.
  return HandColour(file, Select(sheet, widened.first_column, widened.first_row, widened.last_column, widened.last_row));
}

// Whole rows (by_rows) or whole columns between first and last.
cel_result SelectWhole(cel_file* file, int32_t first, int32_t last, bool by_rows) {
  cel_call_scope call(file, true);
  if (file == nullptr || file->workbook == nullptr) return generalErrNULLPointer;
  // Only the axis being selected is checked; the other one is filled in below from 0 to the
  // sheet's last index.
  const bool valid = by_rows ? cel_valid_row(first) && cel_valid_row(last)
                             : cel_valid_column(first) && cel_valid_column(last);
  if (ShowsChart(file) || !valid) return generalErrInvalidParameter;
  xls_sheet_t* sheet = xls_get_active_sheet(file->workbook);
  if (sheet == nullptr) return generalErrInvalidParameter;
  // Rows 3 to 5 are stored as column 0, row 3 to the last column, row 5, which makes column 0 of
  // row 3 the active cell. The ends are not sorted: 5 to 3 would make row 5 active.
  if (by_rows) return HandColour(file, Select(sheet, 0, first, kCelLastColumn, last));
  return HandColour(file, Select(sheet, first, 0, last, kCelLastRow));
}

using ActiveCellText = BrmResult (*)(cel_file* file, xls_sheet_t* sheet, uint32_t column, uint32_t row,
                                     std::u16string* text);

// Builds the text for editing a cell, as opposed to the text the sheet displays. It fits the
// ActiveCellText signature, so CopyActiveCell can call it or cel_cell_display_text alike.
BrmResult FormulaBarText(cel_file* file, xls_sheet_t* sheet, uint32_t column, uint32_t row, std::u16string* text) {
  cel_read_cell_scope read;
  BrmResult rc = read.read(sheet, column, row, kReadCell | kReadNumberFormat | kReadXf, file->locale);
  // A cell that does not exist is no error: the text stays empty and the caller gets an empty
  // string.
  if (rc != NO_ERROR || !read.exists() || read.info.cell == nullptr) return rc;
  xls_formula_bar_params bar{};
  bar.sheet = sheet;
  bar.column = column;
  bar.row = row;
  // Points into what read holds, so read must stay in scope until the string has been made.
  bar.value = &read.info.cell->value;
  bar.format = read.info.format;
  bar.locale = file->locale;
  // Both facts change the text: the date system decides which day a serial number names, and the
  // quote prefix is a property of the cell's format record, not part of its value.
  bar.flags = static_cast<uint8_t>((xls_1904_dates(file->workbook) ? XLS_FORMULA_BAR_1904 : 0) |
                                   ((read.info.type_protection & kXfQuotePrefix) != 0 ? XLS_FORMULA_BAR_QUOTE_PREFIX : 0));
  rc = xls_create_formula_bar_str(&bar, false);
  if (rc != NO_ERROR || bar.result == nullptr) return rc;
  // Ownership is taken before the assignment below, so the buffer is freed even if that allocation
  // throws.
  const std::unique_ptr<uint16_t, decltype(&std::free)> owned(bar.result, &std::free);
  text->assign(reinterpret_cast<const char16_t*>(bar.result), ucs2_len(bar.result));
  return NO_ERROR;
}

cel_result CopyActiveCell(cel_file* file, uint16_t* buffer, uint16_t* capacity, ActiveCellText make) {
  cel_call_scope call(file, true);
  if (file == nullptr || file->workbook == nullptr || capacity == nullptr) return generalErrNULLPointer;
  xls_sheet_t* sheet = xls_get_active_sheet(file->workbook);
  if (sheet == nullptr) return generalErrInvalidParameter;
  uint32_t column = 0, row = 0;
  xls_sheet_get_sel(sheet, &column, &row, nullptr, nullptr);
  std::u16string text;
  // The text is made in full before the caller's buffer is touched, so a failure here leaves
  // buffer and capacity as they were.
  const BrmResult rc = make(file, sheet, column, row, &text);
  if (rc != NO_ERROR) return rc;
  cel_copy_text_count(reinterpret_cast<const uint16_t*>(text.c_str()), static_cast<uint32_t>(text.size()), buffer,
                      capacity);
  return NO_ERROR;
}

}  // namespace

extern "C" {

cel_result cel_get_selection(cel_file* file, cel_cell_reference* start, cel_cell_reference* end) {
  cel_call_scope call(file, true);
  if (file == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  xls_sheet_t* sheet = xls_get_active_sheet(file->workbook);
  if (sheet == nullptr) return generalErrInvalidParameter;
  uint32_t column = 0, row = 0, other_column = 0, other_row = 0;
  // The first pair is the active cell, the second the opposite corner, matching the order in which
  // Select stores them.
  xls_sheet_get_sel(sheet, &column, &row, &other_column, &other_row);
  // Either output may be null when the caller wants only one corner.
  if (start != nullptr) *start = cel_cell_reference{static_cast<int32_t>(column), static_cast<int32_t>(row)};
  if (end != nullptr) *end = cel_cell_reference{static_cast<int32_t>(other_column), static_cast<int32_t>(other_row)};
  return NO_ERROR;
}

cel_result cel_select_area(cel_file* file, const cel_cell_reference* start, const cel_cell_reference* end) {
  return SelectWidened(file, start, end);
}

// One cell is an area whose two corners coincide, so it gets the same widening to merged cells.
cel_result cel_select_cell(cel_file* file, const cel_cell_reference* cell) { return SelectWidened(file, cell, cell); }

cel_result cel_select_row(cel_file* file, int32_t first_row, int32_t last_row) {
  return SelectWhole(file, first_row, last_row, true);
}

cel_result cel_select_column(cel_file* file, int32_t first_column, int32_t last_column) {
  return SelectWhole(file, first_column, last_column, false);
}

cel_result cel_get_cell_contents(cel_file* file, uint16_t* buffer, uint16_t* capacity) {
  return CopyActiveCell(file, buffer, capacity, FormulaBarText);
}

// Gives the displayed text, where cel_get_cell_contents gives the one for the formula bar; a
// formatted number can therefore differ between the two.
cel_result cel_get_cell_value(cel_file* file, uint16_t* buffer, uint16_t* capacity) {
  return CopyActiveCell(file, buffer, capacity, cel_cell_display_text);
}

cel_result cel_set_cell_contents(cel_file* file, const uint16_t* text, int32_t length, int32_t* error) {
  cel_call_scope call(file, true);
  if (file == nullptr || file->workbook == nullptr) return generalErrNULLPointer;
  if (cel_edits_locked(file)) return kCelLockedContent;
  // A negative length is refused before anything is copied.
  if (length < 0) return generalErrInvalidParameter;
  if (text == nullptr && length > 0) return generalErrNULLPointer;
  std::u16string copy;
  try {
    // A null text with length 0 is valid and leaves the copy empty, so the edit is made with an
    // empty string.
    if (length > 0) copy.assign(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    return generalErrMemoryError;
  }
  xls_sheet_t* sheet = xls_get_active_sheet(file->workbook);
  if (sheet == nullptr) return generalErrInvalidParameter;
  uint32_t column = 0, row = 0;
  xls_sheet_get_sel(sheet, &column, &row, nullptr, nullptr);
  // A locked cell is refused only while its sheet is protected; the lock alone does not stop an
  // edit.
  if (xls_is_sheet_protected(sheet) && xls_cell_locked(sheet, column, row)) return kCelLockedCell;
  // Zeroed first, so the caller reads 0, 0 when the command reports no parse error.
  xls_cmd_parse_error parse_error{};
  const BrmResult rc = xls_do_edit_cell(file->cmd, reinterpret_cast<const uint16_t*>(copy.c_str()),
                                        static_cast<uint32_t>(copy.size()), &parse_error);
  // Filled in whether the command succeeded or not, but left untouched by the earlier returns. The
  // array needs room for two values.
  if (error != nullptr) {
    error[0] = parse_error.first;
    error[1] = parse_error.second;
  }
  return rc;
}

cel_result cel_clear_cells(cel_file* file) {
  cel_call_scope call(file, true);
  if (file == nullptr || file->workbook == nullptr) return generalErrNULLPointer;
  if (cel_edits_locked(file)) return kCelLockedContent;
  cell_rect_t rect{};
  // The rectangle serves only the lock check below; the command is not given it.
  const BrmResult rc = cel_selection_rect(file, &rect);
  if (rc != NO_ERROR) return rc;
  // A locked cell found in the range refuses the whole clear, so the selection is never cleared in
  // part around it.
  if (cel_range_has_locked_cell(xls_get_active_sheet(file->workbook), rect)) return kCelLockedCell;
  return xls_do_clear_cells(file->cmd);
}

}  // extern "C"
