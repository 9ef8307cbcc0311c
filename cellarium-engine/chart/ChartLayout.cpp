// Set-up, the two render entry points and the layout of a chart: the chart area in zoomed pixels,
// fonts fitted to the room, the title, axis titles, labels and the plot area, the 3-D depth, the
// frame and the title.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/chart/CELChart.h"
#include "cellarium-engine/chart/ChartNumbers.h"
#include "cellarium-engine/chart/ChartValues.h"
#include "cellarium-engine/util/Ucs2.h"
#include "platform/core/VString.h"

namespace {

// Font sizes are in points before zoom. Fitting starts at the largest and steps down; the smallest
// is the fallback and is taken without being measured.
constexpr uint32_t kTitleLargest = 12;
constexpr uint32_t kTitleSmallest = 7;
constexpr uint32_t kAxisTitleLargest = 10;
constexpr uint32_t kAxisTitleSmallest = 7;
constexpr uint32_t kLabelFitLargest = 9;
constexpr uint32_t kLabelFitSmallest = 4;
constexpr double kAxisTitleRoom = 1.15;
// Bits of the title's text_flags. kTitleFromCategory is looked at only when kTitleAutomatic is set
// too.
constexpr uint16_t kTitleAutomatic = 0x10;
constexpr uint16_t kTitleFromCategory = 0x04;
const uint16_t kFitSample[] = {'1', '0', 0};

// Zero and negative extents give 0, so the result can serve as an unsigned limit. The product is
// formed in 64 bits: 20 percent of 150 is 30.
uint32_t Percent(int32_t v, uint32_t percent) { return v > 0 ? static_cast<uint32_t>(int64_t{v} * percent / 100) : 0; }

// One edge of the chart area: x from the widths, y from the heights. A chart smaller than its target
// is centred in it; a larger one starts at the target's origin.
int32_t ChartEdge(int32_t screen_edge, int32_t screen_extent, int32_t chart_extent) {
  // With the target at 0 and 400 wide, a 200 wide chart gives l = 200 and m = 100, so it starts at
  // 100. A 600 wide chart gives l = -200 and m = 0, and the outer max picks 0 over -200.
  const int32_t l = screen_extent - chart_extent;
  const int32_t m = std::max(l / 2, screen_edge);
  return std::max(std::min(screen_edge + m, m), std::min(l, screen_edge));
}

}  // namespace

// Scales by the zoom percentage, rounding down and capping at kChartIntLimit so that callers can
// cast the result to int32_t: 9 at 75 percent gives 6. It serves both font sizes and pixel
// extents.
uint32_t CELChart::zoom(uint32_t points) const {
  const uint64_t zoomed = uint64_t{points} * zoom_percent_ / 100;
  return zoomed > static_cast<uint64_t>(kChartIntLimit) ? static_cast<uint32_t>(kChartIntLimit)
                                                       : static_cast<uint32_t>(zoomed);
}

// Both rectangles are cleared first, so an empty or too large target leaves them zero, which
// chart_render reads as nothing to draw. Differences are taken in 64 bits because x2 - x1 can
// exceed 32 bits.
void CELChart::set_screen_pos(const rect_t& target) {
  screen_rect = DRect{};
  chart_rect = DRect{};
  if (target.x2 <= target.x1 || target.y2 <= target.y1) return;
  const int64_t width = int64_t{target.x2} - target.x1;
  const int64_t height = int64_t{target.y2} - target.y1;
  if (width > kChartIntLimit || height > kChartIntLimit) return;
  screen_rect = DRect{target.x1, target.y1, static_cast<int32_t>(width), static_cast<int32_t>(height)};
  // A minimum zoom of 0 would divide by zero: it counts as 100.
  const uint64_t min_zoom = min_zoom_percent_ != 0 ? min_zoom_percent_ : 100;
  // The chart grows with the zoom relative to the minimum zoom: at zoom 50 and minimum 50, an
  // extent of 400 becomes 200 and then 400 again, while at zoom 100 it becomes 800.
  const auto scaled = [&](int32_t extent) {
    const uint64_t v = uint64_t{zoom(static_cast<uint32_t>(extent))} * 100 / min_zoom;
    return static_cast<int32_t>(std::min<uint64_t>(v, kChartIntLimit));
  };
  chart_rect.width = scaled(screen_rect.width);
  chart_rect.height = scaled(screen_rect.height);
  chart_rect.x = ChartEdge(screen_rect.x, screen_rect.width, chart_rect.width);
  chart_rect.y = ChartEdge(screen_rect.y, screen_rect.height, chart_rect.height);
}

