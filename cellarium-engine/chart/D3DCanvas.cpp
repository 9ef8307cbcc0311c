/*
 * Projects points with a depth onto a flat canvas and draws faces, boxes, lines and pie slices
 * from them. Everything goes through project_point, which shifts a point right and up in
 * proportion to its depth, using the factors and offset last set by a set_ method. The draw_ and
 * fill_ pairs share one render_ method and differ only in a flag. Shaded parts change the canvas's
 * foreground colour for a while and put it back, so the colour a caller sets beforehand is the
 * base for all shades.
 */
#include "cellarium-engine/chart/D3DCanvas.h"

#include <algorithm>
#include <cmath>

#include "cellarium-engine/chart/ChartNumbers.h"

namespace {

constexpr double kTurn = 2 * kChartPi;
constexpr int32_t kPieThickness = 30;
constexpr double kShadeWeight = 0.25;

// Adds without overflow: the sum saturates like a converted double.
int32_t AddClamped(int32_t a, int32_t b) { return chart_to_int(static_cast<double>(a) + static_cast<double>(b)); }

}  // namespace

void normalize_rect(DRect* rect) {
  if (rect->width < 0) {
    // The origin moves before the sign is flipped: x 10 with width -4 becomes x 6 with width 4.
    rect->x = AddClamped(rect->x, rect->width);
    rect->width = -rect->width;
  }
  if (rect->height < 0) {
    rect->y = AddClamped(rect->y, rect->height);
    rect->height = -rect->height;
  }
}

void D3DCanvas::set_projection(double angle, int32_t offset, double k) {
  x_factor = std::sin(angle) / k;
  y_factor = std::cos(angle) / k;
  z_offset = offset;
}

void D3DCanvas::set_oblique_projection(int32_t offset) { set_projection(kChartPi / 6, offset, 2); }

void D3DCanvas::set_orthographic_projection(int32_t offset) { set_projection(0, offset, 4); }

void D3DCanvas::project_point(int32_t x, int32_t y, int32_t z, DPoint* out) const {
  // With the oblique factors and no offset, (100, 100) at depth 40 moves by 10 and 17.32, and
  // adding 0.5 to round gives (110, 83). Screen y grows downwards, hence the minus sign for the
  // upward shift.
  const double t = static_cast<double>(z) + z_offset;
  out->x = chart_to_int(x + t * x_factor + 0.5);
  out->y = chart_to_int(y - t * y_factor + 0.5);
}

void D3DCanvas::unproject_point(int32_t x, int32_t y, int32_t z, DPoint* out) const {
  const double t = static_cast<double>(z) + z_offset;
  out->x = chart_to_int(x - t * x_factor);
  out->y = chart_to_int(y + t * y_factor);
}

void D3DCanvas::render_rectangle(const DPoint& o, int32_t z, int32_t width, int32_t height, int32_t depth,
                                 bool fill) {
  const int32_t x2 = AddClamped(o.x, width);
  const int32_t y2 = AddClamped(o.y, height);
  const int32_t z2 = AddClamped(z, depth);
  DPoint corners[4];
  project_point(o.x, o.y, z, &corners[0]);
  // The corners must follow the outline, or the polygon would cross itself. A side face needs its
  // own order, front edge first and then back edge. The other branch serves both remaining faces:
  // with height 0 its corners 1 and 2 form the back edge, and with depth 0 all four lie in the
  // front plane.
  if (width == 0) {
    project_point(o.x, y2, z, &corners[1]);
    project_point(o.x, y2, z2, &corners[2]);
    project_point(o.x, o.y, z2, &corners[3]);
  } else {
    project_point(o.x, y2, z2, &corners[1]);
    project_point(x2, y2, z2, &corners[2]);
    project_point(x2, o.y, z, &corners[3]);
  }
  if (canvas == nullptr) return;
  if (fill) {
    canvas->FillPolygon(4, corners, kFillModeAlternate);
  } else {
    canvas->DrawPolygon(4, corners);
  }
}

void D3DCanvas::draw_rectangle(const DPoint& origin, int32_t z, int32_t width, int32_t height, int32_t depth) {
  render_rectangle(origin, z, width, height, depth, false);
}

void D3DCanvas::fill_rectangle(const DPoint& origin, int32_t z, int32_t width, int32_t height, int32_t depth) {
  render_rectangle(origin, z, width, height, depth, true);
}

void D3DCanvas::draw_line(const DPoint& start, int32_t end_x, int32_t end_y, int32_t start_z, int32_t end_z) {
  DPoint from{};
  DPoint to{};
  project_point(start.x, start.y, start_z, &from);
  project_point(end_x, end_y, end_z, &to);
  if (canvas != nullptr) canvas->DrawLine(&from, &to);
}

void D3DCanvas::render_box(const DPoint& origin, int32_t z, int32_t width, int32_t height, int32_t depth, bool fill,
                           uint8_t faces) {
  DRGBValue shade{};
  DRGBValue current{};
  if (fill) get_shade_color(&shade, &current);
  // The front face is filled first, while the caller's colour is still set; only the top and side
  // come after the switch to the shade. Outlines keep one colour throughout.
  if ((faces & 2) != 0) render_rectangle(origin, z, width, height, 0, fill);
  if (fill && canvas != nullptr) canvas->SetForegroundColor(&shade);
  if ((faces & 1) != 0) render_rectangle(origin, z, width, 0, depth, fill);
  if ((faces & 4) != 0) render_rectangle(DPoint{AddClamped(origin.x, width), origin.y}, z, 0, height, depth, fill);
  if (fill && canvas != nullptr) canvas->SetForegroundColor(&current);
}

