/*
 * Turns one DrawingML chart part into a chart model, and in a second, shorter pass takes from such
 * a part just the title, a chart number and whether its chart type is supported. Both passes are
 * nested walks over one tokenizer: a handler looks at the walker's current item, sets consumed
 * when it reads the element's content itself, and ends the walk by returning anything but
 * NO_ERROR. ChartPart fills the model as elements arrive, so the current group and series are kept
 * as members, and what depends on the whole plot area or on the style number is settled
 * afterwards. Summary stops at the first chart group. The tokenizer must already stand on the part
 * before either walk looks for the root.
 */
#include "cellarium-engine/xlsx/XlxChartReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cellarium-engine/calc/ParserWorkbookModel.h"
#include "cellarium-engine/chart/ChartStyle.h"
#include "cellarium-engine/util/CNumericLocale.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/xlsx-model/SheetList.h"
#include "cellarium-engine/xlsx/XlxXml.h"

// Each row gives the element, its chart family, whether it is 3-D and whether the summary reports
// it as supported. The full read ignores the last column: c:bubbleChart is read as a scatter chart
// although the summary marks it unsupported. The row with the null element ends the search, so new
// rows go before it.
const cel_xlx_chart_group_t cel_xlx_chart_groups[] = {
    {"c:area3DChart", CHART_FAMILY_AREA, true, true},
    {"c:areaChart", CHART_FAMILY_AREA, false, true},
    {"c:bar3DChart", CHART_FAMILY_BAR, true, true},
    {"c:barChart", CHART_FAMILY_BAR, false, true},
    {"c:bubbleChart", CHART_FAMILY_SCATTER, false, false},
    {"c:doughnutChart", CHART_FAMILY_PIE, false, true},
    {"c:line3DChart", CHART_FAMILY_LINE, true, true},
    {"c:lineChart", CHART_FAMILY_LINE, false, true},
    {"c:ofPieChart", kXlxChartFamilyNone, false, false},
    {"c:pie3DChart", CHART_FAMILY_PIE, true, true},
    {"c:pieChart", CHART_FAMILY_PIE, false, true},
    {"c:radarChart", kXlxChartFamilyNone, false, false},
    {"c:scatterChart", CHART_FAMILY_SCATTER, false, true},
    {"c:stockChart", CHART_FAMILY_LINE, false, true},
    {"c:surface3DChart", CHART_FAMILY_SURFACE, true, false},
    {"c:surfaceChart", CHART_FAMILY_SURFACE, false, false},
    {nullptr, 0, false, false},
};

// Compares names without their prefix, so a part that binds the chart namespace to another prefix
// still matches. A null name or an element that is no chart group gives null; otherwise the result
// points into the static table and is not to be freed.
const cel_xlx_chart_group_t* cel_xlx_find_chart_group(const char* element) {
  for (const cel_xlx_chart_group_t* g = cel_xlx_chart_groups; element != nullptr && g->element != nullptr; ++g) {
    if (std::strcmp(xml_local_name(g->element), xml_local_name(element)) == 0) return g;
  }
  return nullptr;
}

namespace {

constexpr int32_t kDefaultGap = 150;
// Upper bound of both gap widths, that of the bars and that of the up and down bars, whose
// conversion also divides by it.
constexpr int32_t kMaxGap = 500;
constexpr int32_t kMaxOverlap = 100;
// Stands for the series as a whole where a point index is expected, so real point indexes have to
// stay below it.
constexpr uint16_t kNoPoint = kChartWholeSeries;

// A signed decimal attribute; false when absent or no number.
bool SignedAttribute(const DXMLTokenizerItem& item, const char* name, int64_t* out) {
  // On failure the output is left alone, which lets a caller preset a default and ignore the
  // result, as the gap width does.
  const char* value = cel_xlx_attribute(&item, name);
  if (value == nullptr) return false;
  char* end = nullptr;
  const long long v = std::strtoll(value, &end, 10);
  // No digits were read. Text after the digits is accepted, so "50%" gives 50, and a number too
  // large for 64 bits comes back as the nearest limit, which the callers then clamp.
  if (end == value) return false;
  *out = v;
  return true;
}

// Callers clamp before they narrow to 16 bits; the other way round 70000 would already have
// wrapped to 4464.
int64_t Clamp(int64_t v, int64_t low, int64_t high) { return v < low ? low : v > high ? high : v; }

// The formula slot of a value role and its valid byte; none for roles beyond the table.
bool RoleFormula(cel_chart_series_t* s, uint16_t role, xls_packed_expr_t** formula, uint8_t** valid) {
  // Formula and valid byte are handed out as a pair because they must change together. For a role
  // without a slot both pointers stay as the caller set them.
  switch (role) {
    case CHART_ROLE_Y: *formula = &s->y_formula, *valid = &s->has_y_formula; return true;
    case CHART_ROLE_X: *formula = &s->x_formula, *valid = &s->has_x_formula; return true;
    case CHART_ROLE_LABEL: *formula = &s->label_formula, *valid = &s->has_label_formula; return true;
    case CHART_ROLE_BUBBLE: *formula = &s->bubble_formula, *valid = &s->has_bubble_formula; return true;
    case CHART_ROLE_Y_PLUS: *formula = &s->y_plus_formula, *valid = &s->has_y_plus_formula; return true;
    case CHART_ROLE_X_PLUS: *formula = &s->x_plus_formula, *valid = &s->has_x_plus_formula; return true;
    case CHART_ROLE_Y_MINUS: *formula = &s->y_minus_formula, *valid = &s->has_y_minus_formula; return true;
    case CHART_ROLE_X_MINUS: *formula = &s->x_minus_formula, *valid = &s->has_x_minus_formula; return true;
    default: return false;
  }
}

bool Number(const char* text, double* out) {
  char* end = nullptr;
  // File numbers use a point as the decimal sign whatever the user's locale is. The plain strtod,
  // which follows the current locale, is the fallback when no numeric locale could be had.
  const locale_t c = c_numeric_locale();
  const double v = c != (locale_t)0 ? strtod_l(text, &end, c) : std::strtod(text, &end);
  if (end == text) return false;
  *out = v;
  return true;
}

// Reads one part and is then done: the group counter and the axis ids start at zero and are not
// reset between runs. It owns none of the objects it points to.
class ChartPart {
 public:
  // w_ is the walker inside the reader, not a second one. Helpers that take r_ and walks that take
  // w_ therefore advance the same position in the part.
  ChartPart(cel_xlx_chart_reader_t* r, cel_chart_t* chart, cel_cache_chart_t* entry)
      : r_(r), w_(&r->w), chart_(chart), entry_(entry) {}

