// The four row and column edits by name, for the tables of cases of both kinds of workbook.
#pragma once

#include <cstdint>

#include "cellarium-engine/structure/StructureEdit.h"

namespace structure_test {

enum Op { kInsertRows, kInsertColumns, kDeleteRows, kDeleteColumns };

inline BrmResult Apply(xls_sheet_t* sheet, Op op, uint32_t first, uint32_t count) {
  switch (op) {
    case kInsertRows: return xls_sheet_insertrows(sheet, first, count, nullptr);
    case kInsertColumns: return xls_sheet_insertcols(sheet, first, count, nullptr);
    case kDeleteRows: return xls_sheet_deleterows(sheet, first, count, nullptr);
    case kDeleteColumns: return xls_sheet_deletecols(sheet, first, count, nullptr);
  }
  return generalErrUnknownError;
}

}  // namespace structure_test
