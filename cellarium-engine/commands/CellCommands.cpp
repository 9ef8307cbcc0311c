// Typing into a cell (edit_cell) and clearing a range (clear_cells): building, applying and taking
// back.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "cellarium-engine/cells/ArrayResults.h"
#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/commands/CellCapture.h"
#include "cellarium-engine/commands/CellText.h"
#include "cellarium-engine/commands/SheetCommands.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

constexpr BrmResult kEditUnknownParseError = 0x073717FF;

// The result code of a recognition error number.
BrmResult ParseErrorResult(int32_t error) {
  if (error < 1 || error > int32_t(XLS_PARSE_GENERAL_ERROR)) return kEditUnknownParseError;
  return xls_parser_error_result(uint32_t(error));
}

// The value a typed text gives through the cell's number format, or the recognised one.
BrmResult EditedValue(xls_sheet_t* sheet, const xls_read_cell_info& cell, const uint16_t* text,
                      xls_autoformat_result* typed, const xls_locale* locale, xls_write_cell_info* write) {
  const bool quoted = (typed->flags & XLS_AUTOFORMAT_QUOTE_PREFIX) != 0;
  write->flags = kWriteValue;
  if (quoted) write->flags |= kWriteEnteredAsText;
  const bool through_format =
      typed->value.kind != XLS_KIND_FORMULA && !quoted && xls_cmd_reads_through_format(cell.format, locale);
  if (through_format) return xls_formatted_string_to_value(sheet, locale, text, cell.format, &write->value);
  write->value = typed->value;
  typed->value = xls_value_t{};
  if (typed->format) {
    write->flags |= kWriteNumberFormat;
    write->format = typed->format;
  }
  return NO_ERROR;
}

BrmResult RefitIfWrapped(xls_cmd* cmd, xls_sheet_t* sheet, uint32_t column, uint32_t row) {
  if (!xls_cmd_cell_wraps(sheet, column, row)) return NO_ERROR;
  return xls_cmd_fit_rows(cmd, sheet, 0, column, row, column, row);
}

// How the write of an undone edit gives the cell its old number format back: the first XF that
// differs from the cell's in the number format and the quote-prefix mark alone (the XF the cell had
// before, as a rule; whether the number format counts as used aside), else the format by index.
BrmResult NumberFormatBack(xls_sheet_t* sheet, uint32_t column, uint32_t row, uint16_t format, bool quoted,
                           xls_write_cell_info* write) {
  xls_file* wb = xls_wb_from_sheet(sheet);
  xls_read_cell_info cell{};
  BrmResult rc = xls_read_cell(sheet, column, row, &cell, nullptr);
  biff_xf current{};
  if (rc == NO_ERROR) rc = xls_get_xf_record(wb, cell.xf, &current);
  if (rc != NO_ERROR) return rc;
  biff_xf wanted = current;
  wanted.format = format;
  wanted.type_protection = uint16_t(quoted ? wanted.type_protection | kXfQuotePrefix : wanted.type_protection & ~kXfQuotePrefix);
  for (uint32_t index = 0;; ++index) {
    biff_xf candidate{};
    if (xls_get_xf_record(wb, index, &candidate) != NO_ERROR) break;
    candidate.used = uint8_t((candidate.used & ~kXfUsedNumber) | (wanted.used & kXfUsedNumber));
    if (xls_xf_equal(candidate, wanted)) {
      write->flags |= kWriteXf;
      write->xf = uint16_t(index);
      return NO_ERROR;
    }
  }
  write->flags |= kWriteNumberFormat;
  write->format_index = format;
  return NO_ERROR;
}

}  // namespace

