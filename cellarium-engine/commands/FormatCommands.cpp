// Formatting a range of cells (format_cells) and whole rows or columns (format_cols_rows): the
// requested changes, each present or absent, become the store's format parameters; undo gives every
// cell, row and column its old XF back.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/cells/FormatCells.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/cells/WorkbookPalette.h"
#include "cellarium-engine/commands/CellCapture.h"
#include "cellarium-engine/commands/SheetCommands.h"

namespace {

constexpr uint16_t kBold = 700;
constexpr uint16_t kNormalWeight = 400;

// Tells both apply and undo whether rows need refitting: a new font, font size or wrap setting
// counts, while weight, style, colour, protection and horizontal alignment do not.
bool AffectsRowHeights(const xls_cmd_format_changes& c) {
  return c.font || c.font_size != 0 || c.wordwrap_on || c.wordwrap_off;
}

// A list of 32-bit items a builder fills; handed to the record and freed with it.
struct Ints {
  std::vector<int32_t> items;
  // The list borrows the vector's buffer, so it is taken after the last push_back and is valid
  // only while this object lives.
  log_int_list List() { return log_int_list{items.data(), uint32_t(items.size())}; }
};

// -1 where no cell exists, else the cell's XF.
int32_t CellXf(xls_sheet_t* sheet, uint32_t column, uint32_t row) {
  xls_read_cell_info info{};
  if (xls_read_cell(sheet, column, row, &info, nullptr) != NO_ERROR) return -1;
  return (info.flags & kReadCellExists) != 0 ? int32_t(info.xf) : -1;
}

// Puts an old XF back, or removes what formatting made of a cell that did not exist.
BrmResult RestoreCell(xls_cmd* cmd, xls_sheet_t* sheet, uint32_t column, uint32_t row, int32_t xf, bool recalculate) {
  // An XF of -1 is the mark CellXf leaves for a cell that did not exist, so restoring it means
  // removing the cell, and nothing is done where there is none now.
  if (xf == -1) {
    if (CellXf(sheet, column, row) == -1) return NO_ERROR;
    return xls_clear_cell(sheet, column, row, cmd->locale, true, recalculate);
  }
  xls_write_cell_info write{};
  // Only kWriteXf is set, without kWriteValue, so the write carries a format and no new value.
  write.flags = kWriteXf;
  write.xf = uint16_t(xf);
  return xls_write_cell(sheet, column, row, &write, cmd->locale);
}

// The lines start to end over the sheet's full extent: columns 2 to 4 become rows 0 to kLogLastRow
// of columns 2 to 4.
xls_orange WholeLines(bool columns, int32_t start, int32_t end) {
  return columns ? xls_orange{0, uint16_t(start), uint16_t(kLogLastRow), uint16_t(end)}
                 : xls_orange{uint16_t(start), 0, uint16_t(end), uint16_t(kLogLastColumn)};
}

// Formatted columns cross every row, so all rows are refitted; formatted rows need only themselves
// refitted. The undo flag matters for columns alone.
BrmResult RefitLines(xls_cmd* cmd, xls_sheet_t* sheet, bool columns, int32_t start, int32_t end, bool undo) {
  if (columns) return xls_cmd_fit_all_rows(cmd, sheet, undo ? 1 : 0, 1, uint32_t(start), uint32_t(end));
  return xls_cmd_fit_rows(cmd, sheet, 1, 0, uint32_t(start), xls_sheet_col_count(sheet), uint32_t(end));
}

// Captures what undo needs for whole columns or rows, then hands the command to xls_cmd_record.
// The capture must come first, since afterwards the old XFs can no longer be read from the sheet.
BrmResult FormatLines(xls_cmd* cmd, const xls_cmd_format_changes* changes, bool columns) {
  if (!cmd || !changes) return generalErrNULLPointer;
  log_cmd command;
  xls_orange selection{};
  xls_sheet_t* sheet = xls_cmd_begin(cmd, lc_format_cols_rows, &command, &selection);
  if (!sheet) return generalErrUnknownError;
  const xls_orange r = xls_cmd_normalised(selection);
  // The used range bounds the per-cell capture; without it each line would be read to the edge of
  // the sheet.
  xls_orange used{};
  xls_sheet_dimensions(sheet, &used);
  auto& f = command.format_cols_rows;
  f.sheet = const_cast<uint16_t*>(xls_sheet_name(sheet));
  f.dim = columns ? 1 : 0;
  f.start = columns ? r.first_column : r.first_row;
  f.end = columns ? r.last_column : r.last_row;
  // The across fields run at right angles to the formatted lines: rows when columns are formatted,
  // columns when rows are.
  f.across_first = columns ? used.first_row : used.first_column;
  f.across_last = columns ? used.last_row : used.last_column;
  f.changes = *changes;
  Ints formats, xfs;
  // Old cell XFs are stored line after line, which is the order undo indexes. With columns 2 to 3
  // and used rows 0 to 4, each line has 5 items, and column 3, row 1 is item 1 * 5 + 1 = 6.
  for (int32_t k = f.start; k <= f.end; ++k) {
    uint16_t xf = kXfDefaultCell;
    if (columns) {
      xls_get_col_xf(sheet, uint32_t(k), &xf);
    } else {
      xls_get_row_xf(sheet, uint32_t(k), &xf);
    }
    formats.items.push_back(xf);
    for (int32_t other = f.across_first; other <= f.across_last; ++other) {
      xfs.items.push_back(columns ? CellXf(sheet, uint32_t(k), uint32_t(other)) : CellXf(sheet, uint32_t(other), uint32_t(k)));
    }
  }
  // Both lists point into the local vectors, which must not grow from here on and stay alive until
  // the record call returns.
  f.old_formats = formats.List();
  f.old_xfs = xfs.List();
  return xls_cmd_record(cmd, &command, nullptr);
}

}  // namespace

