/*
 * Copies a range of cells into a list of texts with their formats and writes such a list back to a
 * sheet. A cell is known by its index, counted row by row from the corner of the range, so the
 * list can be sparse and can be written at another place of the same width. Capturing goes through
 * Gathered, which owns the texts until the finished list is handed to the caller. From then on the
 * caller owns it and releases it with xls_cmd_free_cells. Writing back relies on the ascending
 * index order that capturing produces.
 */
#include "cellarium-engine/commands/CellCapture.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/commands/CellText.h"
#include "cellarium-engine/commands/SheetCommands.h"

namespace {

// Entries gathered in a vector and handed over as a malloc'd list.
struct Gathered {
  std::vector<log_fbar_xf_cell> cells;
  ~Gathered() {
    for (log_fbar_xf_cell& cell : cells) std::free(cell.fbar);
  }
  // Takes over the text, but only when it succeeds; after an error the caller still has to free
  // it. A null text is replaced by an allocated empty string, so every entry has a text.
  BrmResult Add(int32_t index, uint16_t* text, uint16_t xf) {
    if (!text) text = static_cast<uint16_t*>(std::calloc(1, sizeof(uint16_t)));
    if (!text) return generalErrMemoryError;
    cells.push_back(log_fbar_xf_cell{index, text, int32_t(xf)});
    return NO_ERROR;
  }
  BrmResult Hand(log_fbar_xf_cells* out) {
    *out = log_fbar_xf_cells{};
    // Nothing captured gives an empty list without an allocation, and that is not an error.
    if (cells.empty()) return NO_ERROR;
    out->cells = static_cast<log_fbar_xf_cell*>(std::malloc(cells.size() * sizeof(log_fbar_xf_cell)));
    if (!out->cells) return generalErrMemoryError;
    std::copy(cells.begin(), cells.end(), out->cells);
    out->count = uint32_t(cells.size());
    // The list owns the texts now. Without this the destructor would free them a second time. If
    // the allocation above fails, they stay here and the destructor releases them.
    cells.clear();
    return NO_ERROR;
  }
};

// The part of a range where cells can exist.
xls_orange Used(xls_sheet_t* sheet, const xls_orange& range) {
  xls_orange used{};
  xls_sheet_dimensions(sheet, &used);
  // Only the far ends are cut. A range that starts beyond the used cells gets an end before its
  // start, and the loops over it do not run.
  xls_orange out = range;
  out.last_row = std::min(range.last_row, used.last_row);
  out.last_column = std::min(range.last_column, used.last_column);
  return out;
}

BrmResult Capture(xls_sheet_t* sheet, const xls_orange& range, bool for_paste, const xls_locale* locale,
                  log_fbar_xf_cells* out) {
  const bool whole = xls_cmd_entire_columns(range) || xls_cmd_entire_rows(range);
  // A paste also needs the formats of empty cells, so an ordinary range is walked in full. Entire
  // rows or columns are cut to the used part, which spares a walk through all the empty cells of
  // the sheet.
  const xls_orange walk = for_paste && !whole ? range : Used(sheet, range);
  // The width comes from the requested range, not from the part walked, so cutting the walk does
  // not shift the indexes. In a range three columns wide, the cell two rows down and one to the
  // right is 2 * 3 + 1 = 7.
  const uint32_t width = uint32_t(range.last_column) - range.first_column + 1;
  Gathered gathered;
  for (uint32_t row = walk.first_row; row <= walk.last_row; ++row) {
    for (uint32_t column = walk.first_column; column <= walk.last_column; ++column) {
      const int32_t index = int32_t((row - range.first_row) * width + (column - range.first_column));
      uint16_t* text = nullptr;
      bool exists = false;
      uint16_t xf = 0;
      BrmResult rc = xls_cmd_cell_text(sheet, column, row, for_paste, locale, &text, &exists, &xf);
      if (rc == NO_ERROR && exists) {
        rc = gathered.Add(index, text, xf);
      } else if (rc == NO_ERROR && for_paste && !whole) {
        uint16_t formatted = 0;
        // An empty cell is kept if its row or its column has a format. The row is asked first and
        // wins if both have one.
        if (xls_get_row_xf(sheet, row, &formatted) == 0 || xls_get_col_xf(sheet, column, &formatted) == 0) {
          rc = gathered.Add(index, nullptr, formatted);
        }
      }
      if (rc != NO_ERROR) {
        std::free(text);
        return rc;
      }
    }
  }
  return gathered.Hand(out);
}

}  // namespace