BrmResult xls_cmd_apply_edit_cell(xls_cmd* cmd, const log_cmd& c, xls_cmd_parse_error* parse_error) {
  const auto& edit = c.edit_cell;
  xls_sheet_t* sheet = xls_cmd_find_sheet(cmd, edit.sheet);
  if (!sheet) return generalErrUnknownError;
  const uint32_t column = uint32_t(edit.column), row = uint32_t(edit.row);
  BrmResult rc = xls_cmd_show(cmd, sheet, xls_orange{uint16_t(row), uint16_t(column), uint16_t(row), uint16_t(column)});
  if (rc != NO_ERROR) return rc;
  xls_read_cell_info cell{};
  cell.flags = kReadNumberFormat | kReadXf;
  if ((rc = xls_read_cell(sheet, column, row, &cell, cmd->locale)) != NO_ERROR) return rc;
  static const uint16_t kEmpty[] = {0};
  const uint16_t* text = edit.to ? edit.to : kEmpty;
  xls_autoformat_result typed{};
  rc = xls_autoformat_edit_string(sheet, int32_t(column), int32_t(row), cell.format, text,
                                  int32_t(ucs2_len(text)), cmd->locale, &typed, nullptr);
  if (rc == NO_ERROR && typed.error.code != 0) {
    if (parse_error) *parse_error = xls_cmd_parse_error{int32_t(typed.error.code), typed.error.start, typed.error.end};
  } else if (rc == NO_ERROR) {
    xls_write_cell_info write{};
    rc = EditedValue(sheet, cell, text, &typed, cmd->locale, &write);
    if (rc == NO_ERROR) rc = xls_write_cell(sheet, column, row, &write, cmd->locale);
    xls_free_value(&write.value);
    if (rc == NO_ERROR || rc == kCellEditWarning) {
      const BrmResult fit = RefitIfWrapped(cmd, sheet, column, row);
      xls_cmd_clear_marks(cmd);
      if (fit != NO_ERROR) rc = fit;
    }
  }
  xls_free_value(&typed.value);
  std::free(typed.format);
  return rc;
}

BrmResult xls_cmd_undo_edit_cell(xls_cmd* cmd, const log_cmd& c) {
  const auto& edit = c.edit_cell;
  xls_sheet_t* sheet = xls_cmd_find_sheet(cmd, edit.sheet);
  if (!sheet) return generalErrUnknownError;
  const uint32_t column = uint32_t(edit.column), row = uint32_t(edit.row);
  BrmResult rc = xls_cmd_show(cmd, sheet, xls_orange{uint16_t(row), uint16_t(column), uint16_t(row), uint16_t(column)});
  if (rc != NO_ERROR) return rc;
  // A cell the edit created goes again, with the format its row or column gives.
  if (!edit.from) return xls_clear_cell(sheet, column, row, cmd->locale, true, true);
  xls_write_cell_info write{};
  bool quoted = false;
  rc = xls_cmd_parse_at(sheet, column, row, nullptr, edit.from, cmd->locale, &write.value, &quoted);
  if (rc == NO_ERROR) rc = NumberFormatBack(sheet, column, row, uint16_t(edit.format), quoted, &write);
  if (rc != NO_ERROR) {
    xls_free_value(&write.value);
    return rc;
  }
  write.flags |= kWriteValue;
  if (quoted) write.flags |= kWriteEnteredAsText;
  rc = xls_write_cell(sheet, column, row, &write, cmd->locale);
  xls_free_value(&write.value);
  if (rc != NO_ERROR && rc != kCellEditWarning) return rc;
  return RefitIfWrapped(cmd, sheet, column, row);
}

