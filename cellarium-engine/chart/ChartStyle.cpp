/*
 * Turns a style number into line, area and marker formats on the chart's series, plus a fill for
 * the chart area and a line colour for the axes. add_chart_style_formats checks its arguments and
 * runs a Styler, which takes the series in order, picks a theme accent and a lightening or
 * darkening amount for each, and asks the caller's callback for the colour. It then inserts
 * formats, either per point or for the whole series. The first error stops the run, and formats
 * inserted before it stay in the chart.
 */
#include "cellarium-engine/chart/ChartStyle.h"

#include <cstdio>

#include "cellarium-engine/chart/ChartDataValues.h"
#include "cellarium-engine/xlsx/XlxColours.h"

namespace {

const char* const kAccents[6] = {"accent1", "accent2", "accent3", "accent4", "accent5", "accent6"};
const uint32_t kMarkerSymbols[9] = {2, 1, 3, 4, 5, 8, 9, 6, 7};
// Tint amounts for per-point colours: the row is the variant chosen in Series, the column is the
// point's index modulo 6. Row 1 is zero, so the accents stay as the theme gives them. With row 3
// the points all start from dk1, so these amounts alone tell the first six apart.
const double kPointAdjust[4][6] = {
    {0.885, 0.55, 0.78, 0.925, 0.7, 0.3},
    {0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0},
    {0.05, 0.55, 0.78, 0.15, 0.7, 0.3},
};
constexpr uint32_t kStyleMarkerSize = 60;

class Styler {
 public:
  Styler(uint32_t style, cel_chart_t* chart, const cel_chart_callbacks& callbacks)
      : style_(style), chart_(chart), callbacks_(callbacks) {}

  BrmResult Run() {
    const uint32_t n = cel_chart_series_count(chart_);
    for (uint32_t i = 0; i < n; ++i) {
      BrmResult rc = Series(cel_chart_series_at(chart_, i), i, n);
      // Repeated after each series with the same result; a chart without series keeps its own area
      // fill and axis colours.
      if (rc == NO_ERROR) rc = Backgrounds();
      if (rc != NO_ERROR) return rc;
    }
    return NO_ERROR;
  }

 private:
  bool Vary() const { return (chart_->flags & CHART_VARY_COLOURS) != 0; }
  uint32_t Weight() const {
    if (style_ <= 8) return 1;
    return style_ >= 25 && style_ <= 32 ? 3 : 2;
  }

  // Clears the result first, so the colour is defined even if the callback returns without writing
  // it.
  BrmResult Theme(const char* name, DRGBValue* out) const {
    *out = DRGBValue{};
    return callbacks_.theme_colour(callbacks_.context, name, out);
  }

  BrmResult Series(cel_chart_series_t* series, uint32_t i, uint32_t n) {
    position_ = i;
    // Past six series the accents repeat, so each further round of six gets its own amount: series
    // 7 of 12 gives position 3, 1.4 * 3 / 12 - 0.4 = -0.05, slightly darker. The first round gets
    // 0.
    const double spread = n > 6 ? calc_shade_tint_percent(3 * (i / 6), n) : 0;
    uint32_t accent = i % 6;
    double amount = spread;
    bool point_colours = false;
    bool point_shades = Vary();
    uint32_t variant = 1;
    if (style_ >= 1) {
      // From style 1 up, the column in a row of eight decides the colouring. Style 12 gives k = 3,
      // so accent2 for the whole chart, with the series told apart by amount only.
      const uint32_t k = (style_ - 1) % 8;
      if (k == 0) {
        accent = 0;
        amount = calc_shade_tint_percent(i, n);
        point_colours = Vary();
        variant = style_ == 41 ? 3 : 0;
      } else if (k == 1) {
        point_colours = Vary();
      } else {
        accent = k - 2;
        amount = calc_shade_tint_percent(i, n);
      }
    } else {
      // Style 0 colours point by point only for series 0, 6, 12 and so on; the others fall through
      // to shades of their own accent.
      point_colours = Vary() && i % 6 == 0;
    }
    if (point_colours) return PointColours(series, variant);
    DRGBValue colour{};
    BrmResult rc = Theme(kAccents[accent], &colour);
    if (rc != NO_ERROR) return rc;
    shade_or_tint_color(&colour, amount);
    return SeriesFormats(series, colour, point_shades);
  }

  cel_chart_line_format_t Line(DRGBValue colour, uint16_t point) const {
    cel_chart_line_format_t line{};
    line.weight = static_cast<uint16_t>(Weight());
    line.colour = colour;
    line.point = point;
    line.format_flags = CHART_FORMAT_STYLE;
    return line;
  }