void D3DCanvas::draw_box(const DPoint& origin, int32_t z, int32_t width, int32_t height, int32_t depth,
                         uint8_t faces) {
  render_box(origin, z, width, height, depth, false, faces);
}

void D3DCanvas::fill_box(const DPoint& origin, int32_t z, int32_t width, int32_t height, int32_t depth,
                         uint8_t faces) {
  render_box(origin, z, width, height, depth, true, faces);
}

void D3DCanvas::get_shade_color(DRGBValue* shade, DRGBValue* current) const {
  *current = DRGBValue{0, 0, 0, 0};
  if (canvas != nullptr) canvas->GetForegroundColor(current);
  // The product is truncated, so 200 becomes 150 and 255 becomes 191.
  const auto darken = [](uint8_t c) { return static_cast<uint8_t>((1 - kShadeWeight) * c); };
  *shade = DRGBValue{current->flag, darken(current->red), darken(current->green), darken(current->blue)};
}

void D3DCanvas::render_pie(const DRect& bounds, double a, double b, bool fill) {
  if (!std::isfinite(a) || !std::isfinite(b)) return;
  if (a > b) std::swap(a, b);
  const int32_t cx = AddClamped(bounds.x, bounds.width / 2);
  const int32_t ry = bounds.height / 2;
  const int32_t cy = AddClamped(bounds.y, ry);
  DPoint top[2];
  DPoint bottom[2];
  bool visible[2];
  const double angles[2] = {a, b};
  for (int i = 0; i < 2; ++i) {
    const int32_t ex = chart_to_int(cx + bounds.width * std::cos(angles[i]) * 0.5);
    // The angle is turned into a place on the lying disc, where depth 0 is the nearest edge. With
    // height 100, ry is 50: a quarter turn gives depth 0, which is visible, and three quarters
    // gives depth 100, behind the centre and hidden.
    const int32_t depth = chart_to_int(ry - ry * std::sin(angles[i]));
    project_point(ex, cy, depth, &top[i]);
    project_point(ex, AddClamped(cy, kPieThickness), depth, &bottom[i]);
    visible[i] = ry >= depth;
  }
  DPoint corner{};
  DPoint extent{};
  project_point(bounds.x, cy, 0, &corner);
  // The size is projected as if it were a point. Its y comes out negative because depth lifts it,
  // and normalize_rect then turns the box into one that reaches up from the front corner.
  project_point(bounds.width, 0, bounds.height, &extent);
  DRect disc{corner.x, corner.y, extent.x, extent.y};
  normalize_rect(&disc);
  // pie_wall uses the canvas without testing it, so this return has to stay ahead of that call.
  if (canvas == nullptr) return;
  if (fill) {
    canvas->FillPie(&disc, a, b);
  } else {
    DPoint centre{};
    project_point(cx, cy, ry, &centre);
    canvas->DrawLine(&top[0], &centre);
    canvas->DrawArc(&disc, a, b);
  }
  pie_wall(disc, a, b, fill, top, bottom, visible);
}

void D3DCanvas::pie_wall(const DRect& disc, double a, double b, bool fill, const DPoint edge_top[2],
                         const DPoint edge_bottom[2], const bool edge_visible[2]) {
  // Into one turn, in whole turns at once so that huge angles end promptly.
  if (a < 0) {
    const double turns = std::ceil(-a / kTurn);
    a += turns * kTurn;
    b += turns * kTurn;
  }
  if (b > kTurn) {
    const double turns = std::ceil((b - kTurn) / kTurn);
    // A slice across angle 0 ends up with a negative start: -90 to 90 degrees is first raised to
    // 270 to 450, then lowered back. The clamp below then keeps 0 to 90, its front part.
    a -= turns * kTurn;
    b -= turns * kTurn;
  }
  // Only the front half of the disc shows its wall.
  a = std::clamp(a, 0.0, kChartPi);
  b = std::clamp(b, 0.0, kChartPi);
  // A slice wholly in the back half has both ends clamped to the same limit and shows no wall.
  if (a == b) return;
  DRGBValue shade{};
  DRGBValue current{};
  get_shade_color(&shade, &current);
  canvas->SetForegroundColor(&shade);
  DRect band = disc;
  if (fill) {
    unsigned short solid = 1;
    canvas->SetPen(&solid, 2, 2);
    // The wall is filled by stacking arcs, each one pixel lower than the last, from 1 to 30 below
    // the disc.
    for (int32_t step = 0; step < kPieThickness; ++step) {
      band.y = AddClamped(band.y, 1);
      canvas->DrawArc(&band, a, b);
    }
  } else {
    for (int i = 0; i < 2; ++i) {
      DPoint from = edge_top[i];
      DPoint to = edge_bottom[i];
      if (edge_visible[i]) canvas->DrawLine(&from, &to);
    }
    // Projection leaves vertical distances unchanged, so moving the arc down by the thickness
    // makes it meet the lower ends of the edge lines.
    band.y = AddClamped(band.y, kPieThickness);
    canvas->DrawArc(&band, a, b);
  }
  canvas->SetForegroundColor(&current);
}

void D3DCanvas::draw_pie(const DRect& bounds, double a, double b) { render_pie(bounds, a, b, false); }

void D3DCanvas::fill_pie(const DRect& bounds, double a, double b) { render_pie(bounds, a, b, true); }