BrmResult xls_do_edit_cell(xls_cmd* cmd, const uint16_t* text, uint32_t length, xls_cmd_parse_error* parse_error) {
  if (!cmd || (!text && length > 0)) return generalErrNULLPointer;
  if (parse_error) *parse_error = xls_cmd_parse_error{};
  log_cmd command;
  xls_orange selection{};
  xls_sheet_t* sheet = xls_cmd_begin(cmd, lc_edit_cell, &command, &selection);
  if (!sheet) return generalErrUnknownError;
  auto& edit = command.edit_cell;
  edit.sheet = const_cast<uint16_t*>(xls_sheet_name(sheet));
  edit.column = selection.first_column;
  edit.row = selection.first_row;
  bool exists = false;
  uint16_t xf = 0;
  BrmResult rc = xls_cmd_cell_text(sheet, selection.first_column, selection.first_row, false, cmd->locale,
                                   &edit.from, &exists, &xf);
  // The index the cell's XF holds, which the read of a cell's format would turn into 0 when the
  // workbook has no string for it.
  biff_xf old_xf{};
  if (rc == NO_ERROR && exists) rc = xls_get_xf_record(xls_wb_from_sheet(sheet), xf, &old_xf);
  if (rc == NO_ERROR && exists && !edit.from) edit.from = static_cast<uint16_t*>(std::calloc(1, sizeof(uint16_t)));
  if (rc == NO_ERROR && exists && !edit.from) rc = generalErrMemoryError;
  edit.format = exists ? old_xf.format : 0;
  static const uint16_t kEmpty[] = {0};
  edit.to = ucs2_dupl(text ? text : kEmpty, length);
  if (rc == NO_ERROR && !edit.to) rc = generalErrMemoryError;
  edit.to_length = length;
  xls_cmd_parse_error error{};
  if (rc == NO_ERROR) rc = xls_cmd_execute(cmd, &command, &error, nullptr);
  const BrmResult applied = rc;
  if ((rc == NO_ERROR || rc == kCellEditWarning) && error.error == 0) {
    rc = xls_cmd_append(cmd, &command);
    if (rc == NO_ERROR) rc = applied;
  } else if (rc == NO_ERROR) {
    rc = ParseErrorResult(error.error);
  }
  if (parse_error) *parse_error = error;
  std::free(edit.from);
  std::free(edit.to);
  return rc;
}

namespace {

// Calls visit for each recorded cell of the clear, with its position; shows the cleared range first
// when asked.
template <typename Visit>
BrmResult ForEachCleared(xls_cmd* cmd, const log_cmd& c, Visit visit, bool show = true) {
  const auto& clear = c.clear_cells;
  xls_sheet_t* sheet = xls_cmd_find_sheet(cmd, clear.sheet);
  if (!sheet) return generalErrUnknownError;
  BrmResult rc = show ? xls_cmd_show(cmd, sheet, clear.range) : NO_ERROR;
  const xls_orange range = xls_cmd_normalised(clear.range);
  const uint32_t width = uint32_t(range.last_column) - range.first_column + 1;
  for (uint32_t k = 0; rc == NO_ERROR && k < clear.cells.count; ++k) {
    const uint32_t index = uint32_t(clear.cells.cells[k].index);
    rc = visit(sheet, range.first_column + index % width, range.first_row + index / width, clear.cells.cells[k]);
  }
  return rc;
}

}  // namespace

namespace {

cell_rect_t RectOf(const xls_orange& range) {
  return cell_rect_t{range.first_row, range.first_column, range.last_row, range.last_column};
}

// Whether a captured text is an array formula's: "{=" and "}" around the formula.
bool IsArrayText(const uint16_t* text) {
  if (!text || text[0] != '{' || text[1] != '=') return false;
  const uint32_t length = ucs2_len(text);
  return text[length - 1] == '}';
}

// The capture entries holding an array's "{=...}" text, found by their place in the cleared range.
class ArrayTexts {
 public:
  ArrayTexts(const log_fbar_xf_cells& cells, const xls_orange& range) : cells_(cells), range_(range) {
    for (uint32_t k = 0; k < cells.count; ++k) {
      if (IsArrayText(cells.cells[k].fbar)) at_.emplace_back(uint32_t(cells.cells[k].index), k);
    }
    std::sort(at_.begin(), at_.end());
  }
  // The entry of the position, -1 for none.
  int64_t EntryAt(uint32_t column, uint32_t row) const {
    const uint64_t width = uint64_t(range_.last_column) - range_.first_column + 1;
    const uint64_t index = uint64_t(row - range_.first_row) * width + (column - range_.first_column);
    const auto found = std::lower_bound(at_.begin(), at_.end(), index,
                                        [](const std::pair<uint32_t, uint32_t>& a, uint64_t b) { return a.first < b; });
    return found != at_.end() && found->first == index ? int64_t{found->second} : -1;
  }
  const uint16_t* Text(int64_t entry) const { return cells_.cells[entry].fbar; }