  cel_chart_area_format_t Area(DRGBValue colour, uint16_t point) const {
    cel_chart_area_format_t area{};
    area.fill = 2;
    area.fore = colour;
    area.point = point;
    area.format_flags = CHART_FORMAT_STYLE;
    return area;
  }

  // Appends one line and one area format per Y value, without looking at formats already there. A
  // series coloured this way skips SeriesFormats, so it gets no marker formats here.
  BrmResult PointColours(cel_chart_series_t* series, uint32_t variant) {
    const uint32_t m = chart_data_count(chart_role_data(series, CHART_ROLE_Y));
    for (uint32_t j = 0; j < m; ++j) {
      DRGBValue colour{};
      BrmResult rc = Theme(variant == 3 ? "dk1" : kAccents[j % 6], &colour);
      if (rc != NO_ERROR) return rc;
      shade_or_tint_color(&colour, kPointAdjust[variant][j % 6]);
      // Second adjustment, on top of the table's: point 7 of 14 is in round 1, so accent2 is
      // darkened by 1.4 / 14 - 0.4 = -0.3.
      shade_or_tint_color(&colour, calc_shade_tint_percent(j / 6, m));
      const cel_chart_line_format_t line = Line(colour, static_cast<uint16_t>(j));
      const cel_chart_area_format_t area = Area(colour, static_cast<uint16_t>(j));
      if ((rc = xls_array_insert(&series->line_formats, series->line_formats.count, &line)) != NO_ERROR) return rc;
      if ((rc = xls_array_insert(&series->area_formats, series->area_formats.count, &area)) != NO_ERROR) return rc;
    }
    return NO_ERROR;
  }

  static bool Automatic(const cel_chart_area_format_t& f) { return (f.format_flags & CHART_FORMAT_AUTOMATIC) != 0; }
  static bool Automatic(const cel_chart_line_format_t& f) { return (f.format_flags & CHART_FORMAT_AUTOMATIC) != 0; }
  static bool Automatic(const cel_chart_marker_format_t& f) { return f.automatic != 0; }

  // A format of the kind: per-point shades for a chart that varies colours, else one whole-series
  // format at the front. A whole-series format the series has of its own keeps the style out, unless
  // it leaves the colour automatic (shape properties that name no fill): the style decides that.
  template <typename T, typename Make>
  BrmResult Add(xls_array* formats, DRGBValue colour, bool shades, uint32_t m, Make make) {
    const T* first = formats->count != 0 ? static_cast<const T*>(xls_array_access(formats, 0)) : nullptr;
    if (first != nullptr && first->point == kChartWholeSeries && !Automatic(*first)) return NO_ERROR;
    if (!shades) {
      // Goes in at index 0, which moves an automatic format of the series to index 1;
      // KeepOwnPattern relies on that order.
      const T format = make(colour, kChartWholeSeries);
      return xls_array_insert(formats, 0, &format);
    }
    // The shades start from the series colour: with four points the amounts are 0, -0.05, 0.3 and
    // 0.65, so the first point keeps it unchanged.
    for (uint32_t j = 0; j < m; ++j) {
      DRGBValue shaded = colour;
      shade_or_tint_color(&shaded, calc_shade_tint_percent(j, m));
      const T format = make(shaded, static_cast<uint16_t>(j));
      BrmResult rc = xls_array_insert(formats, formats->count, &format);
      if (rc != NO_ERROR) return rc;
    }
    return NO_ERROR;
  }

  // The style colours a whole-series outline the series left automatic; a dash style of the series'
  // own stays.
  static void KeepOwnPattern(xls_array* lines) {
    auto* styled = static_cast<cel_chart_line_format_t*>(xls_array_access(lines, 0));
    const auto* own = static_cast<const cel_chart_line_format_t*>(xls_array_access(lines, 1));
    // If Add inserted nothing, or appended point shades behind an existing format, entry 0 is not
    // the style's whole-series line and must stay untouched.
    if (styled == nullptr || own == nullptr || styled->format_flags != CHART_FORMAT_STYLE) return;
    if (styled->point != kChartWholeSeries || own->point != kChartWholeSeries) return;
    if ((own->format_flags & CHART_FORMAT_OWN_PATTERN) != 0) styled->pattern = own->pattern;
  }

