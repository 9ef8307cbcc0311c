// A command read from the journal is checked against the workbook before anything changes: the
// journal is outside input, and its reader can only check what a line says on its own.
#include <vector>

#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/cells/RowsColumns.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/chart/SheetCharts.h"
#include "cellarium-engine/commands/SheetCommands.h"

namespace {

constexpr BrmResult kBadChartCommand = 0x073700FF;

bool XfExists(xls_file* wb, int32_t xf) {
  biff_xf record{};
  return xf >= 0 && xls_get_xf_record(wb, uint32_t(xf), &record) == NO_ERROR;
}

bool XfsExist(xls_file* wb, const log_int_list& xfs, bool none_allowed) {
  for (uint32_t k = 0; k < xfs.count; ++k) {
    if (!(none_allowed && xfs.items[k] == -1) && !XfExists(wb, xfs.items[k])) return false;
  }
  return true;
}

bool CellsXfsExist(xls_file* wb, const log_fbar_xf_cells& cells) {
  for (uint32_t k = 0; k < cells.count; ++k) {
    if (!XfExists(wb, cells.cells[k].xf)) return false;
  }
  return true;
}

// A number format the workbook has a string for, or that one of its XFs names.
bool NumberFormatKnown(xls_file* wb, int32_t format) {
  if (xls_get_number_format(wb, uint32_t(format), nullptr)) return true;
  biff_xf record{};
  for (uint32_t index = 0; xls_get_xf_record(wb, index, &record) == NO_ERROR; ++index) {
    if (record.format == format) return true;
  }
  return false;
}

// new_order holds the offsets of the range's visible rows, each once.
bool OrderIsVisibleRows(xls_cmd* cmd, const log_cmd& c) {
  const auto& s = c.sort;
  xls_sheet_t* sheet = xls_cmd_find_sheet(cmd, s.sheet);
  if (!sheet) return true;  // the apply reports the missing sheet
  const xls_orange range = xls_cmd_normalised(s.range);
  std::vector<bool> visible(size_t(range.last_row) - range.first_row + 1, false);
  uint32_t count = 0;
  for (uint32_t row = range.first_row; row <= range.last_row; ++row) {
    if (xls_is_row_hidden(sheet, row)) continue;
    visible[row - range.first_row] = true;
    ++count;
  }
  if (count != s.new_order.count || s.count != int32_t(count)) return false;
  std::vector<bool> seen(visible.size(), false);
  for (uint32_t k = 0; k < s.new_order.count; ++k) {
    const int32_t offset = s.new_order.items[k];
    if (offset < 0 || size_t(offset) >= visible.size() || !visible[size_t(offset)] || seen[size_t(offset)]) {
      return false;
    }
    seen[size_t(offset)] = true;
  }
  return true;
}

// Inserted rows or columns must not push cells past the sheet's end.
bool InsertionFits(xls_cmd* cmd, const log_cmd& c) {
  xls_sheet_t* sheet = xls_cmd_find_sheet(cmd, c.cells.sheet);
  if (!sheet) return true;
  xls_orange used{};
  xls_sheet_dimensions(sheet, &used);
  if (c.cells.column == -1) return int64_t{used.last_row} + c.cells.count <= kLogLastRow;
  return int64_t{used.last_column} + c.cells.count <= kLogLastColumn;
}

// A chart command names a chart type, a data sheet and a range within it, and an edit a chart the
// holder sheet has.
bool ChartCommandSound(xls_cmd* cmd, const log_cmd& c) {
  const log_chart_operands& chart = c.chart;
  if (chart.type < 0 || chart.type >= int32_t(CHART_TYPE_COUNT)) return false;
  if (xls_cmd_find_sheet(cmd, chart.sheet) == nullptr) return false;
  const xls_orange& r = chart.range;
  if (r.first_column > 255 || r.last_column > 255 || r.first_row > r.last_row || r.first_column > r.last_column) {
    return false;
  }
  if (c.kind == lc_insert_chart) return true;
  return xls_chart_exists(xls_cmd_find_sheet(cmd, chart.sheet_holder), chart.chart_idx);
}

}  // namespace

BrmResult xls_cmd_check(xls_cmd* cmd, const log_cmd* command) {
  if (!cmd || !command) return generalErrNULLPointer;
  xls_file* wb = cmd->workbook;
  if (!wb) return NO_ERROR;
  const log_cmd& c = *command;
  if (c.kind == lc_insert_chart || c.kind == lc_edit_chart) {
    return ChartCommandSound(cmd, c) ? NO_ERROR : kBadChartCommand;
  }
  bool good = true;
  switch (c.kind) {
    case lc_edit_cell: good = NumberFormatKnown(wb, c.edit_cell.format); break;
    case lc_paste_copy:
    case lc_paste_cut:
      good = CellsXfsExist(wb, c.paste.from_cells) && CellsXfsExist(wb, c.paste.to_cells) &&
             XfsExist(wb, c.paste.from_formats, false) && XfsExist(wb, c.paste.to_formats, false);
      break;
    case lc_format_cells: good = XfsExist(wb, c.format_cells.xfs, true); break;
    case lc_format_cols_rows:
      good = XfsExist(wb, c.format_cols_rows.old_formats, false) && XfsExist(wb, c.format_cols_rows.old_xfs, true);
      break;
    case lc_sort: good = CellsXfsExist(wb, c.sort.cells) && OrderIsVisibleRows(cmd, c); break;
    case lc_insert_cells: good = InsertionFits(cmd, c); break;
    case lc_delete_cells: good = CellsXfsExist(wb, c.cells.values); break;
    default: break;
  }
  return good ? NO_ERROR : generalErrUnknownError;
}
