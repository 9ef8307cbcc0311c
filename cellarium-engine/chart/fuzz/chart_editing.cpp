// Fuzzes editing a damaged chart: a new workbook gets a table and a chart sheet, whose records after
// the BOF are replaced by the input's (its first two bytes choose the edit instead); the chart is then
// edited as the edit_chart command does (type, range, direction, titles), read back into a model and
// the workbook saved. Every input must end with a result code, never a crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cellarium-engine/biff/BiffRecord.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/CellStream.h"
#include "cellarium-engine/chart/ChartEdit.h"
#include "cellarium-engine/chart/ChartInsert.h"
#include "cellarium-engine/chart/ChartValues.h"
#include "cellarium-engine/chart/SheetCharts.h"
#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/open/XlsOpen.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

constexpr size_t kMaxInput = 1 << 16;
const uint16_t kTitle[] = {'E', 'd', 'i', 't', 'e', 'd', 0};
const uint16_t kAxis[] = {'A', 'x', 'i', 's', 0};
const uint16_t kName[] = {'N', 'a', 'm', 'e', 0};

// A table in A1:D6 of the first sheet: a header row of text, a label column of text and numbers.
BrmResult PutTable(xls_sheet_t* sheet) {
  for (uint32_t column = 0; column < 4; ++column) {
    for (uint32_t row = 0; row < 6; ++row) {
      xls_write_cell_info cell{};
      cell.flags = kWriteValue;
      if (row == 0 || column == 0) {
        const uint16_t text[] = {uint16_t('A' + column), uint16_t('0' + row), 0};
        cell.flags |= kWriteEnteredAsText;
        xls_value_string(&cell.value, ucs2_dup(text));
      } else {
        xls_value_double(&cell.value, 10.0 * row + column);
      }
      const BrmResult rc = xls_write_cell(sheet, column, row, &cell, nullptr);
      xls_free_value(&cell.value);
      if (rc != NO_ERROR) return rc;
    }
  }
  return NO_ERROR;
}

xls_range_ref_t Range(xls_sheet_t* sheet, int32_t last_row, int32_t last_column, int32_t first = 0) {
  xls_range_ref_t r{};
  r.first = xls_cell_ref_t{sheet, first, first, 0, 0};
  r.second = xls_cell_ref_t{sheet, last_row, last_column, 0, 0};
  return r;
}

// The description of the edit the two choice bytes give: any of the 19 types, either direction, one
// of four ranges, titles set or cleared, a series renamed.
void Describe(xls_sheet_t* data, uint8_t kind, uint8_t options, cel_xls_write_chart_data_t* d,
              std::vector<uint16_t*>* titles) {
  cel_chart_set_write_data_type(d, kind % CHART_TYPE_COUNT);
  d->direction = (options & 1) != 0 ? CHART_SERIES_IN_ROWS : CHART_SERIES_IN_COLUMNS;
  const xls_range_ref_t ranges[] = {Range(data, 5, 3), Range(data, 4, 2), Range(data, 5, 3, 1), Range(data, 0, 3)};
  d->range = ranges[(options >> 1) & 3];
  const bool titled = (options & 8) != 0;
  d->title = titled ? const_cast<uint16_t*>(kTitle) : nullptr;
  d->x_title = titled ? const_cast<uint16_t*>(kAxis) : nullptr;
  d->y_title = (options & 16) != 0 ? const_cast<uint16_t*>(kAxis) : nullptr;
  titles->assign(8, const_cast<uint16_t*>(kName));
  d->series_titles = titles->data();
  d->series_count = uint16_t((options >> 5) % 8);
  // A damaged chart may hold several groups: the edit names one of them, or none.
  d->group = int32_t(kind / CHART_TYPE_COUNT % 3) - 1;
  cel_chart_detect_headers(d);
}

// Replaces the records between the chart sheet's BOF and its EOF by the input's, as a damaged file
// would hold them, and reports the shift.
BrmResult Damage(xls_file* wb, xls_sheet_t* chart_sheet, const uint8_t* bytes, size_t size) {
  uint32_t bof = 0;
  BrmResult rc = xls_chart_position(chart_sheet, kChartSheetOwn, &bof);
  uint16_t op = 0, length = 0;
  if (rc != NO_ERROR || (rc = cel_read_header(wb->stream, bof, &op, &length)) != NO_ERROR) return rc;
  const uint32_t start = bof + kBiffHeaderSize + length;
  uint32_t eof = start;
  for (;;) {
    if ((rc = cel_read_header(wb->stream, eof, &op, &length)) != NO_ERROR) return rc;
    if (op == BIFF_EOF) break;
    eof += kBiffHeaderSize + length;
  }
  io_diff* diff = biff_stream_diff(wb->stream);
  if (diff == nullptr) return generalErrNotImplemented;
  if ((rc = remove_bytes(diff, start, eof - start)) != NO_ERROR) return rc;
  uint32_t cursor = start;
  if (size != 0 && (rc = insert_at_cursor(diff, bytes, unsigned(size), &cursor)) != NO_ERROR) return rc;
  return xls_shift_stream_positions(wb, eof, int32_t(size) - int32_t(eof - start));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > kMaxInput) return 0;
  xls_pool pool{};
  pool.mem = officina::test::SystemMem();
  xls_file* wb = nullptr;
  if (xls_open(&pool, &wb, 1, nullptr, CEL_FORMAT_XLS, nullptr) != NO_ERROR) return 0;
  {
    current_wb_scope scope(wb);
    xls_sheet_t* sheet = wb->sheet_info.count != 0 ? wb->sheets[0] : nullptr;
    std::vector<uint16_t*> titles;
    cel_xls_write_chart_data_t made{};
    cel_chart_set_write_data_type(&made, CHART_TYPE_COLUMN);
    if (sheet != nullptr && PutTable(sheet) == NO_ERROR) {
      made.range = Range(sheet, 5, 3);
      made.direction = CHART_SERIES_IN_COLUMNS;
      if (cel_chart_autogen_series(&made) == NO_ERROR && xls_insert_new_chart(wb, &made, nullptr) == NO_ERROR) {
        xls_sheet_t* chart_sheet = xls_get_active_sheet(wb);
        cel_xls_write_chart_data_t edit{};
        Describe(sheet, data[0], data[1], &edit, &titles);
        if (chart_sheet != nullptr && Damage(wb, chart_sheet, data + 2, size - 2) == NO_ERROR &&
            xls_edit_current_chart(wb, &edit, kChartSheetOwn) == NO_ERROR) {
          cel_chart_t chart{};
          cel_chart_init(&chart, &wb->pool);
          bool frees = false;
          if (xls_read_chart(chart_sheet, &chart, &frees, kChartSheetOwn) == NO_ERROR) {
            xls_range_ref_t range{};
            uint32_t direction = 0;
            bool irregular = false;
            cel_chart_get_chart_data_range(&chart, &range, &direction, &irregular);
            cel_chart_update_values(chart_sheet, &chart);
          }
          xls_free_chart(&chart);
          officina::test::MemStream saved;
          brm_io io = saved.Io(true);
          xls_save_as(wb, &io, false);
        }
      }
    }
    cel_chart_free_write_data(&made);
  }
  xls_open_release(&wb);
  return 0;
}