// Draws a chart read from a sheet. The target is measured before loading, so an empty one costs no
// load and counts as success. Loading must precede setup_display, which fails without a chart.
BrmResult CELChart::chart_render(xls_sheet_t* chart_sheet, ICanvas* target_canvas, const rect_t& target,
                                 int32_t embedded_chart) {
  if (target_canvas == nullptr) return generalErrNULLPointer;
  set_screen_pos(target);
  canvas = target_canvas;
  canvas3d.canvas = target_canvas;
  canvas->SetTextAnchorPoint(kTextAnchorBottom);
  sheet = chart_sheet;
  if (screen_rect.width == 0 || screen_rect.height == 0) return NO_ERROR;
  BrmResult rc = load_chart(chart_sheet, embedded_chart);
  if (rc == NO_ERROR) rc = setup_display(target);
  if (rc != NO_ERROR) return rc;
  // The whole target is painted white, not just chart_rect, because a chart smaller than its
  // target leaves a margin that draw_chart_frame does not cover.
  unsigned short solid = kBrushSolid;
  unsigned short hatch = 0;
  DRGBValue white = kChartWhite;
  canvas->SetBrush(&solid, &hatch);
  canvas->SetForegroundColor(&white);
  canvas->FillRect(&screen_rect, 0);
  render_current_chart();
  return NO_ERROR;
}

// Draws a chart the caller already holds, without loading and without painting the target white.
// The old chart is cleared before the assignment, which copies the structure but shares the arrays
// behind it, so the model's data must live as long as this object uses it.
BrmResult CELChart::chart_render(const cel_chart_t* model, ICanvas* target_canvas, const rect_t& target) {
  if (target_canvas == nullptr || model == nullptr) return generalErrNULLPointer;
  if (target.x2 <= target.x1 || target.y2 <= target.y1) return NO_ERROR;
  clear_chart();
  chart_ = *model;
  has_chart_ = true;
  sheet = model->sheet;
  canvas = target_canvas;
  canvas3d.canvas = target_canvas;
  BrmResult rc = canvas->SetTextAnchorPoint(kTextAnchorBottom);
  if (rc != NO_ERROR) return rc;
  set_screen_pos(target);
  rc = setup_display(target);
  if (rc != NO_ERROR) return rc;
  render_current_chart();
  return NO_ERROR;
}

