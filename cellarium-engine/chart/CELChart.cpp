/*
 * Holds the one chart model that the renderer works on: loads it from a sheet, frees it, describes
 * it for editing and answers how many legend items it has and in which colours. Three flags carry
 * its state: whether a model is there, whether it was read here and whether its allocations are
 * freed here. Loading replaces the former model, and the details and legend calls then answer from
 * the current one. For a surface the legend also depends on the value axis scale of the last
 * render.
 */
#include "cellarium-engine/chart/CELChart.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "cellarium-engine/chart/ChartDataValues.h"
#include "cellarium-engine/chart/ChartDescription.h"
#include "cellarium-engine/chart/ChartValues.h"
#include "cellarium-engine/chart/SheetCharts.h"
#include "cellarium-engine/cells/SheetProperties.h"

CELChart::CELChart() { canvas3d.set_oblique_projection(0); }

void CELChart::initialize(const xls_locale* locale) {
  locale_ = locale;
  // Drops callbacks set earlier, so set_callbacks has to come after this call.
  callbacks_ = cel_chart_callbacks{};
}

void CELChart::clear_chart() {
  // A borrowed model, or one whose reader reported nothing to free, is only forgotten. Resetting
  // the flags below makes a repeated call harmless, which the destructor relies on.
  if (chart_loaded_ && owned_) xls_free_chart(&chart_);
  chart_ = cel_chart_t{};
  chart_loaded_ = false;
  owned_ = false;
  has_chart_ = false;
}

BrmResult CELChart::load_chart(xls_sheet_t* sheet, int32_t index) {
  xls_file* wb = xls_wb_from_sheet(sheet);
  if (wb == nullptr) return generalErrNULLPointer;
  // Past this point the former chart is gone even when the load fails; a sheet without a workbook,
  // refused above, leaves it in place.
  clear_chart();
  // A chart of a type that is not edited is drawn only when it is a surface.
  bool unsupported = false;
  BrmResult rc = xls_chart_type_unsupported(sheet, index, &unsupported);
  if (rc != NO_ERROR) return rc;
  cel_chart_init(&chart_, xls_pool_from_wb(wb));
  bool frees = false;
  rc = unsupported ? xls_read_chart_to_draw(sheet, &chart_, &frees, index) : xls_read_chart(sheet, &chart_, &frees, index);
  // Ownership is noted before the result is looked at, so that clear_chart can also free a chart
  // that was read only in part.
  owned_ = frees;
  chart_loaded_ = true;
  if (rc == NO_ERROR && unsupported && chart_.family != CHART_FAMILY_SURFACE) rc = generalErrNotImplemented;
  if (rc != NO_ERROR) {
    clear_chart();  // a chart read only in part is not kept
    return rc;
  }
  has_chart_ = true;
  // A refresh that fails leaves the chart loaded with the values it held: the legend and details go
  // on answering from it, and the next load or clear frees it.
  return cel_chart_update_values(sheet, &chart_);
}

BrmResult CELChart::fill_chart_details(xls_sheet_t* sheet, int32_t chart, cel_xls_write_chart_data_t* out,
                                      int32_t group) {
  if (out == nullptr) return generalErrNULLPointer;
  BrmResult rc = load_chart(sheet, chart);
  // This includes a failed refresh of the values: no details are given then, although the chart
  // stays loaded.
  if (rc != NO_ERROR) return rc;
  // A surface is drawn, never described for editing.
  return chart_.family == CHART_FAMILY_SURFACE ? generalErrNotImplemented : fill_chart_details(out, group);
}

BrmResult CELChart::fill_chart_details(cel_xls_write_chart_data_t* out, int32_t group) {
  if (out == nullptr) return generalErrNULLPointer;
  if (!has_chart_) return cel_chart_describe(nullptr, nullptr, -1, out);
  std::vector<DRGBValue> colours(cel_chart_series_count(&chart_));
  // The result is not checked: an item that is refused keeps the zeroed colour the vector gave it.
  for (uint32_t i = 0; i < colours.size(); ++i) get_legend_item_color(i, &colours[i]);
  return cel_chart_describe(&chart_, colours.data(), group, out);
}

uint32_t CELChart::get_legend_item_count() const {
  if (!has_chart_) return 0;
  // A surface's legend lists the bands of its value axis.
  if (chart_.family == CHART_FAMILY_SURFACE) return surface_band_count();
  const uint32_t n = cel_chart_series_count(&chart_);
  if ((chart_.flags & CHART_VARY_COLOURS) == 0) return n;
  // A pie shows its first series alone, so only that series' points are listed.
  if (chart_.family == CHART_FAMILY_PIE) return chart_data_count(chart_role_data(&chart_, 0, CHART_ROLE_Y));
  uint32_t points = 0;
  // Varied colours give every point its own item: series of 3 and 4 points make 7.
  for (uint32_t i = 0; i < n; ++i) points += chart_data_count(chart_role_data(&chart_, i, CHART_ROLE_Y));
  return points;
}

BrmResult CELChart::get_legend_item_color(uint32_t item, DRGBValue* out) const {
  if (out == nullptr) return generalErrNULLPointer;
  if (!has_chart_) return generalErrInvalidParameter;
  if (chart_.family == CHART_FAMILY_SURFACE) {
    if (item >= surface_band_count()) return generalErrInvalidParameter;
    // The colour is asked for the middle of the band, away from its edges where rounding could
    // pick a neighbour: with y_min 0 and y_major 10, item 2 asks for the value 25.
    surface_band_color(y_min + (item + 0.5) * y_major, out);
    return NO_ERROR;
  }
  const uint32_t n = cel_chart_series_count(&chart_);
  if ((chart_.flags & CHART_VARY_COLOURS) == 0) {
    if (item >= n) return generalErrInvalidParameter;
    get_series_color(cel_chart_series_at(&chart_, item), item, 0, out);
    return NO_ERROR;
  }
  // Must walk the same series as get_legend_item_count does. The minimum also covers a pie without
  // series, which then falls through to the error.
  const uint32_t walked = chart_.family == CHART_FAMILY_PIE ? std::min<uint32_t>(n, 1) : n;
  for (uint32_t s = 0; s < walked; ++s) {
    const cel_chart_series_t* series = cel_chart_series_at(&chart_, s);
    const uint32_t points = chart_data_count(chart_role_data(series, CHART_ROLE_Y));
    if (item < points) {
      get_series_color(series, s, item, out);
      return NO_ERROR;
    }
    // Turns the item into an index within the next series: with 3 and 5 points, item 4 becomes 1,
    // the second point of series 1.
    item -= points;
  }
  return generalErrInvalidParameter;
}