// Starts from zeroed parameters and fills in just the requested changes. The font name and number
// format are taken over as pointers, so the changes must outlive the result.
BrmResult xls_cmd_make_format_params(xls_cmd* cmd, xls_format_cell_p* out, const xls_cmd_format_changes* changes) {
  if (!cmd || !out || !changes) return generalErrNULLPointer;
  const xls_cmd_format_changes& c = *changes;
  *out = xls_format_cell_p{};
  if (c.number_format) {
    out->number_format = c.number_format;
    out->locale = cmd->locale;
  }
  out->font_name = c.font;
  // A size of zero or less leaves the height unset; one above 65535 is capped, as the field has 16
  // bits.
  if (c.font_size > 0) out->font_height = uint16_t(std::min(c.font_size, 0xFFFF));
  // If both a switch and its opposite are set, the "on" side wins, here and for italic and
  // underline below.
  if (c.bold || c.no_bold) out->font_weight = c.bold ? kBold : kNormalWeight;
  if (c.italic || c.no_italic) out->font_style |= c.italic ? 0x01 : 0x02;
  if (c.underline || c.no_underline) {
    // This bit says that underline was requested, so that an underline of 0 can mean removal and
    // not just an untouched field.
    out->font_style |= 0x04;
    out->underline = c.underline ? 1 : 0;
  }
  if (c.cell_color) {
    out->fill_given = 1;
    out->fill_colour = uint8_t(xls_palette_color_index(cmd->workbook, DRGBValue{0, c.cell_rgb[0], c.cell_rgb[1], c.cell_rgb[2]}));
  }
  if (c.text_color) {
    out->colour_given = 1;
    out->font_colour = xls_palette_color_index(cmd->workbook, DRGBValue{0, c.text_rgb[0], c.text_rgb[1], c.text_rgb[2]});
  }
  // On and off have separate bits, so neither bit set means no request. Locked with wordwrap_off
  // gives 0x01 | 0x08 = 0x09.
  out->protection = uint8_t((c.locked ? 0x01 : 0) | (c.unlocked ? 0x02 : 0) | (c.wordwrap_on ? 0x04 : 0) |
                            (c.wordwrap_off ? 0x08 : 0));
  // The position in this array is the alignment value, so the order matters: halign_center gives
  // 2. The first one set wins, and alignment_given tells general, which is 0, from no request.
  const uint8_t aligns[] = {c.halign_general, c.halign_left, c.halign_center, c.halign_right};
  for (uint8_t k = 0; k < 4; ++k) {
    if (!aligns[k]) continue;
    out->alignment_given = 1;
    out->horizontal_alignment = k;
    break;
  }
  return NO_ERROR;
}