// Prepares everything the renderers read, in dependent steps: chart area, group flags, title
// fonts, rectangles, scales, then the 3-D correction. Each step uses results of earlier ones, so
// the order matters. Both chart_render overloads call it before drawing.
BrmResult CELChart::setup_display(const rect_t& target) {
  if (canvas == nullptr || !has_chart_) return generalErrNULLPointer;
  set_screen_pos(target);
  // The group flags must be known before calculate_chart_rects, because secondary_axis_room
  // reserves nothing while has_secondary_ is false. A chart whose groups are not drawn apart never
  // sets has_secondary_ here.
  combination_ = draws_groups();
  has_secondary_ = false;
  for (uint32_t g = 0; combination_ && g < chart_.group_count; ++g) has_secondary_ = has_secondary_ || group_is_secondary(g);
  uint16_t* title = nullptr;
  BrmResult rc = get_str_from_chart_text(&title);
  // A title that cannot be generated (no series) is no title; running out of memory is a failure.
  if (rc == generalErrMemoryError) return rc;
  title_font_size = kTitleLargest;
  if (title != nullptr) {
    rc = get_font_size_to_fit(title, kTitleLargest, kTitleSmallest, static_cast<uint32_t>(chart_rect.width),
                              Percent(chart_rect.height, 25), &title_font_size);
    std::free(title);
    if (rc != NO_ERROR) return rc;
  }
  const uint32_t room_width = static_cast<uint32_t>(chart_rect.width);
  const uint32_t room_height = Percent(chart_rect.height, 20);
  // The axis type is the index into this array. An axis without a title leaves its entry at the
  // largest size, so it does not affect the minimum taken below, which gives both axis titles one
  // common size.
  uint32_t title_sizes[2] = {kAxisTitleLargest, kAxisTitleLargest};
  for (uint32_t type = CHART_AXIS_CATEGORY; type <= CHART_AXIS_VALUE; ++type) {
    const cel_chart_axis_t* axis = axis_of(type);
    if (axis == nullptr) continue;
    if (ucs2_has_text(axis->title.text)) {
      rc = get_font_size_to_fit(axis->title.text, kAxisTitleLargest, kAxisTitleSmallest, room_width, room_height,
                                &title_sizes[type]);
      if (rc != NO_ERROR) return rc;
    }
    // The two digits of kFitSample stand in for real labels, whose text is not settled yet.
    // Without category labels, label_fit_font_size keeps the value it had.
    if (type == CHART_AXIS_CATEGORY && (axis->tick_flags & kChartTickLabels) != 0) {
      rc = get_font_size_to_fit(kFitSample, kLabelFitLargest, kLabelFitSmallest, room_width, room_height,
                                &label_fit_font_size);
      if (rc != NO_ERROR) return rc;
    }
  }
  axis_title_font_size = std::min(title_sizes[0], title_sizes[1]);
  // The title height is taken now, before other steps change the canvas font; the 3-D correction
  // below needs it.
  rc = set_font(title_font_size, true);
  if (rc != NO_ERROR) return rc;
  const int32_t h_title = pixel_font_height();
  rc = calculate_chart_rects();
  if (rc != NO_ERROR) return rc;
  recalc_chart_scales();
  // A scatter chart's labels are fitted on its category-type axis, other families' on the value
  // axis. This follows recalc_chart_scales, so the font is fitted against the current scales.
  cel_chart_axis_t* measured =
      axis_of(chart_.family == CHART_FAMILY_SCATTER ? CHART_AXIS_CATEGORY : CHART_AXIS_VALUE);
  if (measured != nullptr) {
    rc = calculate_axis_font_size(measured);
    if (rc != NO_ERROR) return rc;
  }
  if (!is_3d_not_pie()) return NO_ERROR;
  // The margin is a third of the title height plus one, capped at a fifth of the body: an 18 pixel
  // title over a 200 pixel body gives min(7, 40) = 7.
  const int32_t g = std::min(h_title / 3 + 1, static_cast<int32_t>(Percent(body_rect.height, 20)));
  // The depth shifts the back wall, so its far top corner is projected to see whether it leaves
  // the chart or runs into the title. The depth reads x_scale and the plot height, so it must come
  // after the scales.
  calc_chart_depth();
  DPoint back{};
  canvas3d.project_point(plot_rect.x + plot_rect.width, plot_rect.y, depth, &back);
  bool changed = false;
  const int32_t right = chart_rect.x + chart_rect.width - g;
  // Body and plot lose the same width, which keeps the space between them. With the limit at 393
  // and the corner at 410, both shrink by 17.
  if (back.x > right) {
    const int32_t excess = back.x - right;
    body_rect.width = std::max(0, body_rect.width - excess);
    plot_rect.width = std::max(0, plot_rect.width - excess);
    changed = true;
  }
  const int32_t top = chart_rect.y + h_title + g;
  // The top moves down by as much as the height shrinks, so the bottom edge, and the axis room
  // below it, stay in place unless the height reaches 0.
  if (back.y < top) {
    const int32_t shortfall = top - back.y;
    body_rect.y += shortfall;
    body_rect.height = std::max(0, body_rect.height - shortfall);
    plot_rect.y += shortfall;
    plot_rect.height = std::max(0, plot_rect.height - shortfall);
    changed = true;
  }
  // The scales were computed for the larger plot and must follow its new size.
  if (changed) recalc_chart_scales();
  return NO_ERROR;
}

// Checks only formulas that are present, so a series without formulas, or a chart without series,
// passes. One unacceptable formula rejects the whole chart.
bool CELChart::current_chart_is_supported() const {
  for (uint32_t i = 0; i < cel_chart_series_count(&chart_); ++i) {
    const cel_chart_series_t* s = cel_chart_series_at(&chart_, i);
    const auto acceptable = [](const xls_packed_expr_t* f) { return valid_ai_expression(f, expr_root_expr(f)); };
    if (s->has_y_formula != 0 && !acceptable(&s->y_formula)) return false;
    if (s->has_x_formula != 0 && !acceptable(&s->x_formula)) return false;
    if (s->has_label_formula != 0 && !acceptable(&s->label_formula)) return false;
  }
  return true;
}

