/*
 * Adds a chart to a workbook in steps that depend on each other. The size check comes first, so
 * oversized data changes nothing. A workbook that passes xls_is_xlx is handed whole to
 * cel_write_chart; otherwise a sheet is made, the chart is written at that sheet's bof_offset, and
 * only then is the sheet named and activated.
 */
#include "cellarium-engine/chart/ChartInsert.h"

#include <algorithm>
#include <cstdlib>

#include "cellarium-engine/cells/CellStream.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/chart/ChartWriter.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/model/XlsSheets.h"
#include "cellarium-engine/structure/StructureEdit.h"
#include "cellarium-engine/xlsx-model/CacheChartEdits.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

constexpr uint32_t kSheetNameMax = 31;
constexpr uint8_t kChartSheet = 2;

}  // namespace

void xls_name_sheet_after_title(xls_file* wb, xls_sheet_t* sheet, const uint16_t* title) {
  if (title == nullptr || title[0] == 0) return;
  uint16_t* prefix = ucs2_ndup(title, kSheetNameMax);
  if (prefix == nullptr) return;
  uint16_t* name = nullptr;
  // A negative index means no sheet has this name, so prefix itself becomes the name and is
  // cleared to keep the two frees below from hitting one buffer.
  const int32_t taken = xls_sheet_index(wb, prefix, -1);
  if (taken < 0) {
    name = prefix;
    prefix = nullptr;
  } else if (xls_autogen_name(wb, &name, prefix) != NO_ERROR) {
    name = nullptr;
  }
  if (name != nullptr) xls_set_sheet_name(sheet, name);
  std::free(name);
  std::free(prefix);
}

BrmResult xls_check_chart_size(const cel_xls_write_chart_data_t* d) {
  if (d == nullptr) return generalErrNULLPointer;
  const xls_range_ref_t& r = d->range;
  // The corners may come in either order: rows 10 to 2 give abs(2 - 10) + 1 = 9 points.
  const uint32_t points = d->direction == CHART_SERIES_IN_COLUMNS
                              ? uint32_t(std::abs(r.second.row - r.first.row) + 1)
                              : uint32_t(std::abs(r.second.column - r.first.column) + 1);
  if (points > kChartMaxPoints || d->series_count > kChartMaxSeriesWritten) return kChartErrTooManySeries;
  return NO_ERROR;
}

BrmResult xls_insert_new_chart(xls_file* wb, const cel_xls_write_chart_data_t* d, const xls_locale* locale) {
  if (wb == nullptr || d == nullptr) return generalErrNULLPointer;
  const BrmResult size = xls_check_chart_size(d);
  if (size != NO_ERROR) return size;
  if (xls_is_xlx(wb)) return cel_write_chart(wb, d, locale);
  current_wb_scope scope(wb);
  xls_sheet_t* made = nullptr;
  BrmResult rc = xls_sheet_insertnew(wb, nullptr, &made, kChartSheet, locale);
  if (rc != NO_ERROR) return rc;
  rc = xls_insert_chart(wb, d, false, xls_shift_stream_positions, wb, made->bof_offset);
  if (rc != NO_ERROR) {
    // rc keeps the insertion's error; the deletion's own result is not reported.
    xls_sheet_delete(wb, made, locale);
    return rc;
  }
  xls_name_sheet_after_title(wb, made, d->title);
  return xls_set_active_sheet(wb, made);
}