BrmResult xls_cmd_apply_format_cells(xls_cmd* cmd, const log_cmd& c) {
  const auto& f = c.format_cells;
  xls_sheet_t* sheet = xls_cmd_find_sheet(cmd, f.target.sheet);
  if (!sheet) return generalErrUnknownError;
  BrmResult rc = xls_cmd_show(cmd, sheet, f.target.range);
  xls_format_cell_p params{};
  if (rc == NO_ERROR) rc = xls_cmd_make_format_params(cmd, &params, &f.changes);
  const xls_orange r = xls_cmd_normalised(f.target.range);
  xls_sheet_apos at{uint32_t(xls_sheet_index(sheet)), 0, 0};
  // The first error ends both loops and skips the refit and the clearing of marks.
  for (at.row = r.first_row; rc == NO_ERROR && at.row <= r.last_row; ++at.row) {
    for (at.column = r.first_column; rc == NO_ERROR && at.column <= r.last_column; ++at.column) {
      rc = xls_format_cell(cmd->workbook, &at, &params);
    }
  }
  if (rc == NO_ERROR && AffectsRowHeights(f.changes)) {
    rc = xls_cmd_fit_rows(cmd, sheet, 0, r.first_column, r.first_row, r.last_column, r.last_row);
  }
  if (rc == NO_ERROR) xls_cmd_clear_marks(cmd);
  return rc;
}

BrmResult xls_cmd_undo_format_cells(xls_cmd* cmd, const log_cmd& c) {
  const auto& f = c.format_cells;
  xls_sheet_t* sheet = xls_cmd_find_sheet(cmd, f.target.sheet);
  if (!sheet) return generalErrUnknownError;
  BrmResult rc = xls_cmd_show(cmd, sheet, f.target.range);
  const xls_orange r = xls_cmd_normalised(f.target.range);
  // k walks the saved XFs row by row, in step with the capture in xls_do_format_cells. For a range
  // two columns wide, k = 2 is the first cell of the second row.
  uint32_t k = 0;
  for (uint32_t row = r.first_row; rc == NO_ERROR && row <= r.last_row; ++row) {
    for (uint32_t column = r.first_column; rc == NO_ERROR && column <= r.last_column; ++column, ++k) {
      // A list shorter than the range stops the undo instead of being read past its end.
      if (k >= f.xfs.count) return generalErrUnknownError;
      rc = RestoreCell(cmd, sheet, column, row, f.xfs.items[k], true);
    }
  }
  if (rc == NO_ERROR && AffectsRowHeights(f.changes)) {
    rc = xls_cmd_fit_rows(cmd, sheet, 0, r.first_column, r.first_row, r.last_column, r.last_row);
  }
  return rc;
}

BrmResult xls_cmd_apply_format_cols_rows(xls_cmd* cmd, const log_cmd& c) {
  const auto& f = c.format_cols_rows;
  xls_sheet_t* sheet = xls_cmd_find_sheet(cmd, f.sheet);
  if (!sheet) return generalErrUnknownError;
  const bool columns = f.dim == 1;
  BrmResult rc = xls_cmd_show(cmd, sheet, WholeLines(columns, f.start, f.end));
  xls_format_cell_p params{};
  if (rc == NO_ERROR) rc = xls_cmd_make_format_params(cmd, &params, &f.changes);
  for (int32_t k = f.start; rc == NO_ERROR && k <= f.end; ++k) {
    rc = columns ? xls_format_column(sheet, uint32_t(k), &params) : xls_format_row(sheet, uint32_t(k), &params);
  }
  if (rc != NO_ERROR) return rc;
  xls_cmd_clear_marks(cmd);
  return AffectsRowHeights(f.changes) ? RefitLines(cmd, sheet, columns, f.start, f.end, false) : NO_ERROR;
}