  BrmResult Run() {
    BrmResult rc = cel_xlx_find_root(w_, "c:chartSpace");
    if (rc != NO_ERROR) return rc;
    rc = cel_xlx_for_each_child(w_, [this](cel_xlx_walker* w, bool* consumed) { return Space(w, consumed); });
    if (rc != NO_ERROR) return rc;
    // Comes last because it needs the style number and works on a chart whose groups and series
    // are complete. A failed walk returns before it, leaving a partly filled chart without the
    // style's formats.
    return add_chart_style_formats(entry_->style, chart_, r_->callbacks);
  }

 private:
  // --- chart space, chart, plot area ---------------------------------------------------------------

  BrmResult Space(cel_xlx_walker* w, bool* consumed) {
    // Runs for the children of the root and, through the recursion at its end, for those of any
    // wrapper.
    const DXMLTokenizerItem& item = w->item;
    // Tested before the start tag check because c:style is normally an empty element. A later one
    // replaces an earlier one, so where alternate content holds several, the last one read stays.
    if (xml_is_local(item, "c:style")) {
      uint32_t style = 0;
      if (cel_xlx_get_uint_attribute(&item, "val", &style) != NO_ERROR) return generalErrItemNotFound;
      entry_->style = style;
      return NO_ERROR;
    }
    // Everything below needs child elements, so empty elements, text and the like are passed over.
    if (item.type != xmlItemStartTag) return NO_ERROR;
    *consumed = true;
    if (xml_is_local(item, "c:spPr")) return ShapeProperties(nullptr, &chart_->chart_area);
    if (xml_is_local(item, "c:chart")) {
      return cel_xlx_for_each_child(w, [this](cel_xlx_walker* c, bool* in) { return Chart(c, in); });
    }
    // Wrappers (the alternate content of newer writers) are crossed as if their children stood here.
    return cel_xlx_for_each_child(w, [this](cel_xlx_walker* c, bool* in) { return Space(c, in); });
  }

  BrmResult Chart(cel_xlx_walker* w, bool* consumed) {
    const DXMLTokenizerItem& item = w->item;
    // Two values are translated, "zero" to 2 and "span" to 1; any other value, or none, keeps what
    // the chart was initialised with.
    if (xml_is_local(item, "c:dispBlanksAs")) {
      const char* value = cel_xlx_attribute(&item, "val");
      if (value != nullptr && std::strcmp(value, "zero") == 0) chart_->blanks_as = 2;
      if (value != nullptr && std::strcmp(value, "span") == 0) chart_->blanks_as = 1;
      return NO_ERROR;
    }
    if (item.type != xmlItemStartTag) return NO_ERROR;
    if (xml_is_local(item, "c:title")) {
      *consumed = true;
      return cel_xlx_read_chart_text(r_, &chart_->title);
    }
    if (xml_is_local(item, "c:plotArea")) {
      *consumed = true;
      const BrmResult rc = cel_xlx_for_each_child(w, [this](cel_xlx_walker* p, bool* in) { return PlotArea(p, in); });
      // Has to wait for the end of the plot area: telling primary from secondary takes the axis
      // ids of all groups and of all axes.
      if (rc == NO_ERROR) ResolveGroups();
      return rc;
    }
    return NO_ERROR;
  }

  // Axes and chart groups count also as empty elements.
  BrmResult PlotArea(cel_xlx_walker* w, bool* consumed) {
    // consumed is set in advance because each branch that matches reads its element to the end. An
    // element that matches nothing is handed back to the walk by clearing it again.
    const DXMLTokenizerItem& item = w->item;
    *consumed = true;
    if (xml_is_local(item, "c:catAx") || xml_is_local(item, "c:valAx") || xml_is_local(item, "c:dateAx")) {
      return Axis();
    }
    if (xml_is_local(item, "c:spPr")) return ShapeProperties(&chart_->plot_frame, &chart_->plot_area);
    // Tried after the axes and the frame, since any name outside the group table simply gives null
    // here.
    const cel_xlx_chart_group_t* group = cel_xlx_find_chart_group(item.text);
    if (group != nullptr) return Group(*group);
    *consumed = false;
    return NO_ERROR;
  }

  // A caller passes null for the half it has no place for: the chart area has no line here, an
  // axis no area. The properties are applied after a complete read, so a failed read leaves both
  // formats as they were.
  BrmResult ShapeProperties(cel_chart_line_format_t* line, cel_chart_area_format_t* area) {
    cel_xlx_shape_properties_t properties{};
    const BrmResult rc = cel_xlx_read_shape_properties(r_, &properties);
    if (rc == NO_ERROR) cel_xlx_apply_shape_properties(line, area, properties);
    return rc;
  }

  // --- chart groups --------------------------------------------------------------------------------

  // A combination chart runs this per group: the last group decides the family, the 3-D and the
  // horizontal bit; the other bits any group sets stay. Each group also keeps its own type, for
  // drawing the groups apart.
  BrmResult Group(const cel_xlx_chart_group_t& group) {
    // The flags are set aside so that the group starts from its own bits. For a horizontal stacked
    // bar group followed by a line group, the line group starts at 0, and the merge at the end
    // keeps stacked from the first but drops horizontal.
    const uint8_t before = chart_->flags;
    chart_->family = group.family;
    chart_->flags = group.three_d ? CHART_3D : 0;
    chart_->gap = kDefaultGap;
    // Groups past the limit share the last slot, which keeps every array indexed by group_ in
    // bounds; the last group read is the one that slot describes.
    group_ = groups_read_ < kChartGroupLimit ? groups_read_ : kChartGroupLimit - 1;
    // Counts on past the limit but stops at the largest value, as a wrap to 0 would make a
    // combination chart look like a plot without groups.
    if (groups_read_ < UINT32_MAX) ++groups_read_;
    group_overlap_ = 0;
    // The slot may have been used by an earlier group past the limit, whose axis ids must not be
    // mixed with the new ones.
    group_axis_id_count_[group_] = 0;
    const BrmResult rc =
        cel_xlx_for_each_child(w_, [this](cel_xlx_walker* w, bool* consumed) { return GroupItem(w, consumed); });
    // High-low lines drawn without a line (LibreOffice gives every line chart such) make no stock
    // chart of a line chart: its lines would not be drawn.
    const bool stock = std::strcmp(xml_local_name(group.element), "stockChart") == 0;
    // Done after the group's children, when the outline of the high-low lines is known, and before
    // the flags are stored, so that the group's entry and the chart agree. A real stock chart
    // keeps the bit in any case.
    if (!stock && group.family == CHART_FAMILY_LINE && chart_->hilo_line.pattern == kXlxLineNone) {
      chart_->flags = static_cast<uint8_t>(chart_->flags & ~CHART_HILO);
    }
    // Stored before the merge below, so the entry holds the bits of this group alone and not those
    // inherited from earlier groups.
    chart_->groups[group_] = cel_chart_group_t{group.family, chart_->flags, chart_->gap, group_overlap_, 0};
    chart_->flags = static_cast<uint8_t>((before & ~(CHART_HORIZONTAL | CHART_3D)) | chart_->flags);
    return rc;
  }