// Only the rows are looked at, so several entire columns side by side count too.
bool xls_cmd_entire_columns(const xls_orange& r) { return r.first_row == 0 && r.last_row == kLogLastRow; }
bool xls_cmd_entire_rows(const xls_orange& r) { return r.first_column == 0 && r.last_column == kLogLastColumn; }

BrmResult xls_sheet_to_fbar_xf(xls_file* wb, xls_sheet_t* sheet, const xls_orange& range, log_fbar_xf_cells* out,
                               const xls_locale* locale) {
  if (!wb || !sheet || !out) return generalErrNULLPointer;
  return Capture(sheet, xls_cmd_normalised(range), true, locale, out);
}

BrmResult xls_cmd_capture_values(xls_sheet_t* sheet, const xls_orange& range, const xls_locale* locale,
                                 log_fbar_xf_cells* out) {
  if (!sheet || !out) return generalErrNULLPointer;
  return Capture(sheet, xls_cmd_normalised(range), false, locale, out);
}

// Walks the target and the list together, and next only moves forward, so the entries must be in
// ascending order and the range as wide as the captured one. The first error ends the call, and
// the cells written before it stay changed.
BrmResult xls_fbar_xf_to_sheet(xls_file* wb, const log_fbar_xf_cells* cells, const uint16_t* sheet_name,
                               const xls_orange& range, const xls_locale* locale) {
  if (!wb || !cells) return generalErrNULLPointer;
  xls_sheet_t* sheet = xls_find_sheet_by_name(wb, sheet_name, -1);
  if (!sheet) return generalErrUnknownError;
  const xls_orange r = xls_cmd_normalised(range);
  uint32_t next = 0;  // entries are in index order
  int32_t index = 0;
  for (uint32_t row = r.first_row; row <= r.last_row; ++row) {
    for (uint32_t column = r.first_column; column <= r.last_column; ++column, ++index) {
      while (next < cells->count && cells->cells[next].index < index) ++next;
      BrmResult rc = NO_ERROR;
      if (next < cells->count && cells->cells[next].index == index) {
        const log_fbar_xf_cell& cell = cells->cells[next];
        xls_xf_info info{};
        rc = xls_get_xf_info(wb, uint32_t(cell.xf), &info, locale);
        if (rc == NO_ERROR) rc = xls_cmd_write_text(sheet, column, row, info.format, cell.fbar, true, uint16_t(cell.xf), locale);
      } else {
        // A cell without an entry was empty when captured, so the target is cleared; otherwise its
        // old content would show through the pasted block.
        rc = xls_clear_cell(sheet, column, row, locale, true, true);
      }
      if (rc != NO_ERROR) return rc;
    }
  }
  return NO_ERROR;
}

// The last entry has the highest index, so dividing it by the width gives the last row that has an
// entry: 7 / 3 = 2. An empty list and a width of 0 both give row 0, the same answer as a list that
// fills only the first row.
void xls_fbar_xf_row_span(const log_fbar_xf_cells* cells, uint32_t width, uint32_t* first, uint32_t* last) {
  *first = 0;
  *last = cells && cells->count > 0 && width > 0 ? uint32_t(cells->cells[cells->count - 1].index) / width : 0;
}

// Leaves an empty list behind, so a second call on it frees nothing. The pointer itself must not
// be null.
void xls_cmd_free_cells(log_fbar_xf_cells* cells) {
  for (uint32_t k = 0; k < cells->count; ++k) std::free(cells->cells[k].fbar);
  std::free(cells->cells);
  *cells = log_fbar_xf_cells{};
}
