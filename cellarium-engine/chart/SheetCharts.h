// The charts of a sheet of a binary workbook: a chart sheet's own chart and the charts embedded in
// a worksheet, by index (-1 the sheet's own), read into chart models, named and anchored.
#pragma once

#include <cstdint>

#include "cellarium-engine/chart/ChartModel.h"
#include "cellarium-engine/model/XlsModel.h"

constexpr int32_t kChartSheetOwn = -1;

uint32_t xls_get_embedded_chart_count(xls_file* wb, xls_sheet_t* sheet);
// The position of a chart's BOF: -1 the sheet's own, else the embedded chart of that index; index 0
// on a sheet without embedded charts is its own. Other indexes give generalErrInvalidParameter.
BrmResult xls_chart_position(xls_sheet_t* sheet, int32_t index, uint32_t* bof);
// Whether the sheet has the chart (-1 its own), in a binary workbook or a package.
bool xls_chart_exists(xls_sheet_t* sheet, int32_t index);
// Reads the chart into the model (cleared first) and, for an embedded chart with a drawing shape,
// its anchor. *caller_frees tells that the model holds memory for xls_free_chart.
BrmResult xls_read_chart(xls_sheet_t* sheet, cel_chart_t* chart, bool* caller_frees, int32_t index);
// As xls_read_chart, also for a chart of a type that is not edited, to draw it: a package's chart
// is then read afresh into a model the caller frees, and the workbook keeps none.
BrmResult xls_read_chart_to_draw(xls_sheet_t* sheet, cel_chart_t* chart, bool* caller_frees, int32_t index);
BrmResult xls_get_embedded_chart_anchor(xls_sheet_t* sheet, int32_t index, cel_chart_anchor_t* out);
// Whether the chart uses a type the engine does not edit (radar, surface, bubble, pie of pie); of
// them only surfaces are drawn.
BrmResult xls_chart_type_unsupported(xls_sheet_t* sheet, int32_t index, bool* unsupported);
// The name of embedded chart index: the text of its title, else "Chart n". Owned by the caller
// (std::free); a title without text gives null.
BrmResult xls_get_embedded_chart_name(xls_sheet_t* sheet, uint32_t index, uint16_t** name);
