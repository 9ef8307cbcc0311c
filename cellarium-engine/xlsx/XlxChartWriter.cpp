/*
 * Writes chart parts as XML from the chart model. cel_xlx_write_chart_part finds the cached chart
 * and chooses: a new chart is written whole by cel_xlx_write_new_chart, an old one is refreshed
 * and handed to the rewriter, or copied if that cannot be done. The smaller writers append their
 * pieces to one string builder, and the order of calls matters because the chart schema fixes the
 * sequence of children. Result codes are passed along, a step running only while no earlier one
 * has failed. cel_xlx_adopt_chart_parts resets the states this choice rests on, so it must run
 * after the parts are written.
 */
#include "cellarium-engine/xlsx/XlxChartWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cellarium-engine/chart/ChartValues.h"
#include "cellarium-engine/xlsx-model/CacheCharts.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx/XlxChartRewriter.h"
#include "cellarium-engine/xlsx/XlxFormulaText.h"
#include "cellarium-engine/xlsx/XlxPackageWriter.h"
#include "cellarium-engine/xlsx/XlxWriteXml.h"

namespace {

// The schema's upper limit for a gap width, in percent of the bar width. cel_xlx_write_bar_spacing
// holds larger gaps at it, whereas cel_xlx_write_stock_lines replaces them with kDefaultGap.
constexpr int32_t kMaxGap = 500;
constexpr int32_t kDefaultGap = 150;

bool Is3d(const cel_chart_t* chart) { return (chart->flags & CHART_3D) != 0; }
// A stock chart has no family of its own: it is a line chart with high-low lines. The test changes
// the group element, drops grouping and c:varyColors, and turns on series formats in
// cel_xlx_write_chart_series_list.
bool IsStock(const cel_chart_t* chart) {
  return chart->family == CHART_FAMILY_LINE && (chart->flags & CHART_HILO) != 0;
}
bool IsScatter(const cel_chart_t* chart) { return chart->family == CHART_FAMILY_SCATTER; }

// Appends an element with a val attribute and no content, the form many chart settings take.
BrmResult Empty(string_builder_t* b, const char* name, const char* value) {
  cel_xlx_attr_text val{"val", value, nullptr};
  return cel_xlx_write_tag(b, true, name, "%s", &val);
}

BrmResult EmptyInt(string_builder_t* b, const char* name, int32_t value) {
  cel_xlx_attr_int val{"val", value, 0};
  return cel_xlx_write_tag(b, true, name, "%d", &val);
}

// The colour as six lower-case hexadecimal digits, red first.
BrmResult SolidFill(string_builder_t* b, const DRGBValue& colour) {
  // Six digits and the closing zero take 7 of the 8 bytes. Red 255, green 128, blue 0 gives
  // ff8000; the colour's fourth byte is not written.
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02x%02x%02x", colour.red, colour.green, colour.blue);
  BrmResult rc = sb_add(b, "<a:solidFill>");
  if (rc == NO_ERROR) rc = Empty(b, "a:srgbClr", hex);
  return rc == NO_ERROR ? sb_add(b, "</a:solidFill>") : rc;
}

// The reverse of kSymbols in XlxChartShapes.cpp, indexed by the same codes, so reordering the
// names would swap symbols on saving. A code of 10 or more gives null, and the caller then writes
// no marker.
const char* MarkerSymbol(uint32_t symbol) {
  static const char* const kNames[] = {"none", "square", "diamond", "triangle", "x",
                                       "star", "dot",    "dash",    "circle",   "plus"};
  return symbol < sizeof kNames / sizeof kNames[0] ? kNames[symbol] : nullptr;
}

// Just slot 0 is used. An empty array gives null, which cel_xlx_write_series_formats takes as no
// format.
template <typename Format>
const Format* First(const xls_array& formats) {
  return formats.count > 0 ? static_cast<const Format*>(xls_array_slot(&formats, 0)) : nullptr;
}

}  // namespace