// One series with y data is enough; the others may be empty.
bool CELChart::has_data_to_draw() const {
  for (uint32_t i = 0; i < cel_chart_series_count(&chart_); ++i) {
    if (find_data_from_role(cel_chart_series_at(&chart_, i), CHART_ROLE_Y) != nullptr) return true;
  }
  return false;
}

// Draws back to front: frame, data with its axes, then the title on top. A pie has neither frame
// nor axes, so a pie without data shows only its title. Needs a successful setup_display first.
void CELChart::render_current_chart() {
  const bool pie = chart_.family == CHART_FAMILY_PIE;
  if (!pie) draw_chart_frame();
  if (!has_data_to_draw()) {
    // Without data the axes stand alone.
    if (!pie) {
      draw_chart_axes(CHART_POSITION_BEHIND);
      draw_chart_axes(CHART_POSITION_FRONT);
    }
  } else if (combination_) {
    render_groups();
  } else {
    switch (chart_.family) {
      case CHART_FAMILY_PIE: render_pie_chart(); break;
      case CHART_FAMILY_BAR: render_bar_chart(); break;
      case CHART_FAMILY_SCATTER: render_scatter_chart(); break;
      case CHART_FAMILY_LINE: render_line_chart(); break;
      case CHART_FAMILY_AREA: render_area_chart(); break;
      case CHART_FAMILY_SURFACE: render_surface_chart(); break;
      default: break;
    }
  }
  draw_chart_title();
}

// Tries each size in bold from the largest down and takes the first whose width and height are
// both strictly below the limits. With 12 and 7, sizes 12 to 8 are measured and 7 is returned
// untested, so the text may still be too big. The canvas keeps the last size tried, so callers
// must set their font again before measuring or drawing.
BrmResult CELChart::get_font_size_to_fit(const uint16_t* text, uint32_t largest, uint32_t smallest,
                                         uint32_t width_limit, uint32_t height_limit, uint32_t* out) {
  if (canvas == nullptr || text == nullptr || out == nullptr) return generalErrNULLPointer;
  VString s;
  BrmResult rc = s.SetString(text, ucs2_len(text), VString::kEncodingUTF16LE);
  if (rc != NO_ERROR) return rc;
  for (uint32_t size = largest; size > smallest; --size) {
    rc = set_font(size, true);
    unsigned int width = 0;
    if (rc == NO_ERROR) rc = canvas->GetTextCharsBounds(&s, 0, s.GetNumChars(), &width);
    if (rc != NO_ERROR) return rc;
    const int32_t height = pixel_font_height();
    // The sign test comes before the cast, which would turn a negative height into a huge one.
    if (width < width_limit && height >= 0 && static_cast<uint32_t>(height) < height_limit) {
      *out = size;
      return NO_ERROR;
    }
  }
  *out = smallest;
  return NO_ERROR;
}

// Selects Arial at the zoomed size, so callers pass unzoomed points: 10 at 150 percent asks for
// 15. The exact flag is ignored, so a substitute font is accepted.
BrmResult CELChart::set_font(uint32_t points, bool bold, int32_t character_set) {
  if (canvas == nullptr) return generalErrNULLPointer;
  VString name;
  BrmResult rc = name.SetString("Arial", 5, VString::kEncodingWindows1252);
  if (rc != NO_ERROR) return rc;
  DFontSpec spec{};
  spec.name = &name;
  spec.characterSet = static_cast<IBrmFontManager::CharacterSet>(character_set);
  spec.kind = IBrmFontManager::kFontKindSansSerif;
  spec.size = static_cast<int32_t>(zoom(points));
  spec.bold = bold;
  spec.italic = false;
  spec.horizontalScale = 1.0f;
  bool exact = false;
  return canvas->SetFont(spec, &exact);
}