  // After the plot area: a plot of one group keeps no groups. In a combination chart the axes the
  // first group does not use are the secondary ones, and so is every group plotted against one.
  void ResolveGroups() {
    // Example: the first group names axes 1 and 2, the second 3 and 4. Ids 3 and 4 are not among
    // the first group's, so the second group and the axes carrying those ids become secondary.
    chart_->group_count = 0;
    if (groups_read_ < 2) return;
    chart_->group_count = groups_read_ < kChartGroupLimit ? groups_read_ : kChartGroupLimit;
    // With no axis named by the first group there is nothing to compare with, and every other axis
    // would count as secondary.
    if (group_axis_id_count_[0] == 0) return;
    const auto primary = [this](uint32_t id) {
      for (uint32_t k = 0; k < group_axis_id_count_[0]; ++k) {
        if (group_axis_ids_[0][k] == id) return true;
      }
      return false;
    };
    for (uint32_t g = 1; g < chart_->group_count; ++g) {
      for (uint32_t k = 0; k < group_axis_id_count_[g]; ++k) {
        // One foreign axis is enough: a group on axes 1 and 3 is secondary even though it shares
        // axis 1 with the first group.
        if (!primary(group_axis_ids_[g][k])) chart_->groups[g].secondary = 1;
      }
    }
    // Ids are kept for the first kAxisIdLimit axes, while the model may hold more; the smaller
    // number keeps both lookups in range.
    const uint32_t known = std::min(chart_->axes.count, kAxisIdLimit);
    for (uint32_t a = 0; a < known; ++a) {
      // An axis whose id was missing or unreadable stays primary, because its id slot says
      // nothing.
      if (axis_has_id_[a] && !primary(axis_ids_[a])) cel_chart_axis_at(chart_, a)->secondary = 1;
    }
  }

  BrmResult GroupItem(cel_xlx_walker* w, bool* consumed) {
    // Most items here are empty elements that carry a val attribute, so they are matched whatever
    // their item type. consumed is set just for start tags.
    const DXMLTokenizerItem& item = w->item;
    const char* value = cel_xlx_attribute(&item, "val");
    if (xml_is_local(item, "c:barDir")) {
      // The group's flags begin without this bit, so a bar group with no c:barDir, or with an
      // unknown direction, is drawn as upright columns.
      if (value != nullptr && std::strcmp(value, "bar") == 0) chart_->flags |= CHART_HORIZONTAL;
      if (value != nullptr && std::strcmp(value, "col") == 0) chart_->flags &= ~CHART_HORIZONTAL;
    } else if (xml_is_local(item, "c:grouping")) {
      Grouping(value);
    } else if (xml_is_local(item, "c:varyColors")) {
      // The schema's boolean, whose default is true.
      const bool vary = cel_xlx_get_bool_attribute(&item, "val", true);
      chart_->flags = static_cast<uint8_t>(vary ? chart_->flags | CHART_VARY_COLOURS : chart_->flags & ~CHART_VARY_COLOURS);
    } else if (xml_is_local(item, "c:bandFmts")) {
      *consumed = item.type == xmlItemStartTag;
      return cel_xlx_for_each_child(w, [this](cel_xlx_walker* b, bool* in) -> BrmResult {
        if (b->item.type != xmlItemStartTag || !xml_is_local(b->item, "c:bandFmt")) return NO_ERROR;
        *in = true;
        return BandFormat(b);
      });
    } else if (xml_is_local(item, "c:wireframe")) {
      // Like c:varyColors, the element without a val attribute counts as true.
      chart_->wireframe = cel_xlx_get_bool_attribute(&item, "val", true) ? 1 : 0;
    } else if (xml_is_local(item, "c:hiLowLines")) {
      // Their outline too: some writers give every line chart high-low lines that are not drawn.
      chart_->flags |= CHART_HILO;
      *consumed = item.type == xmlItemStartTag;
      // The outline goes to hilo_line, whose pattern Group looks at after the walk to decide
      // whether CHART_HILO stays set.
      return cel_xlx_for_each_child(w, [this](cel_xlx_walker* h, bool* in) -> BrmResult {
        if (h->item.type != xmlItemStartTag || !xml_is_local(h->item, "c:spPr")) return NO_ERROR;
        *in = true;
        return ShapeProperties(&chart_->hilo_line, nullptr);
      });
    } else if (xml_is_local(item, "c:upDownBars")) {
      *consumed = item.type == xmlItemStartTag;
      return UpDownBars();
    } else if (xml_is_local(item, "c:gapWidth")) {
      int64_t gap = kDefaultGap;
      // The result is ignored on purpose: without a usable number gap stays at 150. The clamp then
      // keeps it within 0 to 500, so 700 becomes 500.
      SignedAttribute(item, "val", &gap);
      chart_->gap = static_cast<int16_t>(Clamp(gap, 0, kMaxGap));
    } else if (xml_is_local(item, "c:overlap")) {
      int64_t overlap = 0;
      // Unlike the gap width, an overlap without a number ends the read with an error.
      if (!SignedAttribute(item, "val", &overlap)) return generalErrItemNotFound;
      chart_->overlap = static_cast<int16_t>(Clamp(overlap, -kMaxOverlap, kMaxOverlap));
      // Kept per group as well, because chart_->overlap still holds the previous group's value
      // when a group has no c:overlap, while this one starts at 0 for each group.
      group_overlap_ = chart_->overlap;
    } else if (xml_is_local(item, "c:axId")) {
      uint32_t id = 0;
      uint32_t& n = group_axis_id_count_[group_];
      // The bound is checked before the id is stored; ids past the third and unreadable ones are
      // dropped without an error.
      if (cel_xlx_get_uint_attribute(&item, "val", &id) == NO_ERROR && n < kGroupAxisIds) group_axis_ids_[group_][n++] = id;
    } else if (xml_is_local(item, "c:ser") && item.type == xmlItemStartTag) {
      *consumed = true;
      // Reached for a start tag only, so an empty c:ser adds no series.
      return Series();
    }
    return NO_ERROR;
  }

