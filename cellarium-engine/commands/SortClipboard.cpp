// The parsed clipboard of a sort: the range's old contents as values, to put back on undo or when a
// sort fails half-way.
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/cells/RowsColumns.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/commands/CellText.h"
#include "cellarium-engine/commands/Sort.h"

// Keeps a range's captured contents as parsed values and writes them back cell by cell. A
// clipboard has to be initialised before anything else, because parsing a capture first discards
// what it held and that reads the sheet pointer. Its entries own their values and have no
// destructor, so each filled clipboard needs a discard. Putting back relies on the entries
// standing in ascending index order.
void xls_init_clipboard(xls_clipboard* clipboard, const xls_locale* locale) {
  clipboard->locale = locale;
  clipboard->sheet = nullptr;
  clipboard->range = xls_orange{};
  clipboard->cells.clear();
}

void xls_discard_clipboard(xls_clipboard* clipboard) {
  current_wb_scope current(clipboard->sheet ? xls_wb_from_sheet(clipboard->sheet) : nullptr);
  for (xls_clipboard_cell& cell : clipboard->cells) xls_free_value(&cell.value);
  clipboard->cells.clear();
}

BrmResult xls_fbar_xf_to_clipboard(xls_clipboard* clipboard, xls_sheet_t* sheet, const xls_orange& range,
                                   const log_fbar_xf_cells* cells) {
  xls_discard_clipboard(clipboard);
  clipboard->sheet = sheet;
  clipboard->range = range;
  const uint32_t width = uint32_t(range.last_column) - range.first_column + 1;
  for (uint32_t k = 0; k < cells->count; ++k) {
    const log_fbar_xf_cell& entry = cells->cells[k];
    xls_xf_info info{};
    xls_clipboard_cell cell{entry.index, uint16_t(entry.xf), xls_value_t{}};
    BrmResult rc = xls_get_xf_info(xls_wb_from_sheet(sheet), uint32_t(entry.xf), &info, clipboard->locale);
    if (rc == NO_ERROR) {
      // The index is split by the range's width: with width 3, index 7 is row offset 2, column
      // offset 1. The text is parsed at that very cell with the number format of its own XF.
      rc = xls_cmd_parse_at(sheet, range.first_column + uint32_t(entry.index) % width,
                            range.first_row + uint32_t(entry.index) / width, info.format, entry.fbar, clipboard->locale,
                            &cell.value, nullptr);
    }
    // One failing entry drops those already parsed, so the caller gets either the whole capture or
    // an empty clipboard.
    if (rc != NO_ERROR) {
      xls_discard_clipboard(clipboard);
      return rc;
    }
    clipboard->cells.push_back(cell);
  }
  return NO_ERROR;
}

int32_t find_index(const xls_clipboard* clipboard, int32_t start, int32_t index) {
  for (size_t k = size_t(start < 0 ? 0 : start); k < clipboard->cells.size(); ++k) {
    if (clipboard->cells[k].index == index) return int32_t(k);
  }
  return -1;
}

// All visible cells are cleared before the first is written, so no formula is put back beside
// contents the sort left behind.
BrmResult paste_from_sort_clipboard(xls_clipboard* clipboard) {
  xls_sheet_t* sheet = clipboard->sheet;
  if (!sheet) return generalErrNULLPointer;
  const xls_orange& r = clipboard->range;
  for (uint32_t row = r.first_row; row <= r.last_row; ++row) {
    for (uint32_t column = r.first_column; !xls_is_row_hidden(sheet, row) && column <= r.last_column; ++column) {
      BrmResult rc = xls_clear_cell(sheet, column, row, clipboard->locale, false, false);
      if (rc != NO_ERROR) return rc;
    }
  }
  int32_t index = 0, at = 0;
  for (uint32_t row = r.first_row; row <= r.last_row; ++row) {
    const bool hidden = xls_is_row_hidden(sheet, row);
    // The index advances over hidden rows too: with width 3, a hidden second row uses up 3 to 5
    // and the third row starts at 6.
    for (uint32_t column = r.first_column; column <= r.last_column; ++column, ++index) {
      if (hidden) continue;
      const int32_t hit = find_index(clipboard, at, index);
      BrmResult rc = NO_ERROR;
      if (hit < 0) {
        rc = xls_clear_cell(sheet, column, row, clipboard->locale, true, true);
      } else {
        // The next search resumes here, which avoids rescanning from the start; an entry with a
        // lower index further on would be missed.
        at = hit;
        xls_write_cell_info write{};
        write.flags = kWriteValue | kWriteXf;
        write.xf = clipboard->cells[size_t(hit)].xf;
        rc = xls_value_copy(&write.value, &clipboard->cells[size_t(hit)].value);
        if (rc == NO_ERROR) rc = xls_write_cell(sheet, column, row, &write, clipboard->locale);
        xls_free_value(&write.value);
      }
      if (rc != NO_ERROR) return rc;
    }
  }
  return NO_ERROR;
}
