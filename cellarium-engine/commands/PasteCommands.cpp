// Paste: the cells of the clipboard source are read when the paste happens and carried in the paste
// command as formula-bar text with an XF each, then typed again at the destination. A copy repeats
// over a selection that is a whole multiple of it; a cut is pasted once and empties its source.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/commands/CellCapture.h"
#include "cellarium-engine/commands/CellText.h"
#include "cellarium-engine/commands/PasteRange.h"
#include "cellarium-engine/commands/SheetCommands.h"
#include "cellarium-engine/model/XlsDispatch.h"

namespace {

constexpr BrmResult kNothingToPaste = 0x07371712;
constexpr BrmResult kPasteParseError = 0x07371751;

struct Extent {
  uint32_t height, width;
};

Extent ExtentOf(const xls_orange& r) {
  return Extent{uint32_t(r.last_row) - r.first_row + 1, uint32_t(r.last_column) - r.first_column + 1};
}

uint16_t LineFormat(xls_sheet_t* sheet, bool columns, uint32_t index) {
  uint16_t xf = kXfDefaultCell;
  if (columns) {
    xls_get_col_xf(sheet, index, &xf);
  } else {
    xls_get_row_xf(sheet, index, &xf);
  }
  return xf;
}

BrmResult SetLineFormat(xls_sheet_t* sheet, bool columns, uint32_t index, int32_t xf) {
  if (xf == kXfDefaultCell) return columns ? xls_clear_column_format(sheet, index) : xls_clear_row_format(sheet, index);
  return columns ? xls_set_col_xf(sheet, index, uint16_t(xf)) : xls_set_row_xf(sheet, index, uint16_t(xf));
}

// The formats of the columns (or rows) first to last, cycling through the list.
BrmResult SetLineFormats(xls_sheet_t* sheet, bool columns, uint32_t first, uint32_t last, const log_int_list& xfs) {
  for (uint32_t k = first; xfs.count > 0 && k <= last; ++k) {
    BrmResult rc = SetLineFormat(sheet, columns, k, xfs.items[(k - first) % xfs.count]);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

// Takes the formats of the columns (or rows) first to last away: the source of a cut.
BrmResult ClearLineFormats(xls_sheet_t* sheet, bool columns, uint32_t first, uint32_t last) {
  for (uint32_t k = first; k <= last; ++k) {
    BrmResult rc = SetLineFormat(sheet, columns, k, kXfDefaultCell);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

// Whether a paste_copy pastes the pending copy rather than cells from outside the workbook, whose
// block is counted from A1 of the sheet they land on. Which it is shows only in the marks: the copy
// of the same block is pending while its paste is applied, live, replayed or redone.
bool PastesTheCopy(const xls_cmd* cmd, const xls_sheet_t* source, const xls_orange& from) {
  return cmd->copy_pending && cmd->clip_sheet == source && xls_range_same(cmd->clip_range, from);
}

// Writes one captured cell at its destination. A cell of the workbook keeps its own format, as it
// shows at its source; a field from outside is typed (see below).
BrmResult WriteEntry(xls_cmd* cmd, const log_paste_operands& p, bool is_cut, bool typed, xls_sheet_t* source,
                     xls_sheet_t* target, const log_fbar_xf_cell& entry, uint32_t from_column, uint32_t from_row,
                     uint32_t column, uint32_t row, const xls_orange& paste) {
  xls_xf_info info{};
  BrmResult rc = xls_get_xf_info(cmd->workbook, uint32_t(entry.xf), &info, cmd->locale);
  if (rc != NO_ERROR) return rc;
  xls_write_cell_info write{};
  bool quoted = false;
  uint16_t* suggested = nullptr;
  rc = xls_cmd_parse_at(target, column, row, info.format, entry.fbar, cmd->locale, &write.value, &quoted, &suggested);
  if (rc == generalErrUnknownError) return kPasteParseError;
  if (rc != NO_ERROR) return rc;
  write.flags = kWriteValue | kWriteXf;
  write.xf = uint16_t(entry.xf);
  if (quoted) write.flags |= kWriteEnteredAsText;
  // A field from outside takes the format typing it would give where typing takes the recognition's:
  // a formula always, so that =TODAY() gets the date format its result suggests; another text under
  // General or the 12-hour clock, so that "12%" and "3/4/2026" do not show as 0.12 or as a serial.
  const bool formula = write.value.kind == XLS_KIND_FORMULA;
  if (typed && suggested && (formula || !xls_cmd_reads_through_format(info.format, cmd->locale))) {
    write.flags |= kWriteNumberFormat;
    write.format = suggested;
  }
  if (!is_cut) {
    write.flags |= kWriteMoveReferences;
    write.column_delta = int32_t(column) - int32_t(from_column);
    write.row_delta = int32_t(row) - int32_t(from_row);
  } else {
    // References that did not move keep reading the source sheet; those that moved read the moved
    // cells where they now are.
    if (source != target) xls_overwrite_relative_sheet_refs(&write.value, source);
    xls_move_src_references(&write.value, column, row, source, p.from_range,
                            int32_t(paste.first_column) - p.from_range.first_column,
                            int32_t(paste.first_row) - p.from_range.first_row, source != target);
  }
  rc = xls_write_cell(target, column, row, &write, cmd->locale);
  xls_free_value(&write.value);
  std::free(suggested);
  return rc;
}

BrmResult ClearSource(xls_cmd* cmd, xls_sheet_t* source, const log_paste_operands& p) {
  const Extent from = ExtentOf(p.from_range);
  for (uint32_t k = 0; k < p.from_cells.count; ++k) {
    const uint32_t index = uint32_t(p.from_cells.cells[k].index);
    BrmResult rc = xls_clear_cell(source, p.from_range.first_column + index % from.width,
                                  p.from_range.first_row + index / from.width, cmd->locale, true, true);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

BrmResult RefitDestination(xls_cmd* cmd, xls_sheet_t* target, const log_paste_operands& p) {
  uint32_t first = 0, last = 0;
  xls_fbar_xf_row_span(&p.from_cells, ExtentOf(p.from_range).width, &first, &last);
  const xls_orange to = xls_cmd_normalised(p.to_range);
  const uint32_t last_row = std::min<uint32_t>(kLogLastRow, to.first_row + last);
  return xls_cmd_fit_rows(cmd, target, 0, to.first_column, to.first_row, to.last_column, last_row);
}

}  // namespace

BrmResult xls_cmd_apply_paste(xls_cmd* cmd, const log_cmd& c) {
  const log_paste_operands& p = c.paste;
  const bool is_cut = c.kind == lc_paste_cut;
  xls_sheet_t* source = xls_cmd_find_sheet(cmd, p.from_sheet);
  xls_sheet_t* target = xls_cmd_find_sheet(cmd, p.to_sheet);
  if (!source || !target) return generalErrUnknownError;
  BrmResult rc = xls_cmd_show(cmd, target, p.to_range);
  xls_orange paste{};
  if (rc == NO_ERROR) rc = xls_calc_paste_range(is_cut, &p, &paste);
  if (rc != NO_ERROR) return rc;
  const bool columns = xls_cmd_entire_columns(p.from_range), rows = xls_cmd_entire_rows(p.from_range);
  // A cut's source loses its formats before the paste range gets them, so that where the two meet
  // the moved formats stay.
  if ((columns || rows) && is_cut) {
    rc = columns ? ClearLineFormats(source, true, p.from_range.first_column, p.from_range.last_column)
                 : ClearLineFormats(source, false, p.from_range.first_row, p.from_range.last_row);
  }
  if ((columns || rows) && rc == NO_ERROR) {
    rc = columns ? SetLineFormats(target, true, paste.first_column, paste.last_column, p.from_formats)
                 : SetLineFormats(target, false, paste.first_row, paste.last_row, p.from_formats);
  }
  if (rc == NO_ERROR && is_cut) rc = ClearSource(cmd, source, p);
  const bool typed = !is_cut && !PastesTheCopy(cmd, source, p.from_range);
  const Extent from = ExtentOf(p.from_range), to = ExtentOf(paste);
  const uint32_t down = to.height / from.height, across = to.width / from.width;
  uint32_t next = 0;
  for (uint32_t r = 0; rc == NO_ERROR && r < from.height; ++r) {
    for (uint32_t col = 0; rc == NO_ERROR && col < from.width; ++col) {
      const int32_t index = int32_t(r * from.width + col);
      while (next < p.from_cells.count && p.from_cells.cells[next].index < index) ++next;
      const bool has = next < p.from_cells.count && p.from_cells.cells[next].index == index;
      for (uint32_t i = 0; rc == NO_ERROR && i < down; ++i) {
        for (uint32_t j = 0; rc == NO_ERROR && j < across; ++j) {
          const uint32_t row = paste.first_row + i * from.height + r, column = paste.first_column + j * from.width + col;
          rc = has ? WriteEntry(cmd, p, is_cut, typed, source, target, p.from_cells.cells[next],
                                p.from_range.first_column + col, p.from_range.first_row + r, column, row, paste)
                   : xls_clear_cell(target, column, row, cmd->locale, true, true);
        }
      }
    }
  }
  if (rc == NO_ERROR) rc = RefitDestination(cmd, target, p);
  if (rc != NO_ERROR) return rc;
  if (is_cut) {
    cmd->cut_pending = 0;
    if ((rc = xls_cmd_move_foreign_formulas(cmd, p, paste)) != NO_ERROR) return rc;
    const Extent span = ExtentOf(p.from_range);
    return xls_cmd_fit_rows(cmd, source, 0, p.from_range.first_column, p.from_range.first_row, p.from_range.last_column,
                            p.from_range.first_row + span.height - 1);
  }
  // A paste over the marked cells uses the mark up; one from outside the workbook, whose source block
  // is only where its cells are counted from, does so only when it lands on the marked cells. A cut
  // overwritten so would otherwise later move the pasted cells in its place.
  const bool marked = cmd->copy_pending || cmd->cut_pending;
  if (marked && cmd->clip_sheet == target && xls_range_overlap(paste, cmd->clip_range)) {
    cmd->copy_pending = 0;
    cmd->cut_pending = 0;
  }
  return NO_ERROR;
}

BrmResult xls_cmd_undo_paste(xls_cmd* cmd, const log_cmd& c, bool from_mark) {
  const log_paste_operands& p = c.paste;
  const bool is_cut = c.kind == lc_paste_cut;
  xls_sheet_t* source = xls_cmd_find_sheet(cmd, p.from_sheet);
  xls_sheet_t* target = xls_cmd_find_sheet(cmd, p.to_sheet);
  if (!source || !target) return generalErrUnknownError;
  xls_orange paste{};
  BrmResult rc = xls_calc_paste_range(is_cut, &p, &paste);
  if (rc != NO_ERROR) return rc;
  const bool columns = xls_cmd_entire_columns(p.from_range), rows = xls_cmd_entire_rows(p.from_range);
  if (columns || rows) {
    if (is_cut) {
      rc = columns ? SetLineFormats(source, true, p.from_range.first_column, p.from_range.last_column, p.from_formats)
                   : SetLineFormats(source, false, p.from_range.first_row, p.from_range.last_row, p.from_formats);
    }
    if (rc == NO_ERROR) {
      rc = columns ? SetLineFormats(target, true, paste.first_column, paste.last_column, p.to_formats)
                   : SetLineFormats(target, false, paste.first_row, paste.last_row, p.to_formats);
    }
  }
  if (rc == NO_ERROR) rc = xls_fbar_xf_to_sheet(cmd->workbook, &p.to_cells, p.to_sheet, paste, cmd->locale);
  if (rc == NO_ERROR && is_cut) rc = xls_fbar_xf_to_sheet(cmd->workbook, &p.from_cells, p.from_sheet, p.from_range, cmd->locale);
  if (rc == NO_ERROR && is_cut) rc = xls_cmd_restore_foreign_formulas(cmd, p);
  if (rc != NO_ERROR) return rc;
  if (from_mark) {
    cmd->cut_pending = is_cut ? 1 : 0;
    cmd->copy_pending = is_cut ? 0 : 1;
    cmd->clip_sheet = source;
    cmd->clip_range = p.from_range;
  }
  rc = from_mark ? xls_cmd_show(cmd, source, p.from_range) : xls_cmd_show(cmd, target, p.to_range);
  return rc != NO_ERROR ? rc : RefitDestination(cmd, target, p);
}

namespace {

// The paste range of the operands on the target sheet; a paste onto a locked cell, a merged range or
// a cell of an array formula that a write could not change alone is refused. Found only while
// writing, a cut would have emptied its source already, and the take-back, refused at the array
// cell too, would never put the source back.
BrmResult CheckedPasteRange(bool is_cut, xls_sheet_t* target, const log_paste_operands& p, xls_orange* paste) {
  BrmResult rc = xls_calc_paste_range(is_cut, &p, paste);
  if (rc != NO_ERROR) return rc;
  const cell_rect_t rect{paste->first_row, paste->first_column, paste->last_row, paste->last_column};
  if (xls_range_has_protected_cell(target, &rect)) return kCellErrLocked;
  if (xls_range_meets_merged(target, *paste)) return sdmErrEditMergedCellNotAllowed;
  return xls_check_range_arrays(target, rect);
}

// A cut whose cells hold part or all of an array formula is refused: the cells are moved one by one,
// which no array cell can be, so the source would be emptied where it could and the take-back,
// refused at the array cells too, would not put it back. The array would also land as its text.
BrmResult CheckedCutSource(xls_sheet_t* source, const xls_orange& from) {
  return xls_check_range_arrays(source, cell_rect_t{from.first_row, from.first_column, from.last_row, from.last_column});
}

// Applies and records a paste. A paste that fails part-way (a pasted formula circular at its cell)
// or that the journal does not take is taken back from its own captures: the cells written before
// the failure would otherwise stay, in no journal.
BrmResult RecordOrTakeBack(xls_cmd* cmd, const log_cmd& command) {
  const BrmResult rc = xls_cmd_record(cmd, &command, nullptr);
  if (rc != NO_ERROR) xls_cmd_undo_paste(cmd, command, false);
  return rc;
}

// A capture whose indexes rise and stay inside the block of the range, as the journal reads them.
bool CaptureFitsRange(const log_fbar_xf_cells& cells, const xls_orange& range) {
  const Extent extent = ExtentOf(range);
  int64_t previous = -1;
  for (uint32_t k = 0; k < cells.count; ++k) {
    const int64_t index = cells.cells[k].index;
    if (index <= previous || index >= int64_t{extent.height} * extent.width || !cells.cells[k].fbar) return false;
    previous = index;
  }
  return true;
}

}  // namespace

BrmResult xls_do_paste(xls_cmd* cmd) {
  if (!cmd) return generalErrNULLPointer;
  if (xls_cmd_nothing_to_paste(cmd)) return kNothingToPaste;
  const bool is_cut = cmd->cut_pending != 0;
  log_cmd command;
  xls_orange selection{};
  xls_sheet_t* target = xls_cmd_begin(cmd, is_cut ? lc_paste_cut : lc_paste_copy, &command, &selection);
  xls_sheet_t* source = cmd->clip_sheet ? xls_cmd_find_sheet(cmd, xls_sheet_name(cmd->clip_sheet)) : nullptr;
  if (!target || !source) return generalErrUnknownError;
  log_paste_operands& p = command.paste;
  p.from_sheet = const_cast<uint16_t*>(xls_sheet_name(source));
  p.from_range = cmd->clip_range;
  p.to_sheet = const_cast<uint16_t*>(xls_sheet_name(target));
  p.to_range = xls_cmd_normalised(selection);
  xls_orange paste{};
  BrmResult rc = CheckedPasteRange(is_cut, target, p, &paste);
  if (rc == NO_ERROR && is_cut) rc = CheckedCutSource(source, p.from_range);
  if (rc != NO_ERROR) return rc;
  rc = xls_sheet_to_fbar_xf(cmd->workbook, source, p.from_range, &p.from_cells, cmd->locale);
  if (rc == NO_ERROR) rc = xls_sheet_to_fbar_xf(cmd->workbook, target, paste, &p.to_cells, cmd->locale);
  std::vector<int32_t> from_formats, to_formats;
  const bool columns = xls_cmd_entire_columns(paste), rows = !columns && xls_cmd_entire_rows(paste);
  if (columns || rows) {
    const uint32_t from_first = columns ? p.from_range.first_column : p.from_range.first_row;
    const uint32_t from_last = columns ? p.from_range.last_column : p.from_range.last_row;
    for (uint32_t k = from_first; k <= from_last; ++k) from_formats.push_back(LineFormat(source, columns, k));
    const uint32_t to_first = columns ? paste.first_column : paste.first_row;
    const uint32_t to_last = columns ? paste.last_column : paste.last_row;
    for (uint32_t k = to_first; k <= to_last; ++k) to_formats.push_back(LineFormat(target, columns, k));
  }
  p.from_formats = log_int_list{from_formats.data(), uint32_t(from_formats.size())};
  p.to_formats = log_int_list{to_formats.data(), uint32_t(to_formats.size())};
  if (rc == NO_ERROR && is_cut) rc = xls_apos_sheets_to_log(cmd->workbook, &p.saved, source, p.from_range, target, paste, cmd->locale);
  if (rc == NO_ERROR) rc = RecordOrTakeBack(cmd, command);
  xls_cmd_free_saved(&p.saved);
  xls_cmd_free_cells(&p.from_cells);
  xls_cmd_free_cells(&p.to_cells);
  return rc;
}

BrmResult xls_do_paste_external(xls_cmd* cmd, uint32_t last_column, uint32_t last_row, log_fbar_xf_cells* capture) {
  if (!capture) return generalErrNULLPointer;
  log_cmd command;
  std::memset(&command, 0, sizeof command);
  xls_orange selection{};
  xls_sheet_t* target = cmd ? xls_cmd_begin(cmd, lc_paste_copy, &command, &selection) : nullptr;
  log_paste_operands& p = command.paste;
  // The capture is the command's from here on, whatever happens.
  p.from_cells = *capture;
  *capture = log_fbar_xf_cells{};
  BrmResult rc = cmd ? NO_ERROR : generalErrNULLPointer;
  if (rc == NO_ERROR && !target) rc = generalErrUnknownError;
  if (rc == NO_ERROR && (last_column > uint32_t(kLogLastColumn) || last_row > uint32_t(kLogLastRow))) {
    rc = generalErrInvalidParameter;
  }
  xls_orange paste{};
  if (rc == NO_ERROR) {
    // The cells come as if copied from a block at A1 of the active sheet.
    p.from_sheet = p.to_sheet = const_cast<uint16_t*>(xls_sheet_name(target));
    p.from_range = xls_orange{0, 0, uint16_t(last_row), uint16_t(last_column)};
    p.to_range = xls_cmd_normalised(selection);
    if (!CaptureFitsRange(p.from_cells, p.from_range)) rc = generalErrInvalidParameter;
  }
  if (rc == NO_ERROR) rc = CheckedPasteRange(false, target, p, &paste);
  if (rc == NO_ERROR) rc = xls_sheet_to_fbar_xf(cmd->workbook, target, paste, &p.to_cells, cmd->locale);
  if (rc == NO_ERROR) rc = RecordOrTakeBack(cmd, command);
  xls_cmd_free_cells(&p.from_cells);
  xls_cmd_free_cells(&p.to_cells);
  return rc;
}