  // One c:bandFmt: its c:idx names the band (a band past the model's last is not kept), its c:spPr
  // the band's fill.
  BrmResult BandFormat(cel_xlx_walker* w) {
    // The limit itself means "no band yet". A c:bandFmt whose index is missing or unreadable keeps
    // it and is dropped at the end.
    uint32_t band = kChartBandLimit;
    cel_chart_area_format_t fill{};
    // Until a c:spPr says otherwise the band is filled automatically, which is also what a
    // c:bandFmt with nothing but its index stores.
    fill.fill = 1;
    fill.format_flags = CHART_FORMAT_AUTOMATIC;
    const BrmResult rc = cel_xlx_for_each_child(w, [this, &band, &fill](cel_xlx_walker* b, bool* in) -> BrmResult {
      if (xml_is_local(b->item, "c:idx")) {
        if (cel_xlx_get_uint_attribute(&b->item, "val", &band) != NO_ERROR) band = kChartBandLimit;
        return NO_ERROR;
      }
      if (b->item.type != xmlItemStartTag || !xml_is_local(b->item, "c:spPr")) return NO_ERROR;
      *in = true;
      return ShapeProperties(nullptr, &fill);
    });
    // Stored after the walk, so it does not matter whether the index or the fill came first. The
    // comparison also guards the array against indexes taken from the part.
    if (rc == NO_ERROR && band < kChartBandLimit) chart_->bands[band] = fill;
    return rc;
  }

  // A value not listed here, or none, leaves the flags unchanged.
  void Grouping(const char* value) {
    if (value == nullptr) return;
    if (std::strcmp(value, "percentStacked") == 0) {
      // Percent is a form of stacking, so both bits are set together; plain stacking below clears
      // the percent bit again.
      chart_->flags |= CHART_STACKED | CHART_PERCENT;
    } else if (std::strcmp(value, "stacked") == 0) {
      chart_->flags = static_cast<uint8_t>((chart_->flags | CHART_STACKED) & ~CHART_PERCENT);
    } else if (std::strcmp(value, "clustered") == 0 || std::strcmp(value, "standard") == 0) {
      chart_->flags &= static_cast<uint8_t>(~(CHART_STACKED | CHART_PERCENT));
    }
  }

  BrmResult UpDownBars() {
    // The defaults come first because c:upBars and c:downBars may lack a shape or be missing
    // altogether; the bars are then drawn with automatic formats.
    chart_->has_drop_bars = 1;
    chart_->drop_bar_area.format_flags |= CHART_FORMAT_AUTOMATIC;
    chart_->drop_bar_frame.format_flags |= CHART_FORMAT_AUTOMATIC;
    chart_->drop_bar_area.fill = 1;
    return cel_xlx_for_each_child(w_, [this](cel_xlx_walker* w, bool* consumed) -> BrmResult {
      const DXMLTokenizerItem& item = w->item;
      if (xml_is_local(item, "c:gapWidth")) {
        int64_t gap = 0;
        if (!SignedAttribute(item, "val", &gap)) return generalErrItemNotFound;
        // Turns the gap round and scales it from 0..500 to 300..0, so a wider gap gives a smaller
        // number: 0 gives 300, 150 gives 350 * 300 / 500 = 210 and 500 gives 0. Multiplying before
        // dividing keeps the integer result exact enough.
        chart_->drop_bar_gap = static_cast<uint16_t>((kMaxGap - Clamp(gap, 0, kMaxGap)) * 300 / kMaxGap);
        return NO_ERROR;
      }
      // Up and down bars share one area and one frame in the model, so where both give a property
      // the one read last stays.
      if (item.type != xmlItemStartTag || !(xml_is_local(item, "c:upBars") || xml_is_local(item, "c:downBars"))) {
        return NO_ERROR;
      }
      *consumed = true;
      return cel_xlx_for_each_child(w, [this](cel_xlx_walker* b, bool* in) -> BrmResult {
        if (b->item.type != xmlItemStartTag || !xml_is_local(b->item, "c:spPr")) return NO_ERROR;
        *in = true;
        cel_xlx_shape_properties_t properties{};
        const BrmResult rc = cel_xlx_read_shape_properties(r_, &properties);
        if (rc != NO_ERROR) return rc;
        // Just what the element states is taken over. A stated fill becomes 2, a stated absence of
        // fill 0, and silence leaves the automatic 1 from above.
        if (properties.fill_given) {
          chart_->drop_bar_area.fill = properties.fill ? 2 : 0;
          chart_->drop_bar_area.back = properties.fill_colour;
        }
        if (properties.line_given) {
          chart_->drop_bar_frame.pattern = properties.line_pattern;
          chart_->drop_bar_frame.colour = properties.line_colour;
        }
        return NO_ERROR;
      });
    });
  }

  // --- axes ----------------------------------------------------------------------------------------

  BrmResult Axis() {
    // A scatter chart's first value axis is its X axis.
    const bool value = xml_is_local(w_->item, "c:valAx");
    // In a scatter chart both axes are c:valAx: the first, met while the model has no axes,
    // becomes the category kind and the second the value kind. The family was set by Group, so
    // this relies on the chart groups standing before the axes in the plot area.
    const bool x = !value || (chart_->family == CHART_FAMILY_SCATTER && chart_->axes.count == 0);
    cel_chart_axis_t axis{};
    cel_chart_axis_init(&axis, x ? CHART_AXIS_CATEGORY : CHART_AXIS_VALUE);
    // The index the axis will get when it is inserted at the end. Its id is kept under the same
    // index, which is how ResolveGroups finds the axis again.
    const uint32_t n = chart_->axes.count;
    if (n < kAxisIdLimit) axis_has_id_[n] = false;
    BrmResult rc = cel_xlx_for_each_child(w_, [this, &axis, n](cel_xlx_walker* w, bool* consumed) {
      return AxisItem(w, consumed, &axis, n);
    });
    if (rc == NO_ERROR) rc = xls_array_insert(&chart_->axes, n, &axis);
    // After a successful insert the array has taken over the title and number format the axis
    // holds; after any failure they still belong to the local axis and are freed here.
    if (rc != NO_ERROR) cel_chart_axis_free(&axis);
    return rc;
  }

