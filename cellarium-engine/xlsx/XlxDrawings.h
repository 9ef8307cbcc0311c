// Charts reached through drawings: a worksheet's drawing holds one anchor per embedded object, and
// a graphic frame holding a c:chart names the chart part by a relationship; a chart sheet's drawing
// holds the one chart that fills it. Listing a sheet's charts fills cache entries (name, anchor,
// part, chart number, whether the type is drawn) without parsing the charts.
#pragma once

#include <cstdint>

#include "cellarium-engine/xlsx-model/CacheCharts.h"
#include "cellarium-engine/xlsx/XlxPackage.h"
#include "cellarium-engine/xlsx/XlxWalk.h"

// Graphic-frame names are kept to this many bytes of UTF-8, never cut inside a character.
constexpr uint32_t kXlxChartNameBytes = 31;

// The embedded charts of a worksheet appended to entries (cel_cache_chart_t), in drawing order.
BrmResult cel_xlx_get_embedded_charts(void* ident, xls_array* entries);
// A chart sheet's one entry; a chart sheet without a chart still gets one, without a part.
BrmResult cel_xlx_get_sheet_chart(void* ident, xls_array* entries);
// The package's next chart number for a new chart.
void cel_xlx_new_chart_id(void* ident, cel_cache_chart_t* entry);
// A relationship id for the sheet's drawing (legacy: the comments' drawing); a sheet keeps at most
// one of each, so a second call adds nothing.
BrmResult cel_xlx_add_drawing(void* ident, bool legacy);
// Records a drawing element of the sheet part (the worksheet reader calls it).
BrmResult cel_xlx_add_drawing_rel(cel_sheet_ident_t* ident, bool legacy, const char* id);
// Frees both drawing lists of the ident.
void cel_xlx_free_drawings_array(cel_sheet_ident_t* ident);

// One anchor element, from the start tag the walker holds to its end tag: kind and numbers into the
// entry's anchor, the frame's name into its title, the chart's relationship id into id (owned,
// std::malloc). generalErrItemNotFound for an anchor that holds no chart.
BrmResult cel_xlx_read_chart_anchor(cel_xlx_walker* w, cel_cache_chart_t* entry, char** id);
// The next anchor holding a chart inside the xdr:wsDr of depth root_depth; generalErrItemNotFound
// at its end.
BrmResult cel_xlx_next_chart_anchor(cel_xlx_walker* w, int32_t root_depth, cel_cache_chart_t* entry, char** id);
// The name as a chart's name: at most kXlxChartNameBytes bytes, whole characters, in UTF-16.
uint16_t* cel_xlx_chart_name(const char* utf8);