// c:spPr goes before c:marker, the order the schema wants inside c:ser. An automatic format adds
// nothing to c:spPr, so the element can end up without content, which leaves the look to the
// program that opens the part.
BrmResult cel_xlx_write_series_formats(string_builder_t* b, const cel_chart_series_t* series) {
  const auto* area = First<cel_chart_area_format_t>(series->area_formats);
  const auto* line = First<cel_chart_line_format_t>(series->line_formats);
  BrmResult rc = NO_ERROR;
  if (area != nullptr || line != nullptr) {
    rc = sb_add(b, "<c:spPr>");
    if (rc == NO_ERROR && area != nullptr && (area->format_flags & CHART_FORMAT_AUTOMATIC) == 0) {
      // Fill 2 is solid and 0 none; with other codes no fill element is written.
      rc = area->fill == 2 ? SolidFill(b, area->fore) : area->fill == 0 ? sb_add(b, "<a:noFill/>") : NO_ERROR;
    }
    if (rc == NO_ERROR && line != nullptr && (line->format_flags & CHART_FORMAT_AUTOMATIC) == 0) {
      rc = sb_add(b, "<a:ln>");
      // Pattern 5 is kXlxLineNone, the value Outline stores for a:noFill when a part is read.
      if (rc == NO_ERROR) rc = line->pattern == 5 ? sb_add(b, "<a:noFill/>") : SolidFill(b, line->colour);
      if (rc == NO_ERROR) rc = sb_add(b, "</a:ln>");
    }
    if (rc == NO_ERROR) rc = sb_add(b, "</c:spPr>");
  }
  const auto* marker = First<cel_chart_marker_format_t>(series->marker_formats);
  const char* symbol = marker != nullptr ? MarkerSymbol(marker->symbol) : nullptr;
  // An automatic marker, or one whose code is outside the table, is not written. An error from the
  // shape properties leaves here as well.
  if (rc != NO_ERROR || marker == nullptr || marker->automatic != 0 || symbol == nullptr) return rc;
  rc = sb_add(b, "<c:marker>");
  if (rc == NO_ERROR) rc = Empty(b, "c:symbol", symbol);
  // Sizes run from 2 to 72 points.
  const int32_t points = static_cast<int32_t>(marker->size / 20);
  // The model keeps twips, 20 to the point: 100 gives 5 points, while 30 gives 1 and is raised to
  // 2. Symbol 0, none, has no size to write.
  if (rc == NO_ERROR && marker->symbol != 0) rc = EmptyInt(b, "c:size", points < 2 ? 2 : points > 72 ? 72 : points);
  return rc == NO_ERROR ? sb_add(b, "</c:marker>") : rc;
}