  BrmResult SeriesFormats(cel_chart_series_t* series, DRGBValue colour, bool shades) {
    const uint32_t m = chart_data_count(chart_role_data(series, CHART_ROLE_Y));
    BrmResult rc = Add<cel_chart_area_format_t>(&series->area_formats, colour, shades, m,
                                                [this](DRGBValue c, uint16_t p) { return Area(c, p); });
    if (rc != NO_ERROR) return rc;
    // A grown count is the sign that Add really inserted a line; a line chart whose series keeps
    // its own outline also keeps its show_lines value.
    const uint32_t lines_before = series->line_formats.count;
    rc = Add<cel_chart_line_format_t>(&series->line_formats, colour, shades, m,
                                      [this](DRGBValue c, uint16_t p) { return Line(c, p); });
    if (rc != NO_ERROR) return rc;
    KeepOwnPattern(&series->line_formats);
    if (chart_->family == CHART_FAMILY_LINE && series->line_formats.count != lines_before) series->show_lines = 1;
    if (chart_->family != CHART_FAMILY_SCATTER && chart_->family != CHART_FAMILY_LINE) return NO_ERROR;
    // Uses position_, which Series sets before coming here; the symbols repeat from the tenth
    // series on.
    const uint32_t symbol = kMarkerSymbols[position_ % 9];
    return Add<cel_chart_marker_format_t>(&series->marker_formats, colour, shades, m,
                                          [symbol](DRGBValue c, uint16_t p) {
                                            cel_chart_marker_format_t marker{};
                                            marker.symbol = symbol;
                                            marker.size = kStyleMarkerSize;
                                            marker.fore = c;
                                            marker.point = p;
                                            marker.format_flags = CHART_MARKER_STYLE;
                                            return marker;
                                          });
  }

  // Styles 41 to 48 put lt1 on dk1, styles 0 and 33 to 40 put dk1 on lt1, and 1 to 32 put tx1 on
  // bg1. Both colours are fetched before anything is written, so a failed lookup leaves area and
  // axes as they were.
  BrmResult Backgrounds() {
    if (style_ > 48) return NO_ERROR;
    const bool dark = style_ >= 41;
    const bool light = style_ == 0 || style_ >= 33;
    DRGBValue back{}, text{};
    BrmResult rc = Theme(dark ? "dk1" : light ? "lt1" : "bg1", &back);
    if (rc == NO_ERROR) rc = Theme(dark ? "lt1" : light ? "dk1" : "tx1", &text);
    if (rc != NO_ERROR) return rc;
    chart_->chart_area.fill = 2;
    chart_->chart_area.fore = back;
    for (uint32_t a = 0; a < cel_chart_axis_count(chart_); ++a) {
      cel_chart_axis_t* axis = cel_chart_axis_at(chart_, a);
      axis->line.colour = text;
      axis->line.pattern = 0;
    }
    return NO_ERROR;
  }

  uint32_t style_;
  cel_chart_t* chart_;
  cel_chart_callbacks callbacks_;
  uint32_t position_ = 0;  // of the series being styled
};

}  // namespace

// The weight must lie between 0 and 1, or a channel can leave the range of uint8_t. Mixing 100
// with 200 at 0.25 gives 125.
DRGBValue blend_colors(DRGBValue colour, DRGBValue other, double weight) {
  auto mix = [weight](uint8_t c, uint8_t o) { return static_cast<uint8_t>(o * weight + (1 - weight) * c); };
  colour.red = mix(colour.red, other.red);
  colour.green = mix(colour.green, other.green);
  colour.blue = mix(colour.blue, other.blue);
  return colour;
}

void shade_or_tint_color(DRGBValue* colour, double amount) {
  if (colour == nullptr) return;
  if (amount < 0) {
    shade_color(colour, 1 + amount);
  } else if (amount > 0) {
    tint_color(colour, amount);
  }
}

// For a position below count the result stays above -0.4 and below 1, so it suits
// shade_or_tint_color directly. Position 0 is special: the formula would give -0.4, but the first
// item must keep the base colour.
double calc_shade_tint_percent(uint32_t position, uint32_t count) {
  if (position == 0 || count == 0) return 0;
  return 1.4 * position / count - 0.4;
}

BrmResult add_chart_style_formats(uint32_t style, cel_chart_t* chart, const cel_chart_callbacks* callbacks) {
  if (chart == nullptr) return generalErrNULLPointer;
  if (callbacks == nullptr || callbacks->theme_colour == nullptr) return NO_ERROR;
  const BrmResult rc = Styler(style, chart, *callbacks).Run();
  // Each path asks for its theme colour before it changes the chart, so a callback that refuses
  // from the first call leaves the chart untouched and this returns success.
  return rc == generalErrNotImplemented ? NO_ERROR : rc;
}