  BrmResult AxisItem(cel_xlx_walker* w, bool* consumed, cel_chart_axis_t* axis, uint32_t n) {
    const DXMLTokenizerItem& item = w->item;
    // The tests up to the start tag check come first because these elements are often empty ones.
    // Most of them set their value and fall through, as at most one name can match.
    if (xml_is_local(item, "c:axId") && n < kAxisIdLimit) {
      axis_has_id_[n] = cel_xlx_get_uint_attribute(&item, "val", &axis_ids_[n]) == NO_ERROR;
    }
    // A deleted axis is not drawn; its grid lines still are.
    if (xml_is_local(item, "c:delete") && cel_xlx_get_bool_attribute(&item, "val", true)) {
      axis->show = static_cast<uint8_t>(axis->show & ~AXIS_LINE);
    }
    if (xml_is_local(item, "c:majorGridlines")) axis->show |= AXIS_MAJOR_GRID;
    if (xml_is_local(item, "c:minorGridlines")) axis->show |= AXIS_MINOR_GRID;
    // A fixed unit and its automatic bit change together: the bit is cleared once a number has
    // been read, so an axis without the element keeps its automatic unit.
    if (xml_is_local(item, "c:majorUnit")) return Double(item, &axis->major_unit, &axis->scale_flags, AXIS_AUTO_MAJOR);
    if (xml_is_local(item, "c:minorUnit")) return Double(item, &axis->minor_unit, &axis->scale_flags, AXIS_AUTO_MINOR);
    if (xml_is_local(item, "c:numFmt")) return NumberFormat(item, axis);
    if (item.type != xmlItemStartTag) return NO_ERROR;
    if (xml_is_local(item, "c:scaling")) {
      *consumed = true;
      return cel_xlx_for_each_child(w, [axis](cel_xlx_walker* s, bool*) -> BrmResult {
        if (xml_is_local(s->item, "c:min")) return Double(s->item, &axis->min, &axis->scale_flags, AXIS_AUTO_MIN);
        if (xml_is_local(s->item, "c:max")) return Double(s->item, &axis->max, &axis->scale_flags, AXIS_AUTO_MAX);
        return NO_ERROR;
      });
    }
    if (xml_is_local(item, "c:title")) {
      *consumed = true;
      return cel_xlx_read_chart_text(r_, &axis->title);
    }
    if (xml_is_local(item, "c:spPr")) {
      *consumed = true;
      return ShapeProperties(&axis->line, nullptr);
    }
    return NO_ERROR;
  }

  // Shared by the units and the scale limits. An element that is present but has no number ends
  // the read instead of falling back to automatic.
  static BrmResult Double(const DXMLTokenizerItem& item, double* out, uint8_t* flags, uint8_t automatic) {
    if (cel_xlx_get_double_attribute(&item, "val", out) != NO_ERROR) return generalErrItemNotFound;
    *flags &= static_cast<uint8_t>(~automatic);
    return NO_ERROR;
  }

  static BrmResult NumberFormat(const DXMLTokenizerItem& item, cel_chart_axis_t* axis) {
    brm_stack_str_t code;
    BrmResult rc = cel_xlx_get_text_attribute(&item, "formatCode", &code, true);
    if (rc == NO_ERROR) {
      // A repeated c:numFmt replaces the earlier text, which is freed first.
      std::free(axis->number_format);
      axis->number_format = cel_xlx_dup_utf16(brm_stack_utf8(&code));
      if (axis->number_format == nullptr) rc = generalErrMemoryError;
    }
    brm_stack_free(&code);
    // A missing formatCode is no error and leaves the axis as it was; running out of memory still
    // is one.
    return rc == generalErrItemNotFound ? NO_ERROR : rc;
  }

  // --- series --------------------------------------------------------------------------------------

  BrmResult Series() {
    // The model owns the new series. series_ points to it while its element is walked and is set
    // anew by the next c:ser.
    cel_chart_series_t* series = cel_chart_add_series(chart_);
    if (series == nullptr) return generalErrMemoryError;
    series->show_lines = 1;
    series->text_categories = 0;
    // Ties the series to its group's slot; a series of a group past the limit is tied to the last
    // slot.
    series->group = static_cast<uint8_t>(group_);
    series_ = series;
    return cel_xlx_for_each_child(w_, [this](cel_xlx_walker* w, bool* consumed) { return SeriesItem(w, consumed); });
  }

  BrmResult SeriesItem(cel_xlx_walker* w, bool* consumed) {
    const DXMLTokenizerItem& item = w->item;
    if (xml_is_local(item, "c:idx")) {
      uint32_t index = 0;
      // Without a readable index the series keeps the one it got when it was added.
      if (cel_xlx_get_uint_attribute(&item, "val", &index) == NO_ERROR) series_->index = index;
      return NO_ERROR;
    }
    if (item.type != xmlItemStartTag) return NO_ERROR;
    *consumed = true;
    if (xml_is_local(item, "c:tx")) return SeriesName();
    if (xml_is_local(item, "c:val") || xml_is_local(item, "c:yVal")) return RoleData(CHART_ROLE_Y);
    if (xml_is_local(item, "c:cat")) {
      // Category and x values both fill the X role; this flag is what still tells them apart
      // later.
      series_->text_categories = 1;
      return RoleData(CHART_ROLE_X);
    }
    if (xml_is_local(item, "c:xVal")) return RoleData(CHART_ROLE_X);
    if (xml_is_local(item, "c:bubbleSize")) return RoleData(CHART_ROLE_BUBBLE);
    if (xml_is_local(item, "c:errBars")) return ErrorBars();
    if (xml_is_local(item, "c:spPr")) return PointShape(kNoPoint);
    if (xml_is_local(item, "c:marker")) return Marker(kNoPoint);
    if (xml_is_local(item, "c:dPt")) return DataPoint();
    *consumed = false;
    return NO_ERROR;
  }

  // The series name: its cached text and formula, and the text once more as the label role's point.
  BrmResult SeriesName() {
    BrmResult rc = cel_xlx_read_cell_text(r_, &series_->title);
    // Without a cached text there is nothing to offer as a label, so the label role is not
    // created, even if the name has a formula.
    if (rc != NO_ERROR || series_->title.text == nullptr) return rc;
    cel_chart_data_t* data = find_data_from_role(series_, CHART_ROLE_LABEL);
    if (data == nullptr) data = add_data_role(series_, CHART_ROLE_LABEL);
    if (data == nullptr) return generalErrMemoryError;
    // Label data that already has values is kept, so a second c:tx adds no further point.
    if (data->values.count != 0) return NO_ERROR;
    xls_basic_value_t point{};
    point.type = XLS_VALUE_TEXT;
    point.text = series_->title.text;
    return cel_chart_data_append(data, &point);
  }