namespace {

// Gives the first axis of a different type, or null if there is none; Axis then falls back on a
// fixed id.
const cel_chart_axis_t* OtherAxis(const cel_chart_t* chart, const cel_chart_axis_t* axis) {
  for (uint32_t k = 0; k < cel_chart_axis_count(chart); ++k) {
    const cel_chart_axis_t* other = cel_chart_axis_at(chart, k);
    if (other->type != axis->type) return other;
  }
  return nullptr;
}

// Null means that the axis is not written for this chart. cel_xlx_write_axis_ids and
// cel_xlx_write_chart_axes both ask here, so the model's axis ids in the group and the axis
// elements after it stay in step. Both scatter axes are value axes, pies have none, and the third
// axis type is written for 3-D charts alone.
const char* AxisElement(const cel_chart_t* chart, const cel_chart_axis_t* axis) {
  if (IsScatter(chart)) return "c:valAx";
  if (chart->family == CHART_FAMILY_PIE) return nullptr;
  if (axis->type == CHART_AXIS_CATEGORY) return "c:catAx";
  if (axis->type == CHART_AXIS_VALUE) return "c:valAx";
  return Is3d(chart) ? "c:serAx" : nullptr;
}

// Horizontal bars swap the sides: categories go to the left and values to the bottom.
const char* AxisPosition(const cel_chart_t* chart, const cel_chart_axis_t* axis) {
  const bool horizontal = (chart->flags & CHART_HORIZONTAL) != 0;
  switch (axis->type) {
    case CHART_AXIS_CATEGORY: return horizontal ? "l" : "b";
    case CHART_AXIS_VALUE: return horizontal ? "b" : "l";
    default: return horizontal ? "t" : "b";
  }
}

// The children of one axis, in the schema's sequence: c:axId, c:scaling, c:delete, c:axPos,
// gridlines, c:title, c:numFmt, tick settings, c:crossAx, then crossing and spacing.
BrmResult Axis(string_builder_t* b, const cel_chart_t* chart, const cel_chart_axis_t* axis, const char* element) {
  const bool category = std::strcmp(element, "c:catAx") == 0;
  const bool value = std::strcmp(element, "c:valAx") == 0;
  BrmResult rc = sb_add(b, '<');
  if (rc == NO_ERROR) rc = sb_add(b, element);
  if (rc == NO_ERROR) rc = sb_add(b, '>');
  // The id is the axis type plus one. cel_xlx_write_axis_ids uses the same sum, and c:crossAx
  // below names the other axis by it, so the three have to agree.
  if (rc == NO_ERROR) rc = cel_xlx_write_axis_id(b, axis->type + 1);
  if (rc == NO_ERROR) rc = sb_add(b, "<c:scaling><c:orientation val=\"minMax\"/></c:scaling><c:delete val=\"0\"/>");
  if (rc == NO_ERROR) rc = Empty(b, "c:axPos", AxisPosition(chart, axis));
  // The value axis gets major gridlines even without AXIS_MAJOR_GRID. Its type is tested as well
  // as the element, because the other axis of a scatter chart is also c:valAx and gets them
  // through the flag alone.
  const bool major = (axis->show & AXIS_MAJOR_GRID) != 0 || (value && axis->type == CHART_AXIS_VALUE);
  if (rc == NO_ERROR && major) rc = sb_add(b, "<c:majorGridlines/>");
  if (rc == NO_ERROR && (axis->show & AXIS_MINOR_GRID) != 0) rc = sb_add(b, "<c:minorGridlines/>");
  if (rc == NO_ERROR) rc = cel_xlx_write_chart_text(b, chart, &axis->title, true);
  if (rc == NO_ERROR && value) {
    brm_stack_str_t code;
    brm_stack_init(&code);
    rc = cel_xlx_utf16_to_stack(axis->number_format, &code);
    // A null or empty format writes General linked to the source cells; a format such as 0.00 is
    // written with sourceLinked 0. code is freed only after the tag is written, since format
    // points into it.
    const bool own = rc == NO_ERROR && axis->number_format != nullptr && axis->number_format[0] != 0;
    cel_xlx_attr_text format{"formatCode", own ? brm_stack_utf8(&code) : "General", nullptr};
    cel_xlx_attr_text linked{"sourceLinked", own ? "0" : "1", nullptr};
    if (rc == NO_ERROR) rc = cel_xlx_write_tag(b, true, "c:numFmt", "%s%s", &format, &linked);
    brm_stack_free(&code);
  }
  if (rc == NO_ERROR) rc = sb_add(b, "<c:majorTickMark val=\"out\"/><c:minorTickMark val=\"none\"/>");
  if (rc == NO_ERROR) rc = sb_add(b, "<c:tickLblPos val=\"nextTo\"/>");
  const cel_chart_axis_t* other = OtherAxis(chart, axis);
  if (rc == NO_ERROR) {
    // c:crossAx is required by the schema, so a chart without a second axis still gets an id here:
    // 1 for a value axis, 2 for the others.
    const uint32_t crossed = other != nullptr ? other->type + 1 : axis->type == CHART_AXIS_VALUE ? 1 : 2;
    rc = EmptyInt(b, "c:crossAx", static_cast<int32_t>(crossed));
  }
  if (rc == NO_ERROR) rc = sb_add(b, "<c:crosses val=\"autoZero\"/>");
  if (rc == NO_ERROR && category) rc = sb_add(b, "<c:auto val=\"1\"/><c:lblAlgn val=\"ctr\"/><c:lblOffset val=\"100\"/>");
  // With between, the value axis crosses between two categories, so bars stand clear of it;
  // scatter charts use midCat and cross at the position itself.
  if (rc == NO_ERROR && value && !IsScatter(chart)) rc = sb_add(b, "<c:crossBetween val=\"between\"/>");
  if (rc == NO_ERROR && value && IsScatter(chart)) rc = sb_add(b, "<c:crossBetween val=\"midCat\"/>");
  if (rc == NO_ERROR) rc = sb_add(b, "</");
  if (rc == NO_ERROR) rc = sb_add(b, element);
  return rc == NO_ERROR ? sb_add(b, '>') : rc;
}

// One text among the points is enough. Null data counts as having no text, which the loop
// condition takes care of.
bool HasText(const cel_chart_data_t* data) {
  for (uint32_t k = 0; data != nullptr && k < data->values.count; ++k) {
    const auto* v = static_cast<const xls_basic_value_t*>(xls_array_slot(&data->values, k));
    if (v->type == XLS_VALUE_TEXT) return true;
  }
  return false;
}

// The value of a cached point as a number: text counts 0; empty cells and errors have none.
bool PointNumber(const xls_basic_value_t* value, double* out) {
  switch (value->type) {
    case XLS_VALUE_INTEGER: *out = value->integer; return true;
    case XLS_VALUE_NUMBER: *out = value->number; return true;
    case XLS_VALUE_BOOLEAN: *out = value->boolean != 0 ? 1 : 0; return true;
    case XLS_VALUE_TEXT: *out = 0; return true;
    default: return false;
  }
}

// Role elements by family: scatter charts have X and Y values, the others categories and values.
const char* RoleElement(const cel_chart_t* chart, uint16_t role) {
  if (role == CHART_ROLE_X) return IsScatter(chart) ? "c:xVal" : "c:cat";
  if (role == CHART_ROLE_Y) return IsScatter(chart) ? "c:yVal" : "c:val";
  return nullptr;
}

BrmResult RoleElementOf(string_builder_t* b, const cel_chart_t* chart, const cel_chart_series_t* series,
                        uint16_t role) {
  const char* element = RoleElement(chart, role);
  // Roles other than X and Y have no element; they write nothing and are no error.
  if (element == nullptr) return NO_ERROR;
  BrmResult rc = sb_add(b, '<');
  if (rc == NO_ERROR) rc = sb_add(b, element);
  if (rc == NO_ERROR) rc = sb_add(b, '>');
  if (rc == NO_ERROR) rc = cel_xlx_write_series_reference(b, chart, series, role);
  if (rc == NO_ERROR) rc = sb_add(b, "</");
  if (rc == NO_ERROR) rc = sb_add(b, element);
  return rc == NO_ERROR ? sb_add(b, '>') : rc;
}

// The cached chart of a number, on a sheet that is not very hidden.
cel_cache_chart_t* ChartById(xls_file* wb, uint32_t id, xls_sheet_t** on) {
  // *on is set together with a hit, since the caller needs the sheet as well as the entry to get
  // at the model. Without a hit the result is null and *on stays as it was.
  for (uint32_t s = 0; s < cel_wb_sheet_count(wb); ++s) {
    cel_sheet_cache_t* sheet = cel_wb_sheet(wb, s);
    if (sheet == nullptr || sheet->state == 2) continue;
    xls_array* charts = cel_cache_charts(cel_sheet_handle_of(sheet));
    for (uint32_t k = 0; charts != nullptr && k < charts->count; ++k) {
      auto* entry = static_cast<cel_cache_chart_t*>(xls_array_slot(charts, k));
      if (entry->chart_id != id) continue;
      *on = cel_sheet_handle_of(sheet);
      return entry;
    }
  }
  return nullptr;
}

}  // namespace

