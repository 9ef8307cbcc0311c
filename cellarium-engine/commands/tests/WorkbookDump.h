// A workbook as text for tests that compare the effect of commands: its sheets in order with their
// names, protection and frozen panes, column widths, formats and hidden columns, row heights,
// formats and hidden rows, merged ranges, comments, and every cell's formula-bar text and XF index (number format, font and
// fill follow from the XF). A cell without value in its row's or column's format looks and saves as
// no cell at all, and is listed as none.
#pragma once

#include <cstdlib>
#include <string>

#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/cells/RowsColumns.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/commands/CellText.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/model/XlsSheetComments.h"
#include "cellarium-engine/model/XlsSheetObjects.h"

namespace workbook_dump {

inline std::string Utf8Name(const uint16_t* name) {
  std::string out;
  for (const uint16_t* p = name; p && *p; ++p) out.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
  return out;
}

inline std::string Cells(xls_sheet_t* sheet, uint32_t rows, uint32_t columns) {
  std::string out;
  for (uint32_t r = 0; r < rows; ++r) {
    for (uint32_t c = 0; c < columns; ++c) {
      uint16_t* text = nullptr;
      bool exists = false;
      uint16_t xf = 0;
      if (xls_cmd_cell_text(sheet, c, r, false, nullptr, &text, &exists, &xf) != NO_ERROR) {
        out += "  cell unreadable\n";
      } else if (exists && !(text == nullptr && xf == xls_default_cell_xf(sheet, c, r))) {
        out += "  cell " + std::to_string(r) + "," + std::to_string(c) + " '" + Utf8Name(text) + "' xf " +
               std::to_string(xf) + "\n";
      }
      std::free(text);
    }
  }
  return out;
}

inline std::string MergedAndComments(xls_sheet_t* sheet) {
  std::string out;
  xls_simple_array merged{};
  if (xls_get_merged_cells(sheet, &merged) == NO_ERROR) {
    const auto* ranges = static_cast<const cell_rect_t*>(merged.data);
    for (uint32_t k = 0; k < merged.count; ++k) {
      out += "  merged " + std::to_string(ranges[k].first_row) + "," + std::to_string(ranges[k].first_column) + " " +
             std::to_string(ranges[k].last_row) + "," + std::to_string(ranges[k].last_column) + "\n";
    }
  }
  xls_simple_array_free(&merged);
  xls_array notes{};
  bool caller_frees = false;
  if (xls_get_notes(sheet, &notes, &caller_frees) != NO_ERROR) return out + "  comments unreadable\n";
  for (uint32_t k = 0; k < notes.count; ++k) {
    const auto* entry = static_cast<const xls_note_entry_t*>(xls_array_access(&notes, k));
    xls_note_t* note = nullptr;
    const BrmResult rc = cel_xls_get_note_text(sheet, entry->column, entry->row, &note);
    out += "  comment " + std::to_string(entry->row) + "," + std::to_string(entry->column) + " '" +
           (rc == NO_ERROR && note ? Utf8Name(note->text) : "unreadable") + "'\n";
    xls_note_free(note);
  }
  if (caller_frees) xls_array_free(&notes);
  return out;
}

// Whether the column has a width of its own: a COLINFO record of a binary sheet, else what the
// package's sheet says (its table of columns is not the binary one).
inline bool OwnWidth(xls_sheet_t* sheet, uint32_t column) {
  if (!xls_is_xlx(sheet)) return sheet->columns[column].set != 0;
  bool uses_default = true;
  return xls_col_uses_default_width(sheet, column, &uses_default) == NO_ERROR && !uses_default;
}

// rows and columns: how many from the top left are listed.
inline std::string Dump(xls_file* wb, uint32_t rows = 64, uint32_t columns = 16) {
  std::string out;
  for (int32_t k = 0;; ++k) {
    xls_sheet_t* sheet = xls_sheet_handle(wb, k);
    if (!sheet) break;
    out += "sheet " + std::to_string(k) + " '" + Utf8Name(xls_sheet_name(sheet)) + "'" +
           (xls_is_sheet_protected(sheet) ? " protected" : "") + "\n";
    biff_window2 window{};
    biff_pane pane{};
    xls_sheet_get_WINDOW2(sheet, &window);
    xls_sheet_get_pane(sheet, &pane);
    int32_t hidden_first = 0, hidden_second = 0;
    xls_get_frozen_hidden_area(sheet, &hidden_first, &hidden_second);
    if ((window.options & kWindow2Frozen) != 0) {
      out += "  frozen x " + std::to_string(pane.x) + " y " + std::to_string(pane.y) + " top " +
             std::to_string(pane.top_row) + " left " + std::to_string(pane.left_column) + " hidden " +
             std::to_string(hidden_first) + " " + std::to_string(hidden_second) + "\n";
    }
    // Widths and heights as runs of equal values.
    std::string run;
    uint32_t run_start = 0;
    for (uint32_t c = 0; c <= 256; ++c) {
      const std::string width = c == 256 ? "" : OwnWidth(sheet, c) ? std::to_string(xls_get_col_width(sheet, c, nullptr, nullptr)) : "default";
      if (c > 0 && width != run) out += "  cols " + std::to_string(run_start) + "-" + std::to_string(c - 1) + " " + run + "\n";
      if (c == 0 || width != run) run_start = c;
      run = width;
    }
    for (uint32_t c = 0; c < 256; ++c) {
      uint16_t xf = 0;
      if (xls_get_col_xf(sheet, c, &xf) == 0) out += "  col " + std::to_string(c) + " xf " + std::to_string(xf) + "\n";
      if (xls_is_col_hidden(sheet, c)) out += "  col " + std::to_string(c) + " hidden\n";
    }
    for (uint32_t r = 0; r <= rows; ++r) {
      std::string height;
      if (r < rows) {
        uint16_t xf = 0;
        if (xls_get_row_xf(sheet, r, &xf) == 0) out += "  row " + std::to_string(r) + " xf " + std::to_string(xf) + "\n";
        if (xls_is_row_hidden(sheet, r)) out += "  row " + std::to_string(r) + " hidden\n";
        const uint32_t h = xls_get_row_height(sheet, r, nullptr);
        height = h == 0xFFFF ? "none" : std::to_string(h) + (xls_row_height_is_hard(sheet, r) ? " hard" : "");
      }
      if (r > 0 && height != run) out += "  rows " + std::to_string(run_start) + "-" + std::to_string(r - 1) + " " + run + "\n";
      if (r == 0 || height != run) run_start = r;
      run = height;
    }
    out += MergedAndComments(sheet);
    out += Cells(sheet, rows, columns);
  }
  return out;
}

}  // namespace workbook_dump