  // The direction chooses the role of the values that follow, so c:errDir has to arrive before
  // c:plus and c:minus.
  BrmResult ErrorBars() {
    bool y = false;
    return cel_xlx_for_each_child(w_, [this, &y](cel_xlx_walker* w, bool* consumed) -> BrmResult {
      const DXMLTokenizerItem& item = w->item;
      if (xml_is_local(item, "c:errDir")) {
        const char* value = cel_xlx_attribute(&item, "val");
        y = value != nullptr && std::strcmp(value, "y") == 0;
      }
      if (item.type != xmlItemStartTag) return NO_ERROR;
      *consumed = true;
      if (xml_is_local(item, "c:plus")) return RoleData(y ? CHART_ROLE_Y_PLUS : CHART_ROLE_X_PLUS);
      if (xml_is_local(item, "c:minus")) return RoleData(y ? CHART_ROLE_Y_MINUS : CHART_ROLE_X_MINUS);
      return cel_xlx_skip(w);
    });
  }

  // A point's or the series' shape: what the element leaves out stays as the series has it, and
  // automatic where the series says nothing.
  BrmResult PointShape(uint16_t point) {
    cel_xlx_shape_properties_t properties{};
    BrmResult rc = cel_xlx_read_shape_properties(r_, &properties);
    // Must run before the formats are looked up and added: a point's format added to an empty list
    // would become the series' first one.
    if (rc == NO_ERROR) rc = WholeSeriesFormatsFirst(point);
    if (rc != NO_ERROR) return rc;
    // Copies, not references: the format inherited from the series or the chart stays as it is,
    // and the copy is given the point's index. A point 3 that states just a fill thus keeps the
    // series' line and gets its own area.
    cel_chart_line_format_t line = *cel_chart_series_line_format(chart_, series_, point);
    cel_chart_area_format_t area = *cel_chart_series_area_format(chart_, series_, point);
    line.point = point;
    area.point = point;
    cel_xlx_apply_shape_properties(&line, &area, properties);
    rc = cel_chart_add_line_format_to_series(series_, &line);
    return rc == NO_ERROR ? cel_chart_add_area_format_to_series(series_, &area) : rc;
  }

  // The model hands a point without a format of its own the series' first format, so a series
  // whose first format would be a point's gets the whole-series format (the chart's automatic one)
  // in front of it.
  BrmResult WholeSeriesFormatsFirst(uint16_t point) {
    // A format for the whole series needs nothing in front of it.
    if (point == kNoPoint) return NO_ERROR;
    BrmResult rc = NO_ERROR;
    // The three lists are checked one by one, since a series may already have, say, a line format
    // but no marker format.
    if (series_->line_formats.count == 0) rc = cel_chart_add_line_format_to_series(series_, &chart_->series_line);
    if (rc == NO_ERROR && series_->area_formats.count == 0) {
      rc = cel_chart_add_area_format_to_series(series_, &chart_->series_area);
    }
    if (rc == NO_ERROR && series_->marker_formats.count == 0) {
      rc = cel_chart_add_marker_format_to_series(series_, &chart_->series_marker);
    }
    return rc;
  }

  BrmResult Marker(uint16_t point) {
    // Starts from an empty format, not from a copy of the series' marker as PointShape does for
    // lines and areas.
    cel_chart_marker_format_t marker{};
    marker.point = point;
    BrmResult rc = WholeSeriesFormatsFirst(point);
    if (rc == NO_ERROR) rc = cel_xlx_read_marker(r_, &marker);
    return rc == NO_ERROR ? cel_chart_add_marker_format_to_series(series_, &marker) : rc;
  }

  BrmResult DataPoint() {
    // Holds until c:idx has been read, so c:idx has to stand before the shape and the marker for
    // these to reach the right point.
    uint16_t point = kNoPoint;
    return cel_xlx_for_each_child(w_, [this, &point](cel_xlx_walker* w, bool* consumed) -> BrmResult {
      const DXMLTokenizerItem& item = w->item;
      if (xml_is_local(item, "c:idx")) {
        uint32_t index = 0;
        if (cel_xlx_get_uint_attribute(&item, "val", &index) != NO_ERROR) return generalErrItemNotFound;
        // The last index of 16 bits stands for the whole series.
        if (index >= kNoPoint) return generalErrUnknownError;
        point = static_cast<uint16_t>(index);
        return NO_ERROR;
      }
      if (item.type != xmlItemStartTag) return NO_ERROR;
      if (xml_is_local(item, "c:spPr")) {
        *consumed = true;
        return PointShape(point);
      }
      if (xml_is_local(item, "c:marker")) {
        *consumed = true;
        return Marker(point);
      }
      return NO_ERROR;
    });
  }

  // --- values --------------------------------------------------------------------------------------

  // One role element: its numbers or texts with their formula; literal strings and multi-level
  // references are crossed and give nothing.
  BrmResult RoleData(uint16_t role) {
    // The role's data is created before its content is read, so a role whose content gives no
    // values is still present in the model, with no points.
    cel_chart_data_t* data = add_data_role(series_, role);
    return data != nullptr ? RoleDataInside(role, data) : generalErrMemoryError;
  }

  // Calls itself for any element that is not a known reference or number list. In c:strLit neither
  // the points nor their texts match, which is why literal strings leave nothing behind.
  BrmResult RoleDataInside(uint16_t role, cel_chart_data_t* data) {
    return cel_xlx_for_each_child(w_, [this, role, data](cel_xlx_walker* w, bool* consumed) -> BrmResult {
      if (w->item.type != xmlItemStartTag) return NO_ERROR;
      *consumed = true;
      const bool text = xml_is_local(w->item, "c:strRef");
      // Text or number is decided here by the kind of reference and passed down, as the points
      // themselves look the same in both.
      if (text || xml_is_local(w->item, "c:numRef") || xml_is_local(w->item, "c:numLit")) return Values(role, data, text);
      return RoleDataInside(role, data);
    });
  }

