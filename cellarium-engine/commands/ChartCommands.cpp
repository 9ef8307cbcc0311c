// Chart commands: insert_chart adds a chart sheet from a chart description, edit_chart changes a
// chart. Neither can be undone.
#include <algorithm>
#include <cstring>
#include <vector>

#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/chart/ChartEdit.h"
#include "cellarium-engine/chart/ChartInsert.h"
#include "cellarium-engine/commands/SheetCommands.h"
#include "cellarium-engine/model/XlsDispatch.h"

namespace {

constexpr BrmResult kBadCommand = 0x073700FF;

// A description over the command's operands; it borrows their texts and is not freed.
struct BorrowedDescription {
  cel_xls_write_chart_data_t data{};
  std::vector<uint16_t*> titles;
};

// Rebuilds the chart description from recorded operands for both apply functions, looking the
// sheet up by name again. The result points into the texts of c and into out, so both must stay
// alive while the description is in use.
BrmResult Describe(xls_cmd* cmd, const log_chart_operands& c, BorrowedDescription* out) {
  xls_sheet_t* sheet = xls_cmd_find_sheet(cmd, c.sheet);
  // The type is tested while still signed: a negative one would turn into a huge number in the
  // cast below.
  if (sheet == nullptr || c.type < 0 || c.type >= int32_t(CHART_TYPE_COUNT)) return kBadCommand;
  cel_xls_write_chart_data_t& d = out->data;
  cel_chart_set_write_data_type(&d, uint32_t(c.type));
  // These references take the row before the column, unlike calls such as xls_read_cell.
  d.range.first = xls_cell_ref_t{sheet, c.range.first_row, c.range.first_column, 0, 0};
  d.range.second = xls_cell_ref_t{sheet, c.range.last_row, c.range.last_column, 0, 0};
  d.title = c.chart_title;
  d.x_title = c.x_axis_title;
  d.y_title = c.y_axis_title;
  d.direction = c.series_direction_is_row != 0 ? CHART_SERIES_IN_ROWS : CHART_SERIES_IN_COLUMNS;
  // Copies the pointers, not the texts; d.series_titles then aims at this vector's storage, so
  // adding titles later could leave it dangling.
  out->titles.assign(c.series_titles.items, c.series_titles.items + c.series_titles.count);
  d.series_titles = out->titles.data();
  d.group = c.group;
  // The range's header row and label column are found again from the cells, as when the program
  // described the chart; a series beyond what they leave of the range is not made.
  d.series_count = static_cast<uint16_t>(c.series_titles.count);
  cel_chart_detect_headers(&d);
  if ((d.data_flags & CHART_DESC_CATEGORIES) != 0) {
    const xls_orange& r = c.range;
    // Lines are counted across the series: columns for series in columns, else rows. One of them
    // holds the labels, so columns 1 to 4 give 4 lines and at most 3 series: five titles are cut
    // to 3, two stay 2. A range of one line leaves 0.
    const uint32_t lines = d.direction == CHART_SERIES_IN_COLUMNS ? r.last_column - r.first_column + 1u
                                                                  : r.last_row - r.first_row + 1u;
    d.series_count = static_cast<uint16_t>(std::min<uint32_t>(d.series_count, lines - 1));
  }
  return NO_ERROR;
}

// Packs the arguments without copying a text: the casts only fit the non-const fields, and the
// command is usable only while the caller's strings, titles and sheet name live. sheet_holder and
// chart_idx stay zero here.
log_chart_operands Operands(int32_t type, xls_sheet_t* data_sheet, const xls_orange& range, const uint16_t* title,
                            const uint16_t* x_title, const uint16_t* y_title, bool by_row, uint16_t** titles,
                            uint16_t count) {
  log_chart_operands c{};
  c.type = type;
  c.sheet = const_cast<uint16_t*>(xls_sheet_name(data_sheet));
  c.range = range;
  c.chart_title = const_cast<uint16_t*>(title);
  c.x_axis_title = const_cast<uint16_t*>(x_title);
  c.y_axis_title = const_cast<uint16_t*>(y_title);
  c.series_direction_is_row = by_row ? 1 : 0;
  c.series_titles.items = titles;
  c.series_titles.count = count;
  c.group = -1;
  return c;
}

}  // namespace

BrmResult xls_cmd_apply_insert_chart(xls_cmd* cmd, const log_cmd& command, const xls_locale* locale) {
  BorrowedDescription d;
  BrmResult rc = Describe(cmd, command.chart, &d);
  if (rc != NO_ERROR) return rc;
  return xls_insert_new_chart(cmd->workbook, &d.data, locale);
}

BrmResult xls_do_insert_chart(xls_cmd* cmd, int32_t type, xls_sheet_t* data_sheet, const xls_orange& range,
                              const uint16_t* title, const uint16_t* x_title, const uint16_t* y_title, bool by_row,
                              uint16_t** series_titles, uint16_t series_count, const xls_locale* locale) {
  if (cmd == nullptr || data_sheet == nullptr) return generalErrNULLPointer;
  log_cmd command;
  // No xls_cmd_begin here, so the command is zeroed and given its kind by hand.
  std::memset(&command, 0, sizeof command);
  command.kind = lc_insert_chart;
  command.chart = Operands(type, data_sheet, range, title, x_title, y_title, by_row, series_titles, series_count);
  return xls_cmd_record(cmd, &command, locale);
}

BrmResult xls_cmd_apply_edit_chart(xls_cmd* cmd, const log_cmd& command) {
  xls_sheet_t* holder = xls_cmd_find_sheet(cmd, command.chart.sheet_holder);
  if (holder == nullptr) return kBadCommand;
  // The edit call below names no sheet, only the workbook and a chart index, so the sheet holding
  // the chart must be made active first.
  BrmResult rc = xls_set_active_sheet(cmd->workbook, holder);
  if (rc != NO_ERROR) return rc;
  BorrowedDescription d;
  if ((rc = Describe(cmd, command.chart, &d)) != NO_ERROR) return rc;
  return xls_edit_current_chart(cmd->workbook, &d.data, command.chart.chart_idx);
}

BrmResult xls_do_edit_chart(xls_cmd* cmd, int32_t type, int32_t chart_index, xls_sheet_t* data_sheet,
                            const xls_orange& range, const uint16_t* title, const uint16_t* x_title,
                            const uint16_t* y_title, bool by_row, uint16_t** series_titles, uint16_t series_count,
                            int32_t group) {
  if (cmd == nullptr || data_sheet == nullptr) return generalErrNULLPointer;
  log_cmd command;
  xls_orange selection{};
  xls_sheet_t* holder = xls_cmd_begin(cmd, lc_edit_chart, &command, &selection);
  if (holder == nullptr) return generalErrUnknownError;
  // Assigns the whole chart part, so the holder, index and group must be set after it; the other
  // way round they would fall back to null, 0 and -1.
  command.chart = Operands(type, data_sheet, range, title, x_title, y_title, by_row, series_titles, series_count);
  command.chart.sheet_holder = const_cast<uint16_t*>(xls_sheet_name(holder));
  command.chart.chart_idx = chart_index;
  command.chart.group = group;
  // The locale is null because applying an edit takes none.
  return xls_cmd_record(cmd, &command, nullptr);
}
