#include "cellarium-engine/chart/CELChart.h"

void CELChart::initialize(const xls_locale* locale) {
  locale_ = locale;
  callbacks_ = cel_chart_callbacks{};
}

BrmResult CELChart::chart_render(xls_sheet_t*, ICanvas*, const rect_t&, int32_t) { return NO_ERROR; }

BrmResult CELChart::fill_chart_details(xls_sheet_t*, int32_t, cel_xls_write_chart_data_t*) {
  return generalErrNotImplemented;
}

BrmResult CELChart::fill_chart_details(cel_xls_write_chart_data_t*) { return generalErrNotImplemented; }

BrmResult CELChart::get_category_axis_info(chart_category_axis_info*) { return generalErrNotImplemented; }

BrmResult CELChart::get_legend_info(chart_legend_info*) { return generalErrNotImplemented; }

BrmResult CELChart::get_series_item_info(chart_item_info*) { return generalErrNotImplemented; }
