// Charts reached through drawings: a worksheet's drawing holds one anchor per embedded object, and
// a graphic frame holding a c:chart names the chart part by a relationship; a chart sheet's drawing
// holds the one chart that fills it. Listing a sheet's charts fills cache entries (name, anchor,
// part, chart number, whether the type is drawn) without parsing the charts.
#pragma once

#include <cstdint>
#include <vector>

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
// The part of the sheet's legacy drawing (the comments' drawing) when its relationship names a part
// the package holds, else null; *out is the caller's to release (str8_unuse).
BrmResult cel_xlx_legacy_drawing_part(cel_sheet_ident_t* ident, cel_zfile_ident_t* package, brm_str8_t** out);
// Frees both drawing lists of the ident.
void cel_xlx_free_drawings_array(cel_sheet_ident_t* ident);

// A chart a drawing holds: its entry (anchor, frame name) and its relationship id (owned, std::malloc).
// A chart inside a group of shapes knows its own rectangle in EMUs from the group's top-left corner
// (placed), and the outermost group's extent in EMUs, the size its writer gave the anchor
// (group_cx, group_cy); the others fill their anchor.
struct cel_xlx_drawn_chart_t {
  cel_cache_chart_t entry;
  char* id;
  bool placed;
  int64_t x, y, cx, cy;
  int64_t group_cx, group_cy;
};

// The charts of one drawing in drawing order; frees what it still holds.
struct cel_xlx_drawn_charts {
  std::vector<cel_xlx_drawn_chart_t> list;

  cel_xlx_drawn_charts() = default;
  cel_xlx_drawn_charts(const cel_xlx_drawn_charts&) = delete;
  cel_xlx_drawn_charts& operator=(const cel_xlx_drawn_charts&) = delete;
  ~cel_xlx_drawn_charts() { Drop(0); }
  // Frees the charts from position first on and removes them.
  void Drop(size_t first);
};

// One anchor element, from the start tag the walker holds to its end tag: every chart it holds (in
// its graphic frame, inside grouped shapes, or in the branch of an alternate-content block that
// holds charts) appended with the anchor's kind and numbers and the frame's name. A chart inside a
// group sits where the group's transforms put its frame, measured from the anchor's top-left corner;
// one whose group or frame has no usable transform fills the anchor.
// generalErrItemNotFound for an anchor that holds no chart; an anchor that fails adds nothing.
BrmResult cel_xlx_read_chart_anchor(cel_xlx_walker* w, cel_xlx_drawn_charts* charts);
// Every chart of the xdr:wsDr whose start tag the walker holds, read up to its end tag; anchors may
// stand in alternate-content blocks too.
BrmResult cel_xlx_read_drawing_charts(cel_xlx_walker* w, cel_xlx_drawn_charts* charts);
// The name as a chart's name: at most kXlxChartNameBytes bytes, whole characters, in UTF-16.
uint16_t* cel_xlx_chart_name(const char* utf8);
