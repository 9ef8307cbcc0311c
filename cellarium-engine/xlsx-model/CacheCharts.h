// The charts of a cached sheet: one entry per chart that the sheet's drawing (or a chart sheet's
// own drawing) names, listed when the sheet loads. An entry knows its part, name and anchor; its
// chart model is parsed from the part the first time it is shown, edited, or has to follow a
// rename or structure edit, and stays with the entry from then on.
//
// The package writer reads the same entries: state 0 is a chart as read (its part is refreshed or
// carried over), 1 an edited one (its part is rewritten from the model), 2 a new one (its part is
// written from the model under the name its chart number gives).
#pragma once

#include <cstdint>

#include "cellarium-engine/chart/CELChart.h"
#include "cellarium-engine/chart/ChartModel.h"
#include "cellarium-engine/model/XlsModel.h"
#include "cellarium-engine/structure/StructureEdit.h"
#include "cellarium-engine/util/XlsArray.h"

enum cel_cache_chart_state_t : uint32_t {
  CEL_CHART_AS_READ = 0,
  CEL_CHART_EDITED = 1,
  CEL_CHART_NEW = 2,
};

// Anchor kinds of a drawing, numbers in the file's units (EMUs and cells), as cel_chart_anchor_t.
constexpr uint32_t kChartAnchorAbsolute = 1;
constexpr uint32_t kChartAnchorOneCell = 2;
constexpr uint32_t kChartAnchorTwoCell = 3;

struct cel_cache_chart_t {
  uint8_t unsupported;     // the first chart group is of a type the engine does not draw
  uint32_t style;          // the part's c:style, passed to the chart styles
  cel_chart_text_t title;  // the frame's name, replaced by the chart's title when it has one
  uint32_t chart_id;       // the package's chart number
  uint32_t state;          // cel_cache_chart_state_t
  char* part_name;         // owned (std::malloc), null for a chart sheet without a chart
  cel_chart_t* chart;      // owned, null until parsed
  cel_chart_anchor_t anchor;
};

// Frees what an entry owns and clears it.
void cel_cache_chart_free(cel_cache_chart_t* entry);
// The chart entries of a sheet (cel_cache_chart_t), owned by the sheet.
xls_array* cel_cache_charts(xls_sheet_t* sheet);
// How charts of a workbook reach its theme, palette and date system.
cel_chart_callbacks cel_cache_chart_callbacks(xls_file* wb);
// The entry's model, parsed on first use through the sheet driver; an entry without a part hands out
// null. A failed parse keeps no model and returns the driver's code, every time it is asked.
BrmResult cel_cache_chart_ptr(xls_sheet_t* sheet, cel_cache_chart_t* entry, cel_chart_t** out);
// Parses every chart of every sheet that the engine draws, before names or positions its series
// refer to change; a chart whose part does not parse refuses the change with its code.
BrmResult cel_cache_parse_all_charts(xls_file* wb);
// The series, title and axis-title formulas of every parsed chart follow a row, column or sheet
// edit as names do (a chart does not move with the cells); asked first, then done.
BrmResult cel_cache_charts_check_update(const xls_structure_edit* info);
BrmResult cel_cache_charts_update_references(xls_structure_edit* info);

// The workbook-store operations on charts for a cached sheet (index -1 means 0).
uint32_t cel_get_embedded_chart_count(xls_sheet_t* sheet);
BrmResult cel_get_embedded_chart_list(xls_file* wb, xls_sheet_t* sheet, xls_array* out);
BrmResult cel_chart_type_unsupported(xls_sheet_t* sheet, int32_t index, bool* unsupported);
// A copy of the model's top-level record, sharing its series, axes and texts, which stay the
// entry's: *caller_frees is false. An unsupported entry or one without a chart gives zeros.
BrmResult cel_read_chart(xls_sheet_t* sheet, cel_chart_t* chart, bool* caller_frees, int32_t index);
// As cel_read_chart, but a chart of a type that is not edited is read too, afresh for the caller,
// who frees it: the entry keeps no model, so a save copies its part as it stands.
BrmResult cel_read_chart_to_draw(xls_sheet_t* sheet, cel_chart_t* chart, bool* caller_frees, int32_t index);
// The entry of a sheet's chart by index (-1 means 0), or null.
cel_cache_chart_t* cel_cache_chart_at(xls_sheet_t* sheet, int32_t index);