// A new chart comes from the model alone and fails if there is none. An old chart goes to the
// rewriter with its former part as the source, and falls back on a copy when its model cannot be
// loaded or refreshed, so that saving does not stop at it.
BrmResult cel_xlx_write_chart_part(cel_xlx_writer_t* w, cel_zfile_ident_t* old, const char* part, xls_file* wb) {
  if (w == nullptr || part == nullptr || wb == nullptr) return generalErrNULLPointer;
  xls_sheet_t* sheet = nullptr;
  cel_cache_chart_t* entry = ChartById(wb, w->current_chart, &sheet);
  if (entry == nullptr) return generalErrUnknownError;
  cel_chart_t* chart = nullptr;
  BrmResult rc = cel_cache_chart_ptr(sheet, entry, &chart);
  // The result of loading the model is judged by state: for a new chart an error is final, because
  // no old part can stand in, whereas for an old one it leads to the copy below.
  if (entry->state == CEL_CHART_NEW) {
    if (rc != NO_ERROR) return rc;
    return chart != nullptr ? cel_xlx_write_new_chart(&w->builder, chart, cel_wb_use_1904(wb)) : generalErrUnknownError;
  }
  // A chart that cannot be parsed or refreshed travels as it was.
  if (rc == NO_ERROR && chart != nullptr) rc = cel_chart_update_values(sheet, chart);
  if (rc != NO_ERROR || chart == nullptr || old == nullptr) return cel_xlx_copy_part(w, old, part, wb);
  // Unchanged charts are rewritten too, so that their cached points match the values just updated.
  return cel_xlx_rewrite_chart_part(w, old, part, chart, entry->state == CEL_CHART_EDITED);
}

// Overwrites the NEW and EDITED states that cel_xlx_write_chart_part decides by, so calling it
// before the parts are written would send new charts down the wrong path. Plan entries that are
// omitted or have another writer are skipped, and a chart that is not found is passed over without
// an error.
BrmResult cel_xlx_adopt_chart_parts(cel_xlx_writer_t* w, xls_file* wb) {
  if (w == nullptr || wb == nullptr) return generalErrNULLPointer;
  for (uint32_t k = 0; k < w->plan.count; ++k) {
    const cel_xlx_plan_entry_t* planned = cel_xlx_plan_at(w, k);
    if (planned->kind != XLX_PART_CHART || planned->write != cel_xlx_write_chart_part ||
        planned->action == cel_xlx_action_omit) {
      continue;
    }
    xls_sheet_t* sheet = nullptr;
    cel_cache_chart_t* entry = ChartById(wb, planned->chart, &sheet);
    if (entry == nullptr) continue;
    // A chart that already has a part name keeps it; otherwise the entry gets its own copy and
    // does not depend on the plan's string.
    if (entry->part_name == nullptr) {
      entry->part_name = strdup(planned->name);
      if (entry->part_name == nullptr) return generalErrMemoryError;
    }
    entry->state = CEL_CHART_AS_READ;
  }
  return NO_ERROR;
}

// An unlisted family gives null, which cel_xlx_write_new_chart reports as
// generalErrNotImplemented. The stock test comes before the 3-D one, so a line chart with both
// flags becomes c:stockChart; scatter charts ignore the 3-D flag.
const char* cel_xlx_chart_group_element(const cel_chart_t* chart) {
  if (chart == nullptr) return nullptr;
  const bool three_d = Is3d(chart);
  switch (chart->family) {
    case CHART_FAMILY_PIE: return three_d ? "c:pie3DChart" : "c:pieChart";
    case CHART_FAMILY_BAR: return three_d ? "c:bar3DChart" : "c:barChart";
    case CHART_FAMILY_SCATTER: return "c:scatterChart";
    case CHART_FAMILY_LINE: return IsStock(chart) ? "c:stockChart" : three_d ? "c:line3DChart" : "c:lineChart";
    case CHART_FAMILY_AREA: return three_d ? "c:area3DChart" : "c:areaChart";
    default: return nullptr;
  }
}

