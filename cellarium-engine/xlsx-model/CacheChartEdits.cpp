/*
 * Adds a chart sheet built from a description, or applies a description to a chart of the active
 * sheet. Both commands make the workbook current for the length of the call and work on the
 * sheet's chart entry, whose state tells the package writer how to save it. Adding goes in order
 * through sheet, chart, drawing, name and active sheet; an error code on the way deletes the sheet
 * again.
 */
#include "cellarium-engine/xlsx-model/CacheChartEdits.h"

#include <cstdlib>

#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/chart/ChartInsert.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/structure/StructureEdit.h"
#include "cellarium-engine/xlsx-model/CacheCharts.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"

namespace {

constexpr uint8_t kChartSheetType = 2;

// The new sheet's chart: built from the description, numbered by the package, appended new.
BrmResult AddChart(xls_file* wb, xls_sheet_t* made, const cel_xls_write_chart_data_t* d, const xls_locale* locale) {
  cel_sheet_cache_t* sheet = cel_sheet_cast(made);
  xls_array* charts = cel_cache_charts(made);
  if (charts == nullptr || charts->count != 0) return generalErrUnknownError;
  const cel_chart_callbacks callbacks = cel_cache_chart_callbacks(wb);
  cel_cache_chart_t entry{};
  entry.state = CEL_CHART_NEW;
  BrmResult rc = cel_chart_build_from_write_data(wb, made, d, locale, &entry.chart, &sheet->pool, &callbacks);
  if (rc != NO_ERROR) return rc;
  // The number is set on the local entry before the insert, because the array takes a copy that
  // later changes here would not reach.
  if (sheet->driver.new_chart_id != nullptr) sheet->driver.new_chart_id(sheet->ident, &entry);
  rc = xls_array_insert(charts, charts->count, &entry);
  if (rc != NO_ERROR) {
    cel_cache_chart_free(&entry);
    return rc;
  }
  // The sheet's array holds the chart from here on, so a failure must not free the entry; the
  // caller deletes the sheet instead.
  if (sheet->driver.add_drawing == nullptr) return generalErrNotImplemented;
  return sheet->driver.add_drawing(sheet->ident, false);
}

}  // namespace

BrmResult cel_write_chart(xls_file* wb, const cel_xls_write_chart_data_t* d, const xls_locale* locale) {
  if (wb == nullptr || d == nullptr) return generalErrNULLPointer;
  current_wb_scope scope(wb);
  xls_sheet_t* made = nullptr;
  BrmResult rc = xls_sheet_insertnew(wb, nullptr, &made, kChartSheetType, locale);
  if (rc != NO_ERROR) return rc;
  rc = AddChart(wb, made, d, locale);
  if (rc == NO_ERROR) {
    xls_name_sheet_after_title(wb, made, d->title);
    rc = xls_set_active_sheet(wb, made);
  }
  if (rc != NO_ERROR) xls_sheet_delete(wb, made, locale);
  return rc;
}

BrmResult cel_edit_chart(xls_file* wb, const cel_xls_write_chart_data_t* d, int32_t index, const xls_locale* locale) {
  if (wb == nullptr || d == nullptr) return generalErrNULLPointer;
  current_wb_scope scope(wb);
  xls_sheet_t* sheet = xls_get_active_sheet(wb);
  cel_cache_chart_t* entry = sheet != nullptr ? cel_cache_chart_at(sheet, index) : nullptr;
  if (entry == nullptr) return generalErrUnknownError;
  cel_chart_t* chart = nullptr;
  BrmResult rc = cel_cache_chart_ptr(sheet, entry, &chart);
  if (rc != NO_ERROR) return rc;
  if (chart == nullptr) return generalErrUnknownError;
  const cel_chart_callbacks callbacks = cel_cache_chart_callbacks(wb);
  rc = cel_chart_edit_chart(wb, sheet, d, chart, locale, &cel_sheet_cast(sheet)->pool, &callbacks, entry->style);
  // A new chart stays new after an edit, since its part has yet to be written; a failed edit
  // leaves the state alone.
  if (rc == NO_ERROR && entry->state == CEL_CHART_AS_READ) entry->state = CEL_CHART_EDITED;
  return rc;
}
