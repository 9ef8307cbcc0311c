// One DrawingML chart part ("xl/charts/chart%u.xml", root c:chartSpace) into the chart model, in
// one forward pass: the chart type from its chart group elements, axes, series with their
// formulas and cached points, titles and formats, then the colours of the part's chart style.
// The summary pass reads only the title and whether the first chart group is drawn, to list a
// sheet's charts without parsing them.
#pragma once

#include <cstdint>

#include "cellarium-engine/chart/CELChart.h"
#include "cellarium-engine/chart/ChartModel.h"
#include "cellarium-engine/xlsx-model/CacheCharts.h"
#include "cellarium-engine/xlsx/XlxChartShapes.h"
#include "cellarium-engine/xlsx/XlxPackage.h"

// Chart group elements: the children of c:plotArea that set the chart type, in this order, ended
// by a null name. The writer finds the group element it replaces with the same table.
struct cel_xlx_chart_group_t {
  const char* element;
  uint32_t family;  // cel_chart_family, 5 for none of the drawn families
  bool three_d;
  bool supported;
};
extern const cel_xlx_chart_group_t cel_xlx_chart_groups[];
// The table's row for an element name, or null.
const cel_xlx_chart_group_t* cel_xlx_find_chart_group(const char* element);

constexpr uint32_t kXlxChartFamilyNone = kChartFamilyNotDrawn;
// Points a cached value list may announce: a column of the sheet.
constexpr uint32_t kXlxMaxChartPoints = 65536;

// The sheet driver's chart-reading operation: initialises the model for the package's memory, reads
// the part through the package's tokenizer, sets the entry's style.
BrmResult cel_xlx_get_chart_file(void* ident, const char* part, cel_cache_chart_t* entry, cel_chart_t* chart,
                                 const cel_chart_callbacks* callbacks);
// The walk over a part the reader's tokenizer is on; ends with the chart style's colours.
BrmResult cel_xlx_read_chart_part(cel_xlx_chart_reader_t* reader, cel_chart_t* chart, cel_cache_chart_t* entry);
// Title, chart number, support and part name of a chart for the sheet's list. A part without
// c:chart or c:plotArea gives generalErrItemNotFound and no part name.
BrmResult cel_xlx_read_chart_summary(cel_sheet_ident_t* ident, const char* part, cel_cache_chart_t* entry);
// The reader context of a sheet: its tokenizer, sheet and parser view of the workbook.
cel_xlx_chart_reader_t cel_xlx_chart_reader_of(cel_sheet_ident_t* ident, const cel_chart_callbacks* callbacks);