// c:barDir, c:grouping and c:varyColors follow the schema's sequence. A plain column chart gets
// col, clustered and its vary-colours flag; pie and scatter charts get c:varyColors alone.
BrmResult cel_xlx_write_chart_group_settings(string_builder_t* b, const cel_chart_t* chart) {
  if (b == nullptr || chart == nullptr) return generalErrNULLPointer;
  BrmResult rc = NO_ERROR;
  if (chart->family == CHART_FAMILY_BAR) {
    rc = Empty(b, "c:barDir", (chart->flags & CHART_HORIZONTAL) != 0 ? "bar" : "col");
  }
  // Stock charts hold neither a grouping nor a vary-colours flag.
  if (rc != NO_ERROR || IsStock(chart)) return rc;
  // Percent is tested before stacked, so a chart that carries both flags becomes percentStacked.
  const char* grouping = (chart->flags & CHART_PERCENT) != 0   ? "percentStacked"
                         : (chart->flags & CHART_STACKED) != 0 ? "stacked"
                         : chart->family == CHART_FAMILY_BAR   ? "clustered"
                         : chart->family == CHART_FAMILY_LINE || chart->family == CHART_FAMILY_AREA ? "standard"
                                                                                                    : nullptr;
  if (grouping != nullptr) rc = Empty(b, "c:grouping", grouping);
  if (rc == NO_ERROR) rc = Empty(b, "c:varyColors", (chart->flags & CHART_VARY_COLOURS) != 0 ? "1" : "0");
  return rc;
}

// Families other than bar write nothing. A gap of 600 is held at 500 and a negative one at 0.
BrmResult cel_xlx_write_bar_spacing(string_builder_t* b, const cel_chart_t* chart) {
  if (b == nullptr || chart == nullptr) return generalErrNULLPointer;
  if (chart->family != CHART_FAMILY_BAR) return NO_ERROR;
  const int32_t gap = chart->gap < 0 ? 0 : chart->gap > kMaxGap ? kMaxGap : chart->gap;
  BrmResult rc = EmptyInt(b, "c:gapWidth", gap);
  // The schema has no c:overlap in a 3-D bar group, so those charts stop after the gap.
  if (rc != NO_ERROR || Is3d(chart)) return rc;
  // Stacked bars overlap fully; clustered ones keep the overlap read with the chart.
  const bool stacked = (chart->flags & (CHART_STACKED | CHART_PERCENT)) != 0;
  const int32_t overlap = stacked ? 100 : chart->overlap < -100 ? -100 : chart->overlap > 100 ? 100 : chart->overlap;
  // 0 is what a reader assumes when c:overlap is absent, so it is left out.
  return overlap != 0 ? EmptyInt(b, "c:overlap", overlap) : NO_ERROR;
}

// The two switches let a caller ask for the lines and the bars separately, but the model must call
// for them as well. The lines go by CHART_HILO, the bars by has_drop_bars and the line family, so
// a line chart that is not a stock chart can have up and down bars too.
BrmResult cel_xlx_write_stock_lines(string_builder_t* b, const cel_chart_t* chart, bool hi_low, bool up_down) {
  if (b == nullptr || chart == nullptr) return generalErrNULLPointer;
  BrmResult rc = NO_ERROR;
  if (hi_low && (chart->flags & CHART_HILO) != 0) rc = sb_add(b, "<c:hiLowLines/>");
  if (rc != NO_ERROR || !up_down || chart->has_drop_bars == 0 || chart->family != CHART_FAMILY_LINE) return rc;
  // A gap of 501 or more becomes 150 here, not 500 as for bars.
  const int32_t gap = chart->drop_bar_gap > kMaxGap ? kDefaultGap : chart->drop_bar_gap;
  rc = sb_add(b, "<c:upDownBars>");
  if (rc == NO_ERROR) rc = EmptyInt(b, "c:gapWidth", gap);
  return rc == NO_ERROR ? sb_add(b, "<c:upBars/><c:downBars/></c:upDownBars>") : rc;
}

BrmResult cel_xlx_write_axis_id(string_builder_t* b, uint32_t id) {
  return EmptyInt(b, "c:axId", static_cast<int32_t>(id));
}

// These ids go inside the chart group and refer to the axis elements that cel_xlx_write_chart_axes
// writes after it.
BrmResult cel_xlx_write_axis_ids(string_builder_t* b, const cel_chart_t* chart) {
  if (b == nullptr || chart == nullptr) return generalErrNULLPointer;
  BrmResult rc = NO_ERROR;
  for (uint32_t k = 0; rc == NO_ERROR && k < cel_chart_axis_count(chart); ++k) {
    const cel_chart_axis_t* axis = cel_chart_axis_at(chart, k);
    if (AxisElement(chart, axis) != nullptr) rc = cel_xlx_write_axis_id(b, axis->type + 1);
  }
  if (rc == NO_ERROR && Is3d(chart) && chart->family != CHART_FAMILY_PIE && !IsStock(chart)) {
    rc = cel_xlx_write_axis_id(b, 0);
  }
  return rc;
}

