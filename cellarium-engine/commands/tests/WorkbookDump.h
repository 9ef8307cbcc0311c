// A workbook as text for tests that compare the effect of commands: its sheets in order with their
// names, column widths and row heights. Tests of further commands add what those change.
#pragma once

#include <string>

#include "cellarium-engine/cells/RowsColumns.h"
#include "cellarium-engine/cells/SheetProperties.h"

namespace workbook_dump {

inline std::string Utf8Name(const uint16_t* name) {
  std::string out;
  for (const uint16_t* p = name; p && *p; ++p) out.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
  return out;
}

// rows: how many rows from the top are listed.
inline std::string Dump(xls_file* wb, uint32_t rows = 64) {
  std::string out;
  for (int32_t k = 0;; ++k) {
    xls_sheet_t* sheet = xls_sheet_handle(wb, k);
    if (!sheet) break;
    out += "sheet " + std::to_string(k) + " '" + Utf8Name(xls_sheet_name(sheet)) + "'\n";
    for (uint32_t c = 0; c < 256; ++c) {
      if (sheet->columns[c].set) out += "  col " + std::to_string(c) + " " + std::to_string(xls_get_col_width(sheet, c, nullptr, nullptr)) + "\n";
    }
    for (uint32_t r = 0; r < rows; ++r) {
      const uint32_t height = xls_get_row_height(sheet, r, nullptr);
      if (height == 0xFFFF) continue;
      out += "  row " + std::to_string(r) + " " + std::to_string(height) +
             (xls_row_height_is_hard(sheet, r) ? " hard\n" : "\n");
    }
  }
  return out;
}

}  // namespace workbook_dump
