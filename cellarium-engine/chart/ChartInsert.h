// The chart commands' work on a binary workbook: a new chart sheet built from a chart description.
#pragma once

#include "cellarium-engine/chart/ChartDescription.h"

// More points per series or more series than a written chart holds.
constexpr uint32_t kChartMaxSeriesWritten = 255;

// kChartErrTooManySeries when the description's range gives more points per series than a chart
// holds, or it has more series than a written chart holds; else NO_ERROR. Inserting and editing a
// chart both refuse such data first.
BrmResult xls_check_chart_size(const cel_xls_write_chart_data_t* description);

// Adds a chart sheet after the last sheet with the chart of the description and makes it active. The
// sheet is named after the chart's title (its first 31 characters, made unique with a number) when
// the name is allowed, else it keeps its generated name. A failure removes the new sheet again.
BrmResult xls_insert_new_chart(xls_file* wb, const cel_xls_write_chart_data_t* description, const xls_locale* locale);
// Names a new chart sheet after the chart's title: its first 31 characters, made unique with a number
// when another sheet has them; a refused name keeps the generated one.
void xls_name_sheet_after_title(xls_file* wb, xls_sheet_t* sheet, const uint16_t* title);