// kind limits the output to one axis type, so a caller can put a single axis in its place;
// kXlxAllAxes writes them in the model's order. Axes are siblings of the chart group in
// c:plotArea, so the group's end tag has to be written first.
BrmResult cel_xlx_write_chart_axes(string_builder_t* b, const cel_chart_t* chart, uint32_t kind) {
  if (b == nullptr || chart == nullptr) return generalErrNULLPointer;
  for (uint32_t k = 0; k < cel_chart_axis_count(chart); ++k) {
    const cel_chart_axis_t* axis = cel_chart_axis_at(chart, k);
    const char* element = AxisElement(chart, axis);
    if (element == nullptr || (kind != kXlxAllAxes && axis->type != kind)) continue;
    const BrmResult rc = Axis(b, chart, axis, element);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

// The packed formula is turned back into text against the chart's own sheet and escaped for XML.
// text starts null, so freeing it does no harm when the conversion gave nothing.
BrmResult cel_xlx_write_formula_text(string_builder_t* b, const cel_chart_t* chart, const xls_packed_expr_t* formula) {
  if (b == nullptr || chart == nullptr || formula == nullptr) return generalErrNULLPointer;
  uint16_t* text = nullptr;
  BrmResult rc = cel_xlx_formula_text(chart->sheet, 0, 0, formula, &text);
  if (rc == NO_ERROR) rc = cel_xlx_add_escaped_utf16(b, text);
  std::free(text);
  return rc;
}

// Points without a value are left out but keep their place, because the caller's index goes on
// counting: 5, empty, 7 writes idx 0 and 2 while c:ptCount says 3. In a numeric cache a text is
// written as 0.
BrmResult cel_xlx_write_cached_point(string_builder_t* b, uint32_t index, const xls_basic_value_t* value, bool text) {
  if (b == nullptr || value == nullptr) return generalErrNULLPointer;
  double number = 0;
  const bool as_text = text && value->type == XLS_VALUE_TEXT;
  if (!as_text && !PointNumber(value, &number)) return NO_ERROR;
  cel_xlx_attr_int idx{"idx", static_cast<int32_t>(index), 0};
  BrmResult rc = cel_xlx_write_tag(b, false, "c:pt", "%d", &idx);
  if (rc == NO_ERROR) rc = sb_add(b, "<c:v>");
  if (rc == NO_ERROR && as_text) rc = cel_xlx_add_escaped_utf16(b, value->text);
  if (rc == NO_ERROR && !as_text) {
    char buffer[kXlxNumberBuffer];
    rc = sb_add(b, cel_xlx_format_number(buffer, number));
  }
  return rc == NO_ERROR ? sb_add(b, "</c:v></c:pt>") : rc;
}

// Writes the formula and cached points of one role. A role without a formula is an error, which is
// why cel_xlx_write_chart_series asks for X before writing it; a series without a Y formula fails.
// If there is no data, the cache is written with a count of 0.
BrmResult cel_xlx_write_series_reference(string_builder_t* b, const cel_chart_t* chart,
                                         const cel_chart_series_t* series, uint16_t role) {
  if (b == nullptr || chart == nullptr || series == nullptr) return generalErrNULLPointer;
  const xls_packed_expr_t* formula = cel_chart_get_series_expr(const_cast<cel_chart_series_t*>(series), role);
  if (formula == nullptr) return generalErrUnknownError;
  const cel_chart_data_t* data = find_data_from_role(series, role);
  // Category labels keep their text; values are numbers.
  const bool text = role == CHART_ROLE_X && !IsScatter(chart) && HasText(data);
  // text picks the opening tags here and the closing tags at the end, so the pairs match. The
  // categories Jan and 2 give a string cache holding both; 1 and 2 give a numeric one.
  BrmResult rc = sb_add(b, text ? "<c:strRef><c:f>" : "<c:numRef><c:f>");
  if (rc == NO_ERROR) rc = cel_xlx_write_formula_text(b, chart, formula);
  if (rc == NO_ERROR) rc = sb_add(b, text ? "</c:f><c:strCache>" : "</c:f><c:numCache><c:formatCode>General</c:formatCode>");
  const uint32_t count = data != nullptr ? data->values.count : 0;
  if (rc == NO_ERROR) rc = EmptyInt(b, "c:ptCount", static_cast<int32_t>(count));
  for (uint32_t k = 0; rc == NO_ERROR && k < count; ++k) {
    rc = cel_xlx_write_cached_point(b, k, static_cast<const xls_basic_value_t*>(xls_array_slot(&data->values, k)), text);
  }
  if (rc != NO_ERROR) return rc;
  return sb_add(b, text ? "</c:strCache></c:strRef>" : "</c:numCache></c:numRef>");
}

// c:idx keeps the series' own index, while c:order is its place in the list. Name, formats,
// categories and values follow in the schema's sequence. Categories are optional and left out
// without a formula.
BrmResult cel_xlx_write_chart_series(string_builder_t* b, const cel_chart_t* chart, const cel_chart_series_t* series,
                                     uint32_t order, bool formats) {
  if (b == nullptr || chart == nullptr || series == nullptr) return generalErrNULLPointer;
  BrmResult rc = sb_add(b, "<c:ser>");
  if (rc == NO_ERROR) rc = EmptyInt(b, "c:idx", static_cast<int32_t>(series->index));
  if (rc == NO_ERROR) rc = EmptyInt(b, "c:order", static_cast<int32_t>(order));
  if (rc == NO_ERROR) rc = cel_xlx_write_chart_text(b, chart, &series->title, false);
  if (rc == NO_ERROR && formats) rc = cel_xlx_write_series_formats(b, series);
  if (rc == NO_ERROR && cel_chart_get_series_expr(const_cast<cel_chart_series_t*>(series), CHART_ROLE_X) != nullptr) {
    rc = RoleElementOf(b, chart, series, CHART_ROLE_X);
  }
  if (rc == NO_ERROR) rc = RoleElementOf(b, chart, series, CHART_ROLE_Y);
  return rc == NO_ERROR ? sb_add(b, "</c:ser>") : rc;
}

// from lets a caller append just the series after those already written, with c:order still
// counted from the start of the list. Series formats are passed on for stock charts alone.
BrmResult cel_xlx_write_chart_series_list(string_builder_t* b, const cel_chart_t* chart, uint32_t from) {
  if (b == nullptr || chart == nullptr) return generalErrNULLPointer;
  const bool formats = IsStock(chart);
  const uint32_t count = cel_chart_series_count(chart);
  for (uint32_t k = from; k < count; ++k) {
    const BrmResult rc = cel_xlx_write_chart_series(b, chart, cel_chart_series_at(chart, k), k, formats);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

// text is a slice of a longer string, but cel_xlx_add_escaped_utf16 gets no length, so the slice
// is copied and closed with a zero. A count of 0 gives a paragraph with an empty run, which keeps
// a blank line.
BrmResult cel_xlx_write_rich_paragraph(string_builder_t* b, const uint16_t* text, uint32_t count) {
  if (b == nullptr) return generalErrNULLPointer;
  auto* line = static_cast<uint16_t*>(std::malloc((size_t{count} + 1) * sizeof(uint16_t)));
  if (line == nullptr) return generalErrMemoryError;
  for (uint32_t k = 0; k < count; ++k) line[k] = text[k];
  line[count] = 0;
  BrmResult rc = sb_add(b, "<a:p><a:pPr><a:defRPr/></a:pPr><a:r><a:rPr lang=\"en-US\"/><a:t>");
  if (rc == NO_ERROR) rc = cel_xlx_add_escaped_utf16(b, line);
  std::free(line);
  return rc == NO_ERROR ? sb_add(b, "</a:t></a:r></a:p>") : rc;
}

// Splits at line feeds, the reverse of how RichText joins paragraphs on reading. The c:layout at
// the end is a child of c:title, so this suits titles and not series names.
BrmResult cel_xlx_write_rich_text(string_builder_t* b, const uint16_t* text) {
  if (b == nullptr) return generalErrNULLPointer;
  BrmResult rc = sb_add(b, "<c:tx><c:rich><a:bodyPr/><a:lstStyle/>");
  // One paragraph per line; a carriage return before a line feed belongs to the break.
  const uint16_t* start = text;
  // The closing zero ends a paragraph as well: A, CR, LF, B gives the paragraphs A and B, and a
  // line feed at the very end gives an empty last one. A null text skips the loop and writes no
  // paragraph.
  for (const uint16_t* p = text; rc == NO_ERROR && p != nullptr; ++p) {
    if (*p != '\n' && *p != 0) continue;
    uint32_t count = static_cast<uint32_t>(p - start);
    if (*p == '\n' && count > 0 && start[count - 1] == '\r') --count;
    rc = cel_xlx_write_rich_paragraph(b, start, count);
    if (*p == 0) break;
    start = p + 1;
  }
  return rc == NO_ERROR ? sb_add(b, "</c:rich></c:tx><c:layout/>") : rc;
}

// Serves titles with wrapper and series names without it. With neither text nor formula nothing is
// written, so an untitled chart or axis gets no c:title. A formula takes precedence, and the text
// then goes into its cache.
BrmResult cel_xlx_write_chart_text(string_builder_t* b, const cel_chart_t* chart, const cel_chart_text_t* text,
                                   bool wrapper) {
  if (b == nullptr || chart == nullptr || text == nullptr) return generalErrNULLPointer;
  const bool has_text = text->text != nullptr && text->text[0] != 0;
  if (!has_text && text->has_formula == 0) return NO_ERROR;
  BrmResult rc = wrapper ? sb_add(b, "<c:title>") : NO_ERROR;
  if (rc == NO_ERROR && text->has_formula != 0) {
    rc = sb_add(b, "<c:tx><c:strRef><c:f>");
    if (rc == NO_ERROR) rc = cel_xlx_write_formula_text(b, chart, &text->formula);
    if (rc == NO_ERROR) rc = sb_add(b, "</c:f>");
    // A formula held as unparsed text is written with its c:f alone, without a cache.
    if (rc == NO_ERROR && (text->formula.flags & EXPR_PACKED_UNPARSED_TEXT) == 0) {
      rc = sb_add(b, "<c:strCache><c:ptCount val=\"1\"/><c:pt idx=\"0\"><c:v>");
      if (rc == NO_ERROR) rc = cel_xlx_add_escaped_utf16(b, text->text);
      if (rc == NO_ERROR) rc = sb_add(b, "</c:v></c:pt></c:strCache>");
    }
    if (rc == NO_ERROR) rc = sb_add(b, "</c:strRef></c:tx>");
  } else if (rc == NO_ERROR && wrapper) {
    // In the schema a title's c:tx takes a reference or rich text, whereas a series name takes a
    // reference or a plain c:v, hence the two branches.
    rc = cel_xlx_write_rich_text(b, text->text);
  } else if (rc == NO_ERROR) {
    rc = sb_add(b, "<c:tx><c:v>");
    if (rc == NO_ERROR) rc = cel_xlx_add_escaped_utf16(b, text->text);
    if (rc == NO_ERROR) rc = sb_add(b, "</c:v></c:tx>");
  }
  if (rc == NO_ERROR && wrapper) rc = sb_add(b, "<c:overlay val=\"0\"/></c:title>");
  return rc;
}

// Builds the whole part in document order: title, 3-D view, the group with its series and axis
// ids, the axes, the legend and the closing settings. The family is checked before anything is
// added to b, so an unsupported chart leaves the builder as it was.
BrmResult cel_xlx_write_new_chart(string_builder_t* b, const cel_chart_t* chart, bool dates_1904) {
  if (b == nullptr || chart == nullptr) return generalErrNULLPointer;
  const char* group = cel_xlx_chart_group_element(chart);
  if (group == nullptr) return generalErrNotImplemented;
  BrmResult rc = sb_add(b, kXlxDeclaration);
  if (rc == NO_ERROR) {
    rc = sb_add(b,
                "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
                "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">");
  }
  if (rc == NO_ERROR) rc = Empty(b, "c:date1904", dates_1904 ? "1" : "0");
  if (rc == NO_ERROR) rc = sb_add(b, "<c:lang val=\"en-US\"/><c:chart>");
  if (rc == NO_ERROR) rc = cel_xlx_write_chart_text(b, chart, &chart->title, true);
  if (rc == NO_ERROR) rc = sb_add(b, "<c:autoTitleDeleted val=\"0\"/>");
  if (rc == NO_ERROR && Is3d(chart)) {
    rc = sb_add(b, chart->family == CHART_FAMILY_PIE
                       ? "<c:view3D><c:rotX val=\"30\"/><c:perspective val=\"30\"/></c:view3D>"
                       : "<c:view3D><c:rAngAx val=\"1\"/></c:view3D>");
  }
  if (rc == NO_ERROR) rc = sb_add(b, "<c:plotArea><c:layout/><");
  if (rc == NO_ERROR) rc = sb_add(b, group);
  if (rc == NO_ERROR) rc = sb_add(b, '>');
  if (rc == NO_ERROR && IsScatter(chart)) rc = sb_add(b, "<c:scatterStyle val=\"lineMarker\"/>");
  if (rc == NO_ERROR) rc = cel_xlx_write_chart_group_settings(b, chart);
  if (rc == NO_ERROR) rc = cel_xlx_write_chart_series_list(b, chart, 0);
  // This call and the next write nothing for charts they do not fit, so no family test is needed
  // here. Their elements have to follow the series inside the group.
  if (rc == NO_ERROR) rc = cel_xlx_write_bar_spacing(b, chart);
  if (rc == NO_ERROR) rc = cel_xlx_write_stock_lines(b, chart, true, true);
  // c:firstSliceAng belongs to c:pieChart; the schema does not allow it in c:pie3DChart.
  if (rc == NO_ERROR && chart->family == CHART_FAMILY_PIE && !Is3d(chart)) rc = sb_add(b, "<c:firstSliceAng val=\"0\"/>");
  if (rc == NO_ERROR && chart->family != CHART_FAMILY_PIE) rc = cel_xlx_write_axis_ids(b, chart);
  if (rc == NO_ERROR) rc = sb_add(b, "</");
  if (rc == NO_ERROR) rc = sb_add(b, group);
  if (rc == NO_ERROR) rc = sb_add(b, '>');
  if (rc == NO_ERROR) rc = cel_xlx_write_chart_axes(b, chart, kXlxAllAxes);
  if (rc == NO_ERROR) rc = sb_add(b, "</c:plotArea><c:legend><c:legendPos val=\"r\"/><c:layout/><c:overlay val=\"0\"/></c:legend>");
  if (rc == NO_ERROR) rc = sb_add(b, "<c:plotVisOnly val=\"1\"/>");
  static const char* const kBlanks[] = {"gap", "span", "zero"};
  // The test keeps the index inside the table: 0 gives gap, 1 span and 2 zero, and a larger code
  // leaves the element out.
  if (rc == NO_ERROR && chart->blanks_as < 3) rc = Empty(b, "c:dispBlanksAs", kBlanks[chart->blanks_as]);
  return rc == NO_ERROR ? sb_add(b, "</c:chart></c:chartSpace>") : rc;
}