  // Serves two levels: the reference with its c:f, and the cache inside it with c:ptCount and the
  // points. c:ptCount must come before the first c:pt, because Point refuses an index beyond the
  // points already made.
  BrmResult Values(uint16_t role, cel_chart_data_t* data, bool text) {
    return cel_xlx_for_each_child(w_, [this, role, data, text](cel_xlx_walker* w, bool* consumed) -> BrmResult {
      const DXMLTokenizerItem& item = w->item;
      if (xml_is_local(item, "c:ptCount")) return PointCount(item, data);
      if (item.type != xmlItemStartTag) return NO_ERROR;
      *consumed = true;
      if (xml_is_local(item, "c:f")) return Formula(role);
      if (xml_is_local(item, "c:pt")) return Point(data, text);
      // Skipped explicitly, since the recursion below would otherwise search the extension for
      // formulas and points.
      if (xml_is_local(item, "c:extLst")) return cel_xlx_skip(w);
      // The cache of a reference (c:numCache, c:strCache) holds the points.
      return Values(role, data, text);
    });
  }

  BrmResult Formula(uint16_t role) {
    xls_packed_expr_t* formula = nullptr;
    uint8_t* valid = nullptr;
    string_builder_t text{};
    // The text is read even for a role without a formula slot, so that the walker moves past the
    // element; it is then dropped.
    BrmResult rc = cel_xlx_chart_element_text(r_, &text, false);
    if (rc == NO_ERROR && RoleFormula(series_, role, &formula, &valid)) {
      // An earlier formula of the same role is released first. Its valid byte is cleared before
      // parsing, so a failed parse cannot leave a freed formula marked as present.
      if (*valid) expr_free(formula, 1);
      *valid = 0;
      rc = cel_xlx_parse_chart_formula(r_, text.data == nullptr ? "" : text.data, formula, valid);
    }
    sb_free(&text);
    return rc;
  }

  // Empty points up to the announced count, checked before anything is allocated.
  static BrmResult PointCount(const DXMLTokenizerItem& item, cel_chart_data_t* data) {
    uint32_t count = 0;
    if (cel_xlx_get_uint_attribute(&item, "val", &count) != NO_ERROR) return generalErrItemNotFound;
    // The count comes from the part and decides how much memory is taken, so a number above the
    // limit is refused outright.
    if (count > kXlxMaxChartPoints) return generalErrUnknownError;
    xls_array* values = &data->values;
    // The step is set to the number of points still missing, which is what the loop below inserts:
    // 500 when none are held and 500 are announced. A count below what is held changes nothing, so
    // points already there stay.
    if (count > values->count) values->step = count - values->count;
    while (values->count < count) {
      const BrmResult rc = xls_array_insert(values, values->count, nullptr);
      if (rc != NO_ERROR) return rc;
    }
    return NO_ERROR;
  }

  BrmResult Point(cel_chart_data_t* data, bool text) {
    uint32_t index = 0;
    if (cel_xlx_get_uint_attribute(&w_->item, "idx", &index) != NO_ERROR) return generalErrItemNotFound;
    // Points are placed by index, not by order of arrival. Indexes the cache leaves out stay as
    // the empty points PointCount made, and one past the announced count ends the read.
    if (index >= data->values.count) return generalErrUnknownError;
    bool found = false;
    BrmResult rc = cel_xlx_for_each_child(w_, [&](cel_xlx_walker* w, bool* consumed) -> BrmResult {
      if (w->item.type != xmlItemStartTag || !xml_is_local(w->item, "c:v")) return NO_ERROR;
      *consumed = true;
      found = true;
      string_builder_t value{};
      BrmResult read = cel_xlx_chart_element_text(r_, &value, false);
      if (read == NO_ERROR) read = SetPoint(data, index, value.data == nullptr ? "" : value.data, text);
      sb_free(&value);
      return read;
    });
    // A c:pt without a c:v is an error, whereas an empty c:v is read as an empty string.
    if (rc == NO_ERROR && !found) rc = generalErrItemNotFound;
    return rc;
  }

  static BrmResult SetPoint(cel_chart_data_t* data, uint32_t index, const char* value, bool text) {
    auto* point = static_cast<xls_basic_value_t*>(xls_array_slot(&data->values, index));
    // The slot may already hold a value when an index comes twice; its text is released before the
    // slot is cleared and the later value takes its place.
    xls_free_basic_value(point);
    *point = xls_basic_value_t{};
    if (text) {
      point->text = cel_xlx_dup_utf16(value);
      // The type is set after this check, so running out of memory leaves an empty point and not a
      // text point without text.
      if (point->text == nullptr) return generalErrMemoryError;
      point->type = XLS_VALUE_TEXT;
      return NO_ERROR;
    }
    // A cached error (#N/A) is no number: the point stays a gap.
    if (Number(value, &point->number)) point->type = XLS_VALUE_NUMBER;
    return NO_ERROR;
  }

  cel_xlx_chart_reader_t* r_;
  cel_xlx_walker* w_;
  cel_chart_t* chart_;
  cel_cache_chart_t* entry_;
  // Null until the first c:ser; the series handlers are reached through Series alone, which sets
  // it.
  cel_chart_series_t* series_ = nullptr;
  // The chart groups read so far, the one being read, and the axis ids each group and each axis
  // name (axes beyond the first few stay primary).
  static constexpr uint32_t kGroupAxisIds = 3;
  static constexpr uint32_t kAxisIdLimit = 16;
  // May exceed kChartGroupLimit, unlike group_, which is an array index.
  uint32_t groups_read_ = 0;
  uint32_t group_ = 0;
  int16_t group_overlap_ = 0;
  uint32_t group_axis_ids_[kChartGroupLimit][kGroupAxisIds] = {};
  uint32_t group_axis_id_count_[kChartGroupLimit] = {};
  // Indexed like the model's axes, with axis_has_id_ telling which entries were really read, as 0
  // could be a real id.
  uint32_t axis_ids_[kAxisIdLimit] = {};
  bool axis_has_id_[kAxisIdLimit] = {};
};

// --- summary pass -----------------------------------------------------------------------------------

// Ends the summary's walk once the first chart group has decided.
constexpr BrmResult kGroupDecided = 0x0737FFFF;

// Gathers what is needed to list a chart without building its model, so no chart object is
// involved and no colour callbacks are passed.
class Summary {
 public:
  Summary(cel_sheet_ident_t* ident, const char* part, cel_cache_chart_t* entry)
      : ident_(ident), part_(part), entry_(entry), r_(cel_xlx_chart_reader_of(ident, nullptr)) {}

