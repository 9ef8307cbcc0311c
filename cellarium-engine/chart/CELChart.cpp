#include "cellarium-engine/chart/CELChart.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "cellarium-engine/chart/ChartDescription.h"
#include "cellarium-engine/chart/ChartValues.h"
#include "cellarium-engine/chart/SheetCharts.h"
#include "cellarium-engine/cells/SheetProperties.h"

namespace {

constexpr DRGBValue kBlack{255, 0, 0, 0};
constexpr uint32_t kAutomaticPaletteFirst = 16;
constexpr uint32_t kAutomaticPaletteCount = 32;
constexpr uint16_t kLineNone = 5;

uint32_t YCount(const cel_chart_series_t* series) {
  const cel_chart_data_t* data = find_data_from_role(series, CHART_ROLE_Y);
  return data != nullptr ? data->values.count : 0;
}

}  // namespace

void CELChart::initialize(const xls_locale* locale) {
  locale_ = locale;
  callbacks_ = cel_chart_callbacks{};
}

void CELChart::clear_chart() {
  if (loaded_ && owned_) xls_free_chart(&chart_);
  chart_ = cel_chart_t{};
  loaded_ = false;
  owned_ = false;
}

BrmResult CELChart::load_chart(xls_sheet_t* sheet, int32_t index) {
  xls_file* wb = xls_wb_from_sheet(sheet);
  if (wb == nullptr) return generalErrNULLPointer;
  clear_chart();
  // A chart of a type the renderer does not draw is not described either.
  bool unsupported = false;
  BrmResult rc = xls_chart_type_unsupported(sheet, index, &unsupported);
  if (rc != NO_ERROR) return rc;
  if (unsupported) return generalErrNotImplemented;
  cel_chart_init(&chart_, xls_pool_from_wb(wb));
  bool frees = false;
  rc = xls_read_chart(sheet, &chart_, &frees, index);
  owned_ = frees;
  loaded_ = true;
  if (rc == NO_ERROR) rc = cel_chart_update_values(sheet, &chart_);
  if (rc != NO_ERROR) clear_chart();
  return rc;
}

BrmResult CELChart::chart_render(xls_sheet_t*, ICanvas*, const rect_t&, int32_t) { return NO_ERROR; }

BrmResult CELChart::fill_chart_details(xls_sheet_t* sheet, int32_t chart, cel_xls_write_chart_data_t* out) {
  if (out == nullptr) return generalErrNULLPointer;
  BrmResult rc = load_chart(sheet, chart);
  return rc != NO_ERROR ? rc : fill_chart_details(out);
}

BrmResult CELChart::fill_chart_details(cel_xls_write_chart_data_t* out) {
  if (out == nullptr) return generalErrNULLPointer;
  if (!loaded_) return cel_chart_describe(nullptr, nullptr, out);
  std::vector<DRGBValue> colours(cel_chart_series_count(&chart_));
  for (uint32_t i = 0; i < colours.size(); ++i) get_legend_item_color(i, &colours[i]);
  return cel_chart_describe(&chart_, colours.data(), out);
}

BrmResult CELChart::get_category_axis_info(chart_category_axis_info*) { return generalErrNotImplemented; }

BrmResult CELChart::get_legend_info(chart_legend_info*) { return generalErrNotImplemented; }

BrmResult CELChart::get_series_item_info(chart_item_info*) { return generalErrNotImplemented; }

uint32_t CELChart::get_legend_item_count() const {
  if (!loaded_) return 0;
  const uint32_t n = cel_chart_series_count(&chart_);
  if ((chart_.flags & CHART_VARY_COLOURS) == 0) return n;
  if (chart_.family == CHART_FAMILY_PIE) return n != 0 ? YCount(cel_chart_series_at(&chart_, 0)) : 0;
  uint32_t points = 0;
  for (uint32_t i = 0; i < n; ++i) points += YCount(cel_chart_series_at(&chart_, i));
  return points;
}

BrmResult CELChart::get_legend_item_color(uint32_t item, DRGBValue* out) const {
  if (out == nullptr) return generalErrNULLPointer;
  if (!loaded_) return generalErrInvalidParameter;
  const uint32_t n = cel_chart_series_count(&chart_);
  if ((chart_.flags & CHART_VARY_COLOURS) == 0) {
    if (item >= n) return generalErrInvalidParameter;
    get_series_color(cel_chart_series_at(&chart_, item), item, 0, out);
    return NO_ERROR;
  }
  const uint32_t walked = chart_.family == CHART_FAMILY_PIE ? std::min<uint32_t>(n, 1) : n;
  for (uint32_t s = 0; s < walked; ++s) {
    const cel_chart_series_t* series = cel_chart_series_at(&chart_, s);
    const uint32_t points = YCount(series);
    if (item < points) {
      get_series_color(series, s, item, out);
      return NO_ERROR;
    }
    item -= points;
  }
  return generalErrInvalidParameter;
}

void CELChart::palette_color(uint32_t n, DRGBValue* out) const {
  *out = kBlack;
  if (callbacks_.palette_colour == nullptr) return;
  DRGBValue colour{};
  const uint32_t index = kAutomaticPaletteFirst + n % kAutomaticPaletteCount;
  if (callbacks_.palette_colour(callbacks_.context, index, &colour) == NO_ERROR) *out = colour;
}

bool CELChart::draws_lines() const {
  return chart_.family == CHART_FAMILY_SCATTER || chart_.family == CHART_FAMILY_LINE;
}

void CELChart::get_series_area_color(const cel_chart_series_t* series, uint32_t s, uint32_t p, DRGBValue* out) const {
  const cel_chart_area_format_t* format = cel_chart_series_area_format(&chart_, series, static_cast<uint16_t>(p));
  if ((format->format_flags & CHART_FORMAT_AUTOMATIC) == 0) {
    *out = format->fore;
    return;
  }
  palette_color((chart_.flags & CHART_VARY_COLOURS) != 0 ? p : s, out);
}

void CELChart::get_series_line_color(const cel_chart_series_t* series, uint32_t s, uint32_t p, DRGBValue* out) const {
  const cel_chart_line_format_t* format = cel_chart_series_line_format(&chart_, series, static_cast<uint16_t>(p));
  if ((format->format_flags & CHART_FORMAT_AUTOMATIC) == 0) {
    *out = format->colour;
  } else if (draws_lines()) {
    palette_color(s, out);
  } else {
    *out = kBlack;
  }
}

void CELChart::get_marker_color(const cel_chart_marker_format_t* format, uint32_t s, DRGBValue* out) const {
  if (format->automatic == 0) {
    *out = format->fore;
  } else if (draws_lines()) {
    palette_color(s, out);
  } else {
    *out = kBlack;
  }
}

void CELChart::get_series_color(const cel_chart_series_t* series, uint32_t s, uint32_t p, DRGBValue* out) const {
  if (chart_.family > CHART_FAMILY_AREA) return;
  const bool stock = chart_.family == CHART_FAMILY_LINE && (chart_.flags & CHART_HILO) != 0;
  if (!draws_lines() || stock) {
    get_series_area_color(series, s, p, out);
    return;
  }
  const uint16_t point = static_cast<uint16_t>(p);
  const cel_chart_marker_format_t* marker = cel_chart_series_marker_format(&chart_, series, point);
  if (cel_chart_series_line_format(&chart_, series, point)->pattern == kLineNone && marker->size != 0) {
    get_marker_color(marker, s, out);
    return;
  }
  get_series_line_color(series, s, p, out);
}
