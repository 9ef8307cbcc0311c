// Colours, pens, brushes and markers of a chart's fills and lines, from the model's formats. The
// canvas has one foreground colour for pen and brush: a fill sets it, fills, and the outline that
// follows sets it again.
#include <cstdint>

#include "cellarium-engine/chart/CELChart.h"

namespace {

// Automatic colours take the 32 palette indices from 16 to 47, and palette_color wraps within
// them.
constexpr uint32_t kAutomaticPaletteFirst = 16;
constexpr uint32_t kAutomaticPaletteCount = 32;
constexpr uint16_t kLinePatternSolid = 0;
constexpr uint16_t kLinePatternNone = 5;
constexpr uint16_t kLineWeightHairline = 0;
constexpr uint16_t kLineWeightNarrow = 1;
constexpr double kBoxWhiteWeight = 0.65;
constexpr uint32_t kAutoMarkerSize = 120;

enum MarkerSymbol : uint32_t {
  kMarkerNone = 0,
  kMarkerSquare = 1,
  kMarkerDiamond = 2,
  kMarkerTriangle = 3,
  kMarkerCross = 4,
  kMarkerStar = 5,
  kMarkerShortTick = 6,
  kMarkerLongTick = 7,
  kMarkerCircle = 8,
  kMarkerPlus = 9,
};

// In the order series take them: the first series gets a diamond, the second a square, the tenth a
// diamond again. get_auto_marker_format wraps by a literal 9, so a change of length here must be
// made there too.
constexpr uint32_t kAutoMarkerSymbols[9] = {kMarkerDiamond, kMarkerSquare, kMarkerTriangle,  kMarkerCross, kMarkerStar,
                                            kMarkerCircle,  kMarkerPlus,   kMarkerShortTick, kMarkerLongTick};

// Compares the three channels and leaves the flag byte out, so two records of one colour match
// whatever their flags.
bool SameRgb(const DRGBValue& a, const DRGBValue& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

void Line(ICanvas* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2) { canvas->DrawLine(x1, y1, x2, y2); }

}  // namespace

// Black is stored first and stays if there is no callback or the callback fails, so out holds a
// usable colour in every case. An n of 35 asks for index 16 + 35 % 32 = 19.
void CELChart::palette_color(uint32_t n, DRGBValue* out) const {
  *out = kChartBlack;
  if (callbacks_.palette_colour == nullptr) return;
  DRGBValue colour{};
  const uint32_t index = kAutomaticPaletteFirst + n % kAutomaticPaletteCount;
  if (callbacks_.palette_colour(callbacks_.context, index, &colour) == NO_ERROR) *out = colour;
}

bool CELChart::draws_lines() const {
  return chart_.family == CHART_FAMILY_SCATTER || chart_.family == CHART_FAMILY_LINE;
}

// Sets the brush and, with it, the canvas's one foreground colour. For an automatic format with
// allow_automatic false the foreground is left alone, which lets a caller choose the colour
// beforehand, as set_brush_from_series does.
void CELChart::set_brush_from_area_format(const cel_chart_area_format_t* format, bool allow_automatic) {
  if (canvas == nullptr || format == nullptr) return;
  unsigned short style = format->fill != 0 ? kBrushSolid : kBrushHollow;
  unsigned short hatch = 0;
  canvas->SetBrush(&style, &hatch);
  if ((format->format_flags & CHART_FORMAT_AUTOMATIC) == 0) {
    DRGBValue fore = format->fore;
    canvas->SetForegroundColor(&fore);
  } else if (allow_automatic) {
    DRGBValue grey = kChartAutomaticFill;
    canvas->SetForegroundColor(&grey);
  }
}

void CELChart::set_pen_from_line_format(const cel_chart_line_format_t* format) {
  if (canvas == nullptr || format == nullptr) return;
  DRGBValue colour = format->colour;
  canvas->SetForegroundColor(&colour);
  unsigned short style = kPenSolid;
  // The pattern is passed over just when the format is automatic and has no pattern of its own;
  // the pen is then solid. With the own-pattern bit set, an automatic line can still be dashed or
  // absent.
  if ((format->format_flags & (CHART_FORMAT_AUTOMATIC | CHART_FORMAT_OWN_PATTERN)) != CHART_FORMAT_AUTOMATIC) {
    switch (format->pattern) {
      case 1: style = kPenDash; break;
      case 2: style = kPenDot; break;
      case 3:
      case 4: style = kPenDashDot; break;
      case kLinePatternNone: style = kPenNone; break;
      default: style = kPenSolid; break;
    }
  }
  uint32_t width = 0;
  // Weights 0 and 1 both give width 1, while 2 and 3 give their own number. A greater weight
  // leaves the width at 0.
  if (format->weight <= 1) {
    width = 1;
  } else if (format->weight <= 3) {
    width = format->weight;
  }
  if (style == kPenNone) width = 0;
  canvas->SetPen(&style, width, width);
}

void CELChart::get_series_area_color(const cel_chart_series_t* series, uint32_t s, uint32_t p, DRGBValue* out) const {
  const cel_chart_area_format_t* format = cel_chart_series_area_format(&chart_, series, static_cast<uint16_t>(p));
  if ((format->format_flags & CHART_FORMAT_AUTOMATIC) == 0) {
    *out = format->fore;
    return;
  }
  // An automatic fill takes its colour by point when the chart varies colours, so each slice of a
  // pie differs, and by series otherwise.
  palette_color((chart_.flags & CHART_VARY_COLOURS) != 0 ? p : series_colour_index(s), out);
}

void CELChart::get_series_line_color(const cel_chart_series_t* series, uint32_t s, uint32_t p, DRGBValue* out) const {
  const cel_chart_line_format_t* format = cel_chart_series_line_format(&chart_, series, static_cast<uint16_t>(p));
  if ((format->format_flags & CHART_FORMAT_AUTOMATIC) == 0) {
    *out = format->colour;
  } else if (draws_lines()) {
    palette_color(series_colour_index(s), out);
  } else {
    *out = kChartBlack;
  }
}

// The marker's own colour counts when both automatic marks are clear. Otherwise it falls back as a
// line's does: the series' palette colour in line and scatter charts, black elsewhere.
void CELChart::get_marker_color(const cel_chart_marker_format_t* format, uint32_t s, DRGBValue* out) const {
  if (format->automatic == 0 && (format->format_flags & CHART_MARKER_AUTOMATIC_COLOURS) == 0) {
    *out = format->fore;
  } else if (draws_lines()) {
    palette_color(series_colour_index(s), out);
  } else {
    *out = kChartBlack;
  }
}

void CELChart::get_series_color(const cel_chart_series_t* series, uint32_t s, uint32_t p, DRGBValue* out) const {
  // For a family past the area charts out is not written, so the caller has to give it a value
  // beforehand.
  if (chart_.family > CHART_FAMILY_AREA) return;
  const bool stock = chart_.family == CHART_FAMILY_LINE && (chart_.flags & CHART_HILO) != 0;
  if (!draws_lines() || stock) {
    get_series_area_color(series, s, p, out);
    return;
  }
  const uint16_t point = static_cast<uint16_t>(p);
  const cel_chart_marker_format_t* marker = cel_chart_series_marker_format(&chart_, series, point);
  // A series with no line but with markers is known by its markers, so their colour stands for it.
  // A marker size of 0 draws nothing and falls through to the line's colour.
  if (cel_chart_series_line_format(&chart_, series, point)->pattern == kLinePatternNone && marker->size != 0) {
    get_marker_color(marker, s, out);
    return;
  }
  get_series_line_color(series, s, p, out);
}

void CELChart::get_series_box_color(const cel_chart_series_t* series, uint32_t s, uint32_t p, DRGBValue* out) const {
  DRGBValue c{};
  if (draws_lines()) {
    get_series_line_color(series, s, p, &c);
  } else {
    get_series_area_color(series, s, p, &c);
  }
  // Mixes 65 percent white into a channel and cuts off the fraction: 0 becomes 165, and 100
  // becomes 165.75 + 35 = 200.75, so 200.
  const auto pale = [](uint8_t v) { return static_cast<uint8_t>(kBoxWhiteWeight * 255 + (1 - kBoxWhiteWeight) * v); };
  *out = DRGBValue{c.flag, pale(c.red), pale(c.green), pale(c.blue)};
}

void CELChart::set_brush_from_series(const cel_chart_series_t* series, uint32_t s, uint32_t p) {
  if (canvas == nullptr) return;
  DRGBValue colour{};
  get_series_area_color(series, s, p, &colour);
  canvas->SetForegroundColor(&colour);
  // The colour set above already resolves an automatic format to the series' own. Passing false
  // keeps the grey of automatic fills from replacing it.
  set_brush_from_area_format(cel_chart_series_area_format(&chart_, series, static_cast<uint16_t>(p)), false);
}

void CELChart::set_pen_from_series(const cel_chart_series_t* series, uint32_t s, uint32_t p) {
  if (canvas == nullptr) return;
  // This call also sets the foreground, to the colour stored in the record. The series' colour
  // must therefore be set after it, or an automatic line would be drawn in the stored colour.
  set_pen_from_line_format(cel_chart_series_line_format(&chart_, series, static_cast<uint16_t>(p)));
  DRGBValue colour{};
  get_series_line_color(series, s, p, &colour);
  canvas->SetForegroundColor(&colour);
}

void CELChart::set_pen_from_series_area(const cel_chart_series_t* series, uint32_t s, uint32_t p) {
  if (canvas == nullptr) return;
  // The outline of an area is always visible: no "none" pattern, no hairline. The lookup hands out
  // the model's own record, which keeps the change.
  auto* line = const_cast<cel_chart_line_format_t*>(cel_chart_series_line_format(&chart_, series, static_cast<uint16_t>(p)));
  if (line->pattern == kLinePatternNone) line->pattern = kLinePatternSolid;
  if (line->weight == kLineWeightHairline) line->weight = kLineWeightNarrow;
  set_pen_from_line_format(line);
  DRGBValue colour{};
  get_series_area_color(series, s, p, &colour);
  // A fill in the plot area's colour would have an outline that vanishes into the background, so
  // the outline takes the inverse: white 255, 255, 255 becomes black 0, 0, 0.
  if (SameRgb(colour, chart_.plot_area.fore)) {
    colour.red = static_cast<uint8_t>(255 - colour.red);
    colour.green = static_cast<uint8_t>(255 - colour.green);
    colour.blue = static_cast<uint8_t>(255 - colour.blue);
  }
  canvas->SetForegroundColor(&colour);
}

void CELChart::get_auto_marker_format(const cel_chart_series_t* series, uint32_t s,
                                      cel_chart_marker_format_t* out) const {
  *out = cel_chart_marker_format_t{};
  out->size = kAutoMarkerSize;
  out->symbol = kAutoMarkerSymbols[series_colour_index(s) % 9];
  out->point = kChartWholeSeries;
  // The record was zeroed above, so its automatic marks are clear and get_marker_color returns
  // this colour as the marker's own.
  get_series_line_color(series, s, 0, &out->fore);
  out->back = out->fore;
}

void CELChart::draw_marker(const cel_chart_series_t* series, uint32_t s, uint32_t p, const DPoint* at) {
  if (canvas == nullptr || at == nullptr) return;
  // Works on a copy, so filling in an automatic marker does not touch the model's record.
  cel_chart_marker_format_t marker = *cel_chart_series_marker_format(&chart_, series, static_cast<uint16_t>(p));
  // The automatic marker carries its series' line colour as its own.
  if (marker.automatic != 0) get_auto_marker_format(series, s, &marker);
  if (marker.size == 0) return;
  DRGBValue colour{};
  get_marker_color(&marker, s, &colour);
  unsigned short pen = kPenSolid;
  unsigned short brush = kBrushSolid;
  unsigned short hatch = 0;
  canvas->SetPen(&pen, 2, 2);
  canvas->SetBrush(&brush, &hatch);
  canvas->SetForegroundColor(&colour);
  // Sizes are twentieths of a point, drawn in canvas pixels without zoom.
  const int32_t r = static_cast<int32_t>(marker.size / 40 + 1);
  // The automatic size of 120 gives r = 120 / 40 + 1 = 4 and a side of 120 / 20 = 6. Sizes below
  // 20 still give a square of one pixel.
  const int32_t side = marker.size < 20 ? 1 : static_cast<int32_t>(marker.size / 20);
  const int32_t x = at->x;
  const int32_t y = at->y;
  switch (marker.symbol) {
    case kMarkerNone:
      return;
    case kMarkerDiamond: {
      DPoint corners[4] = {{x, y - r}, {x + r, y}, {x, y + r}, {x - r, y}};
      canvas->FillPolygon(4, corners, kFillModeAlternate);
      return;
    }
    case kMarkerTriangle: {
      DPoint corners[3] = {{x, y - r}, {x + r, y + r}, {x - r, y + r}};
      canvas->FillPolygon(3, corners, kFillModeAlternate);
      return;
    }
    // A star is a vertical line with the two diagonals of the cross, which the fall through adds.
    case kMarkerStar:
      Line(canvas, x, y - r, x, y + r);
      [[fallthrough]];
    case kMarkerCross:
      Line(canvas, x - r, y - r, x + r, y + r);
      Line(canvas, x - r, y + r, x + r, y - r);
      return;
    case kMarkerShortTick:
      draw_stock_tick(*at, r);
      return;
    case kMarkerLongTick:
      // Starts r before the point and runs for 2 * r, where the short tick starts at the point and
      // runs for r. In a horizontal chart the shift is along y.
      draw_stock_tick((chart_.flags & CHART_HORIZONTAL) != 0 ? DPoint{x, y - r} : DPoint{x - r, y}, 2 * r);
      return;
    case kMarkerCircle: {
      // Below 20 twentieths the circle has no size at all.
      const int32_t diameter = static_cast<int32_t>(marker.size / 20);
      DRect box{x - r, y - r, diameter, diameter};
      if (diameter > 0) canvas->FillEllipse(&box);
      return;
    }
    case kMarkerPlus:
      Line(canvas, x - r, y, x + r, y);
      Line(canvas, x, y - r, x, y + r);
      return;
    // Squares come here, and so does a symbol number outside the list.
    default: {
      DRect box{x - r, y - r, side, side};
      canvas->FillRect(&box, 0);
      return;
    }
  }
}