BrmResult xls_cmd_undo_format_cols_rows(xls_cmd* cmd, const log_cmd& c) {
  const auto& f = c.format_cols_rows;
  xls_sheet_t* sheet = xls_cmd_find_sheet(cmd, f.sheet);
  if (!sheet) return generalErrUnknownError;
  const bool columns = f.dim == 1;
  BrmResult rc = xls_cmd_show(cmd, sheet, WholeLines(columns, f.start, f.end));
  xls_orange used{};
  // This is the used range as it is now, which may reach further than the one recorded in
  // across_last.
  xls_sheet_dimensions(sheet, &used);
  const uint32_t across = uint32_t(f.across_last - f.across_first) + 1;
  const uint32_t used_last = columns ? used.last_row : used.last_column;
  for (int32_t k = f.start; rc == NO_ERROR && k <= f.end; ++k) {
    const uint32_t line = uint32_t(k - f.start);
    if (line >= f.old_formats.count) return generalErrUnknownError;
    // A line that had the default XF gets its format cleared rather than the default set
    // explicitly.
    const int32_t old = f.old_formats.items[line];
    if (columns) {
      rc = old == kXfDefaultCell ? xls_clear_column_format(sheet, uint32_t(k)) : xls_set_col_xf(sheet, uint32_t(k), uint16_t(old));
    } else {
      rc = old == kXfDefaultCell ? xls_clear_row_format(sheet, uint32_t(k)) : xls_set_row_xf(sheet, uint32_t(k), uint16_t(old));
    }
    for (uint32_t a = 0; rc == NO_ERROR && a < across; ++a) {
      // The index is computed in 64 bits, because many lines times a long used range could wrap 32
      // bits and pass the check below with a wrong item.
      const uint64_t item = uint64_t(line) * across + a;
      if (item >= f.old_xfs.count) return generalErrUnknownError;
      const uint32_t other = uint32_t(f.across_first) + a;
      rc = columns ? RestoreCell(cmd, sheet, uint32_t(k), other, f.old_xfs.items[item], false)
                   : RestoreCell(cmd, sheet, other, uint32_t(k), f.old_xfs.items[item], false);
    }
    // Cells the formatting made beyond the recorded used range go again.
    for (uint32_t other = uint32_t(f.across_last) + 1; rc == NO_ERROR && other <= used_last; ++other) {
      rc = columns ? RestoreCell(cmd, sheet, uint32_t(k), other, -1, false)
                   : RestoreCell(cmd, sheet, other, uint32_t(k), -1, false);
    }
  }
  if (rc != NO_ERROR) return rc;
  return AffectsRowHeights(f.changes) ? RefitLines(cmd, sheet, columns, f.start, f.end, true) : NO_ERROR;
}

BrmResult xls_do_format_rows(xls_cmd* cmd, const xls_cmd_format_changes* changes) {
  return FormatLines(cmd, changes, false);
}

BrmResult xls_do_format_columns(xls_cmd* cmd, const xls_cmd_format_changes* changes) {
  return FormatLines(cmd, changes, true);
}

BrmResult xls_do_format_cells(xls_cmd* cmd, const xls_cmd_format_changes* changes) {
  if (!cmd || !changes) return generalErrNULLPointer;
  log_cmd command;
  xls_orange selection{};
  xls_sheet_t* sheet = xls_cmd_begin(cmd, lc_format_cells, &command, &selection);
  if (!sheet) return generalErrUnknownError;
  const xls_orange r = xls_cmd_normalised(selection);
  // Whole columns or rows are recorded as lines instead of cell by cell. Columns are tested first,
  // so a selection that passes both tests is formatted as columns. The called function begins its
  // own command.
  if (xls_cmd_entire_columns(r)) return xls_do_format_columns(cmd, changes);
  if (xls_cmd_entire_rows(r)) return xls_do_format_rows(cmd, changes);
  // The selection is stored as it was made; apply and undo normalise it themselves before looping.
  command.format_cells.target = log_sheet_range{const_cast<uint16_t*>(xls_sheet_name(sheet)), selection};
  command.format_cells.changes = *changes;
  Ints xfs;
  // Rows are the outer loop here and in undo; changing one order alone would give cells each
  // other's formats.
  for (uint32_t row = r.first_row; row <= r.last_row; ++row) {
    for (uint32_t column = r.first_column; column <= r.last_column; ++column) xfs.items.push_back(CellXf(sheet, column, row));
  }
  command.format_cells.xfs = xfs.List();
  return xls_cmd_record(cmd, &command, nullptr);
}