// Measures the font currently set on the canvas, so set_font must come first. The result is ascent
// plus descent plus one, for example 11 + 3 + 1 = 15; a failed query gives 0, which callers treat
// as no height.
int32_t CELChart::pixel_font_height() {
  if (canvas == nullptr) return 0;
  unsigned short ascent = 0;
  unsigned short descent = 0;
  unsigned short line_height = 0;
  bool scalable = false;
  if (canvas->GetCurrentFontProperties(nullptr, &ascent, &descent, &line_height, &scalable) != NO_ERROR) return 0;
  return int32_t{ascent} + int32_t{descent} + 1;
}

// Divides chart_rect from the outside in: title, axis titles, labels, and the plot from what
// remains. The title and label heights are measured one after the other because each needs its own
// font on the canvas.
BrmResult CELChart::calculate_chart_rects() {
  set_font(title_font_size, true);
  const int32_t h_title = pixel_font_height();
  set_font(label_fit_font_size, true);
  const int32_t h_label = pixel_font_height();
  // Half a label line plus one, at most a fifth of the chart: a 13 pixel label in a 200 pixel
  // chart gives 7.
  const int32_t gap = std::min(h_label / 2 + 1, static_cast<int32_t>(Percent(chart_rect.height, 20)));
  // A pie takes a centred square below two title lines. In a chart 300 by 200 with an 18 pixel
  // title, the side is min(200 - 36 - 3, 300) = 161, starting 69 from the left and 36 from the
  // top.
  if (chart_.family == CHART_FAMILY_PIE) {
    // A chart lower than two title lines has no room for a pie: its plot is empty.
    const int32_t side = std::max(0, std::min(chart_rect.height - 2 * h_title - 3, chart_rect.width));
    body_rect = DRect{chart_rect.x + (chart_rect.width - side) / 2, chart_rect.y + 2 * h_title, side, side};
    plot_rect = body_rect;
    return NO_ERROR;
  }
  body_rect = DRect{chart_rect.x, chart_rect.y + h_title + gap, chart_rect.width,
                    std::max(0, chart_rect.height - h_title - gap)};
  // The titles shrink body_rect before the labels are measured, since its height limits how many
  // category labels are looked at.
  BrmResult rc = adjust_chart_rect_for_axis_titles(CHART_AXIS_CATEGORY);
  if (rc == NO_ERROR) rc = adjust_chart_rect_for_axis_titles(CHART_AXIS_VALUE);
  if (rc != NO_ERROR) return rc;
  // The plot gives up one gap at its left and two at its right: a body 400 wide with w = 30, gap =
  // 7 and no secondary axis leaves 400 - 30 - 21 = 349, starting at 37. The secondary room is
  // taken before plot_rect is built because it may narrow body_rect as well.
  const int32_t w = max_vertical_axis_label_width();
  // A secondary value axis takes its labels and title from the right of the plot.
  const int32_t right = secondary_axis_room(gap);
  // Too small a chart leaves an empty plot rather than one of negative size.
  plot_rect = DRect{body_rect.x + w + gap, body_rect.y, std::max(0, body_rect.width - w - 3 * gap - right),
                    std::max(0, body_rect.height - h_label - gap)};
  return NO_ERROR;
}

// Takes an axis title's room out of body_rect: height at the bottom for a horizontal axis, width
// at the left for a vertical one. No axis or no title changes nothing. secondary_axis_room also
// calls it, then restores x so that the room comes off the right instead.
BrmResult CELChart::adjust_chart_rect_for_axis_titles(uint32_t axis_type) {
  const cel_chart_axis_t* axis = axis_of(axis_type);
  if (axis == nullptr || !ucs2_has_text(axis->title.text)) return NO_ERROR;
  BrmResult rc = set_font(axis_title_font_size, true);
  if (rc != NO_ERROR) return rc;
  if (is_horizontal_axis(axis)) {
    body_rect.height = std::max(0, body_rect.height - chart_to_int(kAxisTitleRoom * pixel_font_height()));
    return NO_ERROR;
  }
  // The title stands one character per line: its room is the widest character.
  unsigned int widest = 0;
  for (const uint16_t* c = axis->title.text; *c != 0; ++c) {
    unsigned int width = 0;
    rc = canvas->GetUCharPixWidth(*c, &width);
    if (rc != NO_ERROR) return rc;
    widest = std::max(widest, width);
  }
  const int32_t room = chart_to_int(widest * kAxisTitleRoom);
  body_rect.x += room;
  body_rect.width = std::max(0, body_rect.width - room);
  return NO_ERROR;
}