  BrmResult Run() {
    // Pessimistic start: a part that fails before its plot area stays marked unsupported. Reaching
    // the plot area sets 0, and the first known group then decides.
    entry_->unsupported = 1;
    cel_xlx_part_context context{};
    // r_ already holds the package's tokenizer; this call puts that tokenizer on the part, so it
    // has to come before the search for the root.
    BrmResult rc = cel_xlx_reset_on_part(ident_->package, &context, part_);
    if (rc == NO_ERROR) rc = cel_xlx_find_root(&r_.w, "c:chartSpace");
    if (rc == NO_ERROR) {
      rc = cel_xlx_for_each_child(&r_.w, [this](cel_xlx_walker* w, bool* consumed) -> BrmResult {
        if (w->item.type != xmlItemStartTag || !xml_is_local(w->item, "c:chart")) return NO_ERROR;
        *consumed = true;
        chart_ = true;
        // Each part with a c:chart start tag takes the next number of the package, even when
        // reading its content fails afterwards.
        entry_->chart_id = ident_->package->next_chart_number++;
        const BrmResult read = cel_xlx_for_each_child(w, [this](cel_xlx_walker* c, bool* in) { return ChartItem(c, in); });
        // Nothing after c:chart matters, so a normal end of its content also stops the outer walk.
        // Real errors pass through unchanged.
        return read == NO_ERROR ? kGroupDecided : read;
      });
    }
    // The stop code is internal and must not reach the caller. For a bar chart it travels from the
    // plot area walk through both outer walks to here and becomes NO_ERROR.
    if (rc == kGroupDecided) rc = NO_ERROR;
    if (rc == NO_ERROR && !plot_area_) rc = generalErrItemNotFound;
    if (rc != NO_ERROR) return rc;
    // Set last, so a part name on the entry means that the whole summary succeeded.
    entry_->part_name = dup(part_);
    return entry_->part_name != nullptr ? NO_ERROR : generalErrMemoryError;
  }

 private:
  BrmResult ChartItem(cel_xlx_walker* w, bool* consumed) {
    if (w->item.type != xmlItemStartTag) return NO_ERROR;
    // The title is seen because it stands before the plot area, where the walk ends at the first
    // known group.
    if (xml_is_local(w->item, "c:title")) {
      *consumed = true;
      return Title();
    }
    if (!xml_is_local(w->item, "c:plotArea")) return NO_ERROR;
    *consumed = true;
    plot_area_ = true;
    entry_->unsupported = 0;
    return cel_xlx_for_each_child(w, [this](cel_xlx_walker* p, bool*) -> BrmResult {
      const cel_xlx_chart_group_t* group = cel_xlx_find_chart_group(p->item.text);
      if (group == nullptr) return NO_ERROR;
      // For c:radarChart the table says not supported, so 1 is stored again over the 0 set above.
      entry_->unsupported = group->supported ? 0 : 1;
      return kGroupDecided;
    });
  }

  // The chart's title replaces the frame's name when it has a text or a formula.
  BrmResult Title() {
    cel_chart_text_t title{};
    const BrmResult rc = cel_xlx_read_chart_text(&r_, &title);
    // A failed or empty title releases whatever was read and leaves the entry's present title in
    // place.
    if (rc != NO_ERROR || (title.text == nullptr && !title.has_formula)) {
      cel_chart_free_text(&title);
      return rc;
    }
    // The old title is freed before the struct is overwritten. The entry then owns the new
    // strings, which is why the local title is not freed on this path.
    cel_chart_free_text(&entry_->title);
    entry_->title = title;
    return NO_ERROR;
  }

  cel_sheet_ident_t* ident_;
  const char* part_;
  cel_cache_chart_t* entry_;
  cel_xlx_chart_reader_t r_;
  bool chart_ = false;
  bool plot_area_ = false;
};

}  // namespace

// Each step tolerates null, so the result may lack a tokenizer, a sheet or a workbook;
// cel_xlx_read_chart_part refuses a reader without a tokenizer. The reader borrows the package's
// tokenizer and does not open a part.
cel_xlx_chart_reader_t cel_xlx_chart_reader_of(cel_sheet_ident_t* ident, const cel_chart_callbacks* callbacks) {
  xls_sheet_t* sheet = ident != nullptr ? ident->sheet : nullptr;
  xls_file* wb = sheet != nullptr ? cel_wb_from_sheet(sheet) : nullptr;
  DXMLTokenizer* tokenizer = ident != nullptr && ident->package != nullptr ? ident->package->tokenizer : nullptr;
  return cel_xlx_chart_reader_t{cel_xlx_walker{tokenizer, DXMLTokenizerItem{}, nullptr}, sheet,
                                xls_parser_workbook_of(wb), callbacks};
}

// Expects a chart that is already initialised and a tokenizer already placed at the start of the
// part; neither is done here.
BrmResult cel_xlx_read_chart_part(cel_xlx_chart_reader_t* reader, cel_chart_t* chart, cel_cache_chart_t* entry) {
  if (reader == nullptr || reader->w.tokenizer == nullptr || chart == nullptr || entry == nullptr) {
    return generalErrNULLPointer;
  }
  return ChartPart(reader, chart, entry).Run();
}

// ident must point to a cel_sheet_ident_t, as the cast cannot check it.
BrmResult cel_xlx_get_chart_file(void* ident, const char* part, cel_cache_chart_t* entry, cel_chart_t* chart,
                                 const cel_chart_callbacks* callbacks) {
  auto* sheet = static_cast<cel_sheet_ident_t*>(ident);
  if (sheet == nullptr || sheet->package == nullptr || part == nullptr || entry == nullptr || chart == nullptr) {
    return generalErrNULLPointer;
  }
  // Comes before the first step that can fail on the part's content, so after any error past the
  // null check the chart is initialised and can be freed in the usual way.
  cel_chart_init(chart, &sheet->package->pool);
  chart->sheet = sheet->sheet;
  cel_xlx_part_context context{};
  const BrmResult rc = cel_xlx_reset_on_part(sheet->package, &context, part);
  if (rc != NO_ERROR) return rc;
  cel_xlx_chart_reader_t reader = cel_xlx_chart_reader_of(sheet, callbacks);
  return cel_xlx_read_chart_part(&reader, chart, entry);
}

BrmResult cel_xlx_read_chart_summary(cel_sheet_ident_t* ident, const char* part, cel_cache_chart_t* entry) {
  // The package is checked here because Summary uses it without a further test.
  if (ident == nullptr || ident->package == nullptr || part == nullptr || entry == nullptr) return generalErrNULLPointer;
  return Summary(ident, part, entry).Run();
}