 private:
  const log_fbar_xf_cells& cells_;
  xls_orange range_;
  std::vector<std::pair<uint32_t, uint32_t>> at_;  // index in the range, capture entry
};

// Whether every position of the array's range was captured as the same array text, in entries no
// other array took: then the array, whose formula the text names, is put back whole.
bool CapturedWhole(const ArrayTexts& texts, const cell_rect_t& rect, const std::vector<bool>& restored) {
  const int64_t first = texts.EntryAt(uint32_t(rect.first_column), uint32_t(rect.first_row));
  if (first < 0) return false;
  return xls_each_position(rect, [&](uint32_t column, uint32_t row, size_t) {
           const int64_t entry = texts.EntryAt(column, row);
           const bool same = entry >= 0 && !restored[size_t(entry)] && ucs2_cmp(texts.Text(entry), texts.Text(first)) == 0;
           return same ? NO_ERROR : kCellErrArrayFormula;
         }) == NO_ERROR;
}

// The array formulas the clear took put back, each over the range the workbook kept for it, its cells
// captured as its "{=...}" text; *restored marks the capture entries they took. The workbook names
// exactly the arrays this clear took, which tells them from a text cell that merely reads "{=...}",
// or from an array beside them with the same text (the capture cannot, in journals old and new): such
// a text is left to the cell-by-cell undo. Each array and each captured cell is looked at a bounded
// number of times, so a large clear is undone in time near its size.
BrmResult RestoreArrays(xls_cmd* cmd, const log_cmd& c, std::vector<bool>* restored) {
  const auto& clear = c.clear_cells;
  restored->assign(clear.cells.count, false);
  xls_sheet_t* sheet = xls_cmd_find_sheet(cmd, clear.sheet);
  if (!sheet) return generalErrUnknownError;
  const xls_orange range = xls_cmd_normalised(clear.range);
  const cell_rect_t whole = RectOf(range);
  std::vector<xls_sheet_array_t> arrays;
  BrmResult rc = xls_arrays_last_cleared(sheet, &arrays);
  const ArrayTexts texts(clear.cells, range);
  for (size_t k = 0; rc == NO_ERROR && k < arrays.size(); ++k) {
    const cell_rect_t& rect = arrays[k].range;
    if (!xls_rect_within(rect, whole) || !CapturedWhole(texts, rect, *restored)) continue;
    const uint16_t* text = texts.Text(texts.EntryAt(uint32_t(rect.first_column), uint32_t(rect.first_row)));
    std::vector<uint16_t> formula(text + 1, text + ucs2_len(text) - 1);
    formula.push_back(0);
    xls_value_t value{};
    const uint32_t column = uint32_t(rect.first_column), row = uint32_t(rect.first_row);
    if (xls_cmd_parse_at(sheet, column, row, nullptr, formula.data(), cmd->locale, &value, nullptr) != NO_ERROR) continue;
    const bool same = value.kind == XLS_KIND_FORMULA && xls_array_was_cleared(sheet, arrays[k], &value.formula.expr);
    xls_free_value(&value);
    if (!same) continue;
    rc = xls_restore_array(sheet, arrays[k], cmd->locale);
    xls_each_position(rect, [&](uint32_t at_column, uint32_t at_row, size_t) {
      (*restored)[size_t(texts.EntryAt(at_column, at_row))] = true;
      return NO_ERROR;
    });
  }
  if (rc == NO_ERROR) xls_array_clear_undone(sheet);
  return rc;
}

}  // namespace