// Finds the pixel width to reserve beside the vertical axis, which is the category axis when that
// one is not horizontal, else the value axis. axis_of follows secondary_scope_, so the same code
// measures the secondary axis. A failure or a chart without series gives 0, meaning no room.
int32_t CELChart::max_vertical_axis_label_width() {
  cel_chart_axis_t* axis = axis_of(CHART_AXIS_CATEGORY);
  if (axis != nullptr && is_horizontal_axis(axis)) axis = axis_of(CHART_AXIS_VALUE);
  const cel_chart_series_t* first = cel_chart_series_at(&chart_, 0);
  if (axis == nullptr || first == nullptr) return 0;
  double low = 0;
  double high = 0;
  // The limits come from the data, not from y_min and y_max, because setup_display computes the
  // scales only after this layout.
  get_axis_limits(axis->type, &low, &high);
  if (set_font(label_fit_font_size, false) != NO_ERROR) return 0;
  uint32_t widest = 0;
  // On a numeric axis only the labels of the two ends are measured, formatted as for the first
  // series.
  if (axis_value_type(&chart_, axis) != kAxisKindCategories) {
    for (const double v : {low, high}) {
      uint32_t width = 0;
      if (get_label_width(first, axis, v, &width) != NO_ERROR) return 0;
      widest = std::max(widest, width);
    }
    return chart_to_int(widest);
  }
  // Category numbers 1, 2, ...: no more of them than the axis has pixels.
  const double cap = std::max(1, body_rect.height);
  // The count bounds the loop even where v is so large that adding 1 no longer changes it. With
  // 500 categories and a body 120 high, 120 numbers are measured.
  double count = 0;
  for (double v = low; v <= high && count < cap; v += 1, count += 1) {
    // Sixteen characters hold the longest 32-bit number, eleven with its sign, and the terminator.
    char digits[16];
    const int n = std::snprintf(digits, sizeof(digits), "%d", chart_to_int(v));
    VString text;
    unsigned int width = 0;
    if (n <= 0 || text.SetString(digits, static_cast<unsigned>(n), VString::kEncodingWindows1252) != NO_ERROR ||
        canvas->GetTextCharsBounds(&text, 0, static_cast<unsigned>(n), &width) != NO_ERROR) {
      return 0;
    }
    widest = std::max<uint32_t>(widest, width);
  }
  return chart_to_int(widest);
}

// Limits drawing to the plot and hands back the former clip rectangle, if asked for, so that the
// caller can restore it. In 3-D the area reaches up and right to the projected back corner: a plot
// at (40, 60), 300 wide, with that corner at (52, 48) gets a clip from y 48 and 312 wide.
void CELChart::set_plot_area_clip_rect(DRect* previous) {
  if (canvas == nullptr) return;
  if (previous != nullptr) canvas->GetClipRect(previous);
  DRect clip = plot_rect;
  if ((chart_.flags & CHART_3D) != 0) {
    DPoint corner{};
    canvas3d.project_point(plot_rect.x, plot_rect.y, depth, &corner);
    clip.y = corner.y;
    clip.height = plot_bottom() - corner.y;
    clip.width = plot_rect.width + (corner.x - plot_rect.x);
  }
  canvas->SetClipRect(&clip);
}

// The depth is the smaller of half the plot height and x_scale, divided among the series unless
// they share it in full. With height 200, x_scale 60 and three unstacked series it is 60 / 3 = 20;
// stacked it is 60.
void CELChart::calc_chart_depth() {
  double d = std::min<double>(plot_rect.height / 2, x_scale);
  const uint32_t n = cel_chart_series_count(&chart_);
  int32_t whole = chart_to_int(d);
  // Side by side series share the depth; stacked ones and a surface's rows take all of it.
  const bool shared = (chart_.flags & CHART_STACKED) == 0 && chart_.family != CHART_FAMILY_SURFACE;
  // The zero test avoids a division by zero, and the cap keeps the cast divisor positive.
  if (shared && n != 0) whole /= static_cast<int32_t>(std::min<uint32_t>(n, INT32_MAX));
  depth = whole;
}

