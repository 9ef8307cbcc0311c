/*
 * Applies one format change to a cell, a row or a column, passing the workbooks that xls_is_xlx
 * picks out to the cel_format functions. ChangedXf edits a copy of the starting XF and finds or
 * appends the result, so an XF shared with other cells is not altered in place. Row and column
 * formatting set the line's own XF first, then walk the used range to change cells and crossings,
 * each from its own starting XF.
 */
#include "cellarium-engine/cells/FormatCells.h"

#include "cellarium-engine/xlsx-model/CacheFormats.h"

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/model/XlsDispatch.h"

namespace {

constexpr uint32_t kLastColumn = 255;
constexpr uint32_t kLastRow = 65535;

// The XF index after the change, starting from XF `from`.
BrmResult ChangedXf(xls_file* wb, uint16_t from, const xls_format_cell_p* change, uint16_t* out) {
  biff_xf xf{};
  BrmResult rc = xls_get_xf_record(wb, from, &xf);
  if (rc == 0) rc = apply_changes_to_xf(wb, change, &xf);
  if (rc != 0) return rc;
  // Starting from a style XF, the result must still be a cell XF: 0x0005 becomes 0x0001, keeping
  // the lock bit.
  xf.type_protection = static_cast<uint16_t>(xf.type_protection & ~kXfStyle);
  return xls_find_or_create_xf_index(wb, &xf, out);
}

bool CellExists(xls_sheet_t* sheet, uint32_t column, uint32_t row) {
  BrmResult rc = 0;
  xls_cell_t* cell = cel_cell_cache_find_cell(&sheet->cells, column, row, &rc);
  cel_cell_cache_release(cell);
  return cell != nullptr;
}

// A missing cell starts from `start` when given (a row or column format already changed, whose
// crossing keeps the other line's format), else from the position's own XF.
BrmResult FormatSheetCell(xls_sheet_t* sheet, uint32_t column, uint32_t row, const xls_format_cell_p* change,
                          const uint16_t* start = nullptr) {
  if (column > kLastColumn || row > kLastRow) return generalErrUnknownError;
  BrmResult rc = 0;
  xls_cell_t* cell = cel_cell_cache_find_cell(&sheet->cells, column, row, &rc);
  if (rc != 0) return rc;
  uint16_t from = kXfDefaultCell;
  if (cell != nullptr) {
    // The index is copied out before the release, after which the cell is no longer read.
    from = cell->xf;
    cel_cell_cache_release(cell);
  } else if (start != nullptr) {
    from = *start;
  } else if ((rc = xls_position_xf(sheet, column, row, &from)) != 0) {
    return rc;
  }
  uint16_t to = from;
  if ((rc = ChangedXf(sheet->workbook, from, change, &to)) != 0) return rc;
  // When the change makes no difference nothing is written, so a missing cell stays missing.
  if (to == from) return 0;
  xls_write_cell_info info{};
  info.flags = kWriteXf;
  info.xf = to;
  return xls_write_cell(sheet, column, row, &info, change->locale);
}

}  // namespace

BrmResult xls_format_cell(xls_file* wb, const xls_sheet_apos* position, const xls_format_cell_p* change) {
  if (xls_is_xlx(wb)) return cel_format_cell(wb, position, change);
  if (wb == nullptr || position == nullptr || change == nullptr) return generalErrNULLPointer;
  if (xls_has_unsupported_cells(wb)) return kCellErrUnsupportedCells;
  xls_sheet_t* sheet = xls_sheet_handle(wb, static_cast<int32_t>(position->sheet));
  if (sheet == nullptr) return generalErrUnknownError;
  return FormatSheetCell(sheet, position->column, position->row, change);
}

BrmResult xls_format_row(xls_sheet_t* sheet, uint32_t row, const xls_format_cell_p* change) {
  if (xls_is_xlx(sheet)) return cel_format_row(sheet, row, change);
  if (sheet == nullptr || change == nullptr) return generalErrNULLPointer;
  if (row > kLastRow) return generalErrUnknownError;
  // A save keeps the file as it was while cells are unsupported: the change would be lost.
  if (xls_has_unsupported_cells(sheet->workbook)) return kCellErrUnsupportedCells;
  uint16_t from = kXfDefaultCell;
  xls_get_row_xf(sheet, row, &from);
  uint16_t to = from;
  BrmResult rc = ChangedXf(sheet->workbook, from, change, &to);
  // Even if the row's XF stays the same the walk below still runs, because cells in the row can
  // have other XFs.
  if (rc == 0 && to != from) rc = xls_set_row_xf(sheet, row, to);
  if (rc != 0) return rc;
  xls_orange used{};
  xls_sheet_dimensions(sheet, &used);
  for (uint32_t column = used.first_column; column <= used.last_column; ++column) {
    uint16_t column_xf = kXfDefaultCell;
    xls_get_col_xf(sheet, column, &column_xf);
    // An empty position in a column with XF 15 needs no cell, as it takes the row's XF.
    if (!CellExists(sheet, column, row) && column_xf == kXfDefaultCell) continue;
    // A position without a cell takes the row's XF before the column's. If the column has XF 20, a
    // cell is made here from XF 20 plus the change; otherwise the new row format would hide the
    // column's. An existing cell ignores column_xf and starts from its own XF.
    if ((rc = FormatSheetCell(sheet, column, row, change, &column_xf)) != 0) return rc;
  }
  xls_update_sheet_dimensions(sheet, 0, row);
  return 0;
}

BrmResult xls_format_column(xls_sheet_t* sheet, uint32_t column, const xls_format_cell_p* change) {
  if (xls_is_xlx(sheet)) return cel_format_column(sheet, column, change);
  if (sheet == nullptr || change == nullptr) return generalErrNULLPointer;
  if (column > kLastColumn) return generalErrUnknownError;
  if (xls_has_unsupported_cells(sheet->workbook)) return kCellErrUnsupportedCells;
  uint16_t from = kXfDefaultCell;
  xls_get_col_xf(sheet, column, &from);
  uint16_t to = from;
  BrmResult rc = ChangedXf(sheet->workbook, from, change, &to);
  if (rc == 0 && to != from) rc = xls_set_col_xf(sheet, column, to);
  if (rc != 0) return rc;
  xls_orange used{};
  xls_sheet_dimensions(sheet, &used);
  for (uint32_t row = used.first_row; row <= used.last_row; ++row) {
    uint16_t row_xf = kXfDefaultCell;
    // The return value decides, not the index, so a row whose own XF is 15 still counts as
    // formatted.
    const bool own = xls_get_row_xf(sheet, row, &row_xf) == 0;
    if (!CellExists(sheet, column, row) && !own) continue;
    // Where a row has its own XF, that XF would win over the column's new one, so the crossing
    // gets a cell made from row_xf plus the change.
    if ((rc = FormatSheetCell(sheet, column, row, change, &row_xf)) != 0) return rc;
  }
  xls_update_sheet_dimensions(sheet, column, 0);
  return 0;
}