BrmResult xls_cmd_apply_clear_cells(xls_cmd* cmd, const log_cmd& c) {
  xls_sheet_t* target = xls_cmd_find_sheet(cmd, c.clear_cells.sheet);
  if (!target) return generalErrUnknownError;
  // A locked cell refuses the clear before anything changes, arrays included: found only on the way
  // through the cells, it left the cells before it and the arrays cleared, with nothing recorded.
  const auto locked = [](xls_sheet_t* sheet, uint32_t column, uint32_t row, const log_fbar_xf_cell&) {
    return xls_cell_locked(sheet, column, row) ? kCellErrLocked : NO_ERROR;
  };
  BrmResult rc = ForEachCleared(cmd, c, locked, false);
  if (rc != NO_ERROR) return rc;
  // Arrays go first and whole (their cells cannot be cleared one by one); an array cut by the range
  // refuses the clear before anything changes.
  rc = xls_clear_range_arrays(target, RectOf(xls_cmd_normalised(c.clear_cells.range)), cmd->locale);
  if (rc != NO_ERROR) return rc;
  xls_sheet_t* cleared = nullptr;
  std::vector<uint32_t> wrapped;  // cells as column and row pairs
  rc = ForEachCleared(cmd, c, [&](xls_sheet_t* sheet, uint32_t column, uint32_t row, const log_fbar_xf_cell&) {
    cleared = sheet;
    if (xls_cmd_cell_wraps(sheet, column, row)) wrapped.insert(wrapped.end(), {column, row});
    return xls_clear_cell(sheet, column, row, cmd->locale, false, true);
  });
  if (rc == NO_ERROR) xls_cmd_clear_marks(cmd);
  for (size_t k = 0; rc == NO_ERROR && k < wrapped.size(); k += 2) {
    rc = xls_cmd_fit_rows(cmd, cleared, 0, wrapped[k], wrapped[k + 1], wrapped[k], wrapped[k + 1]);
  }
  // A clear that fails is not recorded, so no undo will take it back: it no longer counts, and the
  // undo of the clear before it finds that clear's arrays.
  if (rc != NO_ERROR) xls_array_clear_undone(target);
  return rc;
}

BrmResult xls_cmd_undo_clear_cells(xls_cmd* cmd, const log_cmd& c) {
  std::vector<bool> restored;
  BrmResult rc = RestoreArrays(cmd, c, &restored);
  if (rc != NO_ERROR) return rc;
  uint32_t entry = 0;
  return ForEachCleared(cmd, c, [&](xls_sheet_t* sheet, uint32_t column, uint32_t row, const log_fbar_xf_cell& cell) {
    if (restored[entry++]) return RefitIfWrapped(cmd, sheet, column, row);
    BrmResult written = xls_cmd_write_text(sheet, column, row, nullptr, cell.fbar, false, 0, cmd->locale);
    return written != NO_ERROR ? written : RefitIfWrapped(cmd, sheet, column, row);
  });
}

BrmResult xls_do_clear_cells(xls_cmd* cmd) {
  if (!cmd) return generalErrNULLPointer;
  log_cmd command;
  xls_orange selection{};
  xls_sheet_t* sheet = xls_cmd_begin(cmd, lc_clear_cells, &command, &selection);
  if (!sheet) return generalErrUnknownError;
  command.clear_cells.sheet = const_cast<uint16_t*>(xls_sheet_name(sheet));
  command.clear_cells.range = xls_cmd_normalised(selection);
  BrmResult rc = xls_cmd_capture_values(sheet, command.clear_cells.range, cmd->locale, &command.clear_cells.cells);
  if (rc == NO_ERROR) rc = xls_cmd_record(cmd, &command, nullptr);
  xls_cmd_free_cells(&command.clear_cells.cells);
  return rc;
}