// Paints the chart area only when it has a fill, but the plot area in any case. In 3-D the plot's
// fill and outline go on the back wall, at the full depth.
void CELChart::draw_chart_frame() {
  if (canvas == nullptr || chart_.family == CHART_FAMILY_PIE) return;
  if (chart_.chart_area.fill != 0) {
    set_brush_from_area_format(&chart_.chart_area, true);
    canvas->FillRect(&chart_rect, 0);
  }
  set_brush_from_area_format(&chart_.plot_area, true);
  if ((chart_.flags & CHART_3D) != 0) {
    const DPoint corner{plot_rect.x, plot_rect.y};
    canvas3d.fill_rectangle(corner, depth, plot_rect.width, plot_rect.height, 0);
    set_pen_from_line_format(&chart_.plot_frame);
    canvas3d.draw_rectangle(corner, depth, plot_rect.width, plot_rect.height, 0);
    return;
  }
  canvas->FillRect(&plot_rect, 0);
  set_pen_from_line_format(&chart_.plot_frame);
  canvas->DrawRect(&plot_rect, 0);
}

// Centres the title across the chart, halfway between its top and the plot's: a plot starting 40
// pixels down puts it at 20. In 3-D the back wall's higher edge counts as the plot's top.
void CELChart::draw_chart_title() {
  if (canvas == nullptr) return;
  set_font(title_font_size, true);
  uint16_t* title = nullptr;
  if (get_str_from_chart_text(&title) != NO_ERROR || title == nullptr) return;
  int32_t plot_top = plot_rect.y;
  if (is_3d_not_pie()) {
    DPoint corner{};
    canvas3d.project_point(plot_rect.x, plot_rect.y, depth, &corner);
    plot_top = corner.y;
  }
  const DPoint at{chart_rect.x + chart_rect.width / 2, chart_rect.y + (plot_top - chart_rect.y) / 2};
  draw_string_aligned(title, at, title_font_size, CHART_HALIGN_CENTRE, CHART_VALIGN_MIDDLE,
                      static_cast<uint32_t>(chart_rect.width));
  std::free(title);
}

// Returns a copy the caller must free. NO_ERROR with a null result means there is no title. A
// title that is not automatic uses its own text; an automatic one takes the first series' title
// or, with kTitleFromCategory, the first category's label. An automatic title without series is an
// error, which setup_display tolerates.
BrmResult CELChart::get_str_from_chart_text(uint16_t** out) {
  if (out == nullptr) return generalErrNULLPointer;
  *out = nullptr;
  const cel_chart_text_t& title = chart_.title;
  if ((title.text_flags & kTitleAutomatic) == 0) {
    if (!ucs2_has_text(title.text)) return NO_ERROR;
    *out = ucs2_dup(title.text);
    return *out != nullptr ? NO_ERROR : generalErrMemoryError;
  }
  const cel_chart_series_t* first = cel_chart_series_at(&chart_, 0);
  if (first == nullptr) return generalErrUnknownError;
  const uint16_t* text = first->title.text;
  // Without category values the label stays "1", the number of the first category.
  uint16_t label[kChartLabelUnits] = {'1', 0};
  if ((title.text_flags & kTitleFromCategory) != 0) {
    const cel_chart_data_t* categories = find_data_from_role(first, CHART_ROLE_X);
    if (categories != nullptr && categories->values.count != 0) {
      // The default is cleared first, so if get_value_label writes nothing the title is empty and
      // none is returned.
      label[0] = 0;
      const auto* value = static_cast<const xls_basic_value_t*>(xls_array_access(&categories->values, 0));
      get_value_label(first, CHART_AXIS_CATEGORY, value, 1, kChartLabelUnits, label);
    }
    text = label;
  }
  if (!ucs2_has_text(text)) return NO_ERROR;
  *out = ucs2_dup(text);
  return *out != nullptr ? NO_ERROR : generalErrMemoryError;
}

// Tells whether the plot has a projected back wall to allow for. A pie can carry CHART_3D too, but
// its layout reserves no depth.
bool CELChart::is_3d_not_pie() const {
  return (chart_.flags & CHART_3D) != 0 && chart_.family != CHART_FAMILY_PIE;
}
