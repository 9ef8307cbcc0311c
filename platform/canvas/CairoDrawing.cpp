/*
 * Draws shapes and gradients on a cairo context from a graphics state that holds clip, pen and
 * brush. The shape functions reset the clip first, which also empties the current path, then build
 * their path and hand it to ApplyPen or ApplyFill. Elliptic shapes build theirs on a unit circle
 * under a temporary transform. Gradients take another route: FillGradientRequest trims the area,
 * picks one or more rectangle or triangle fills by style and angle, and these end in
 * FillWithPattern, which neither reads the graphics state nor sets a clip. Context settings such
 * as dash, line width and fill rule carry over from one call to the next.
 */
#include "platform/canvas/CairoDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/canvas/DCanvasCore.h"
#include "platform/canvas/GradientFill.h"

namespace cairodraw {

namespace {

constexpr double kFullCircle = 6.283185307179586;

double D(int v) { return static_cast<double>(v); }

// cairo keeps a context dead after a singular matrix, so degenerate boxes and
// non-finite angles draw nothing instead of reaching the transform.
bool Drawable(const DRect& rect) { return rect.width != 0 && rect.height != 0; }
bool Finite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

// Maps the unit circle onto the ellipse inside the box. For a box at 10,20 sized 100 by 50 the
// origin lands on 60,45 and the scale is 50 by 25, so the point 1,0 lands on 110,45. The change
// stays on the context, so callers wrap it in cairo_save and cairo_restore.
void UnitCircleTransform(cairo_t* cr, const DRect& rect) {
  cairo_translate(cr, D(rect.x) + D(rect.width) * 0.5, D(rect.y) + D(rect.height) * 0.5);
  cairo_scale(cr, D(rect.width) * 0.5, D(rect.height) * 0.5);
}

void FillOrStroke(cairo_t* cr, const DGraphicsState& state, bool fill) {
  if (fill) {
    ApplyFill(cr, state);
    // ApplyFill keeps the path, and paints nothing for brush styles other than 1, so the path is
    // dropped here in both cases. ApplyPen needs no such step because it consumes the path itself.
    cairo_new_path(cr);
  } else {
    ApplyPen(cr, state);
  }
}

// Takes over the caller's reference to the pattern and releases it on success and on failure
// alike. c0 sits at the start of the pattern's vector and c1 at its end; beyond the ends cairo's
// default padding continues the end colours. The current path is consumed either way.
BrmResult FillWithPattern(cairo_t* cr, cairo_pattern_t* pattern, const DRGBValue& c0,
                          const DRGBValue& c1) {
  // cairo reports a failed creation through the status of the returned object, not through a null
  // pointer, so the status has to be checked before the pattern is used.
  if (cairo_pattern_status(pattern) != CAIRO_STATUS_SUCCESS) {
    cairo_pattern_destroy(pattern);
    cairo_new_path(cr);
    return generalErrMemoryError;
  }
  cairo_pattern_add_color_stop_rgb(pattern, 0.0, c0.red / 255.0, c0.green / 255.0, c0.blue / 255.0);
  cairo_pattern_add_color_stop_rgb(pattern, 1.0, c1.red / 255.0, c1.green / 255.0, c1.blue / 255.0);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_FAST);
  // Saving and restoring puts the caller's source back and drops the context's own reference to
  // the pattern.
  cairo_save(cr);
  cairo_set_source(cr, pattern);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_pattern_destroy(pattern);
  return NO_ERROR;
}

BrmResult FillRectWithPattern(cairo_t* cr, cairo_pattern_t* pattern, const DRGBValue& c0,
                              const DRGBValue& c1, const DRect& rect) {
  cairo_new_path(cr);
  cairo_rectangle(cr, D(rect.x), D(rect.y), D(rect.width), D(rect.height));
  return FillWithPattern(cr, pattern, c0, c1);
}

// Gives the square root rounded down, so 10 gives 3. The floating-point root can be off by one for
// large values, and the two loops correct it in either direction.
int64_t IntSqrt(int64_t v) {
  int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(v)));
  while (r > 0 && r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}

}  // namespace

void SetColor(cairo_t* cr, const DRGBValue& color) {
  cairo_set_source_rgb(cr, color.red / 255.0, color.green / 255.0, color.blue / 255.0);
}

void ApplyClip(cairo_t* cr, const DGraphicsState& state) {
  // cairo_clip can only shrink the clip in force, so it is reset first; otherwise a new clip would
  // be cut down by the one before. cairo_clip also consumes the path, so a shape's path must be
  // built after this call.
  cairo_reset_clip(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, D(state.clip.x), D(state.clip.y), D(state.clip.width), D(state.clip.height));
  cairo_clip(cr);
}

double LineWidth(const DGraphicsState& state) {
  const double width = (static_cast<double>(state.penWidth) + state.penHeight) * 0.5;
  // Sizes 2 and 1 give 1.5, while 0 and 0 give 0.8, since a stroke of width 0 would draw nothing.
  return width > 0.8 ? width : 0.8;
}

void ApplyPen(cairo_t* cr, const DGraphicsState& state) {
  if (state.penStyle == 0) {
    // Without this the unstroked path would stay on the context and could join the next path.
    cairo_new_path(cr);
    return;
  }
  cairo_set_line_width(cr, LineWidth(state));
  SetColor(cr, state.foreground);
  static const double kDashes[] = {18.0, 7.0};
  static const double kDots[] = {3.0};
  static const double kDashDot[] = {9.0, 6.0, 3.0, 6.0};
  switch (state.penStyle) {
    case 1:
      // The context remembers its dash pattern, so a solid pen has to clear the one an earlier pen
      // left.
      cairo_set_dash(cr, nullptr, 0, 0.0);
      break;
    case 2:
      cairo_set_dash(cr, kDashes, 2, 0.0);
      break;
    case 3:
      cairo_set_dash(cr, kDots, 1, 0.0);
      break;
    case 4:
      cairo_set_dash(cr, kDashDot, 4, 0.0);
      break;
    default:
      break;  // the dash pattern set last stays in force
  }
  cairo_stroke(cr);
}

void ApplyFill(cairo_t* cr, const DGraphicsState& state) {
  // The path stays in place even when nothing is painted, so the caller must still stroke or
  // discard it.
  if (state.brushStyle != 1) return;
  SetColor(cr, state.foreground);
  cairo_fill_preserve(cr);
}

// Vertical and horizontal lines are moved to pixel centres and drawn without antialiasing. With a
// width of 1, a vertical line at x 10 is stroked around 10.5 and covers exactly the column from 10
// to 11. Slanted lines keep their coordinates and the context's current antialiasing. Two equal
// points count as vertical.
void Line(cairo_t* cr, const DGraphicsState& state, const DPoint& from, const DPoint& to) {
  ApplyClip(cr, state);
  const bool vertical = from.x == to.x;
  const bool horizontal = !vertical && from.y == to.y;
  if (vertical) {
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_move_to(cr, D(from.x) + 0.5, D(from.y));
    cairo_line_to(cr, D(to.x) + 0.5, D(to.y));
  } else if (horizontal) {
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_move_to(cr, D(from.x), D(from.y) + 0.5);
    cairo_line_to(cr, D(to.x), D(to.y) + 0.5);
  } else {
    cairo_move_to(cr, D(from.x), D(from.y));
    cairo_line_to(cr, D(to.x), D(to.y));
  }
  ApplyPen(cr, state);
  if (vertical || horizontal) cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
}

void PolyLine(cairo_t* cr, const DGraphicsState& state, unsigned short count,
              const DPoint* points) {
  ApplyClip(cr, state);
  if (count == 0) return;
  cairo_move_to(cr, D(points[0].x), D(points[0].y));
  for (unsigned i = 1; i < count; ++i) cairo_line_to(cr, D(points[i].x), D(points[i].y));
  ApplyPen(cr, state);
}

void Polygon(cairo_t* cr, const DGraphicsState& state, unsigned short count, const DPoint* points,
             bool fill) {
  if (count == 0) return;
  ApplyClip(cr, state);
  cairo_move_to(cr, D(points[0].x), D(points[0].y));
  for (unsigned i = 0; i < count; ++i) cairo_line_to(cr, D(points[i].x), D(points[i].y));
  cairo_close_path(cr);
  FillOrStroke(cr, state, fill);
}

// A mode that is neither of the two leaves the rule unchanged. The rule stays on the context for
// later fills, so a caller that wants it for one shape sets the returned value back afterwards.
cairo_fill_rule_t SetFillMode(cairo_t* cr, DFillMode mode) {
  const cairo_fill_rule_t before = cairo_get_fill_rule(cr);
  if (mode == kFillModeAlternate) cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  if (mode == kFillModeWinding) cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  return before;
}

void Bezier(cairo_t* cr, const DGraphicsState& state, const DPoint& p0, const DPoint& p1,
            const DPoint& p2, const DPoint& p3) {
  ApplyClip(cr, state);
  cairo_move_to(cr, D(p0.x), D(p0.y));
  cairo_curve_to(cr, D(p1.x), D(p1.y), D(p2.x), D(p2.y), D(p3.x), D(p3.y));
  ApplyPen(cr, state);
}

void Rect(cairo_t* cr, const DGraphicsState& state, const DRect& rect, unsigned short corner,
          bool fill) {
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  ApplyClip(cr, state);
  const double x = rect.x, y = rect.y, w = rect.width, h = rect.height, r = corner;
  if (corner == 0) {
    cairo_rectangle(cr, x, y, w, h);
  } else {
    // Despite its name this is a quarter turn. The path runs clockwise on the screen from the top
    // edge, with one quarter arc per corner, and the last arc ends at x + r, y, where the path
    // began.
    const double half = kFullCircle / 4;
    cairo_move_to(cr, x + r, y);
    cairo_line_to(cr, x + w - r, y);
    cairo_arc(cr, x + w - r, y + r, r, -half, 0.0);
    cairo_line_to(cr, x + w, y + h - r);
    cairo_arc(cr, x + w - r, y + h - r, r, 0.0, half);
    cairo_line_to(cr, x + r, y + h);
    cairo_arc(cr, x + r, y + h - r, r, half, 2 * half);
    cairo_line_to(cr, x, y + r);
    cairo_arc(cr, x + r, y + r, r, 2 * half, 3 * half);
  }
  FillOrStroke(cr, state, fill);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
}

// With fill set the inside is painted and the outline is stroked as well, unlike the shapes that
// go through FillOrStroke. A box or angle that cannot be drawn skips the drawing, but antialiasing
// is still set back to the default.
void Ellipse(cairo_t* cr, const DGraphicsState& state, const DRect& rect, double start, double end,
             bool fill) {
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  if (Drawable(rect) && Finite(start, end)) {
    cairo_save(cr);
    // The clip rectangle is read in the coordinates in force, so it must be set before the unit
    // circle transform.
    ApplyClip(cr, state);
    UnitCircleTransform(cr, rect);
    cairo_arc(cr, 0.0, 0.0, 1.0, start, end);
    if (fill) ApplyFill(cr, state);
    // The path is not part of the saved state and outlives the restore. Stroking after it keeps
    // the pen width in pixels; under the transform the width would be stretched with the box.
    cairo_restore(cr);
    ApplyPen(cr, state);
  }
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
}

void Pie(cairo_t* cr, const DGraphicsState& state, const DRect& rect, double start, double end,
         bool fill) {
  if (!Drawable(rect) || !Finite(start, end)) return;
  cairo_save(cr);
  ApplyClip(cr, state);
  UnitCircleTransform(cr, rect);
  cairo_arc(cr, 0.0, 0.0, 1.0, start, end);
  // The origin is the centre of the box here, so this adds the straight edge to the centre and
  // closing adds the one back to the arc's start.
  cairo_line_to(cr, 0.0, 0.0);
  cairo_close_path(cr);
  cairo_restore(cr);
  FillOrStroke(cr, state, fill);
}

// Turns two points into the angles of their directions from the box's centre, after moving them
// into the box. For a box at 0,0 sized 101 by 101 the centre is 50,50; the points 100,50 and
// 50,100 give 0 and a quarter turn. Swapped, they give a quarter turn and a full turn, as the end
// is raised above the start. Two equal points give a whole circle.
void ArcAngles(const DRect& rect, const DPoint& first, const DPoint& second, double* start,
               double* end) {
  const int64_t x = rect.x, y = rect.y;
  const int64_t right = x + rect.width - 1, bottom = y + rect.height - 1;
  const int64_t cx = (x + right) / 2, cy = (y + bottom) / 2;
  auto clamp = [](int64_t v, int64_t low, int64_t high) {
    if (v > high) v = high;
    // The lower bound is tested last, so it wins when a negative size puts the upper bound below
    // it.
    if (v < low) v = low;
    return v;
  };
  const int64_t fx = clamp(first.x, x, right), fy = clamp(first.y, y, bottom);
  const int64_t sx = clamp(second.x, x, right), sy = clamp(second.y, y, bottom);
  *start = std::atan2(static_cast<double>(fy - cy), static_cast<double>(fx - cx));
  *end = std::atan2(static_cast<double>(sy - cy), static_cast<double>(sx - cx));
  if (!(*end > *start)) *end += kFullCircle;
}

void Chord(cairo_t* cr, const DGraphicsState& state, const DRect& rect, const DPoint& first,
           const DPoint& second, bool fill) {
  if (!Drawable(rect)) return;
  cairo_save(cr);
  double start = 0.0, end = 0.0;
  ArcAngles(rect, first, second, &start, &end);
  ApplyClip(cr, state);
  UnitCircleTransform(cr, rect);
  cairo_arc(cr, 0.0, 0.0, 1.0, start, end);
  // Closing without a line to the centre joins the arc's two ends directly, which is what sets a
  // chord apart from a pie.
  cairo_close_path(cr);
  cairo_restore(cr);
  FillOrStroke(cr, state, fill);
}

BrmResult FillVerticalGradient(cairo_t* cr, const DRGBValue& c0, const DRGBValue& c1,
                               const DRect& rect) {
  cairo_pattern_t* p =
      cairo_pattern_create_linear(D(rect.x), D(rect.y), D(rect.x), D(rect.y) + D(rect.height));
  return FillRectWithPattern(cr, p, c0, c1, rect);
}

BrmResult FillHorizontalGradient(cairo_t* cr, const DRGBValue& c0, const DRGBValue& c1,
                                 const DRect& rect) {
  cairo_pattern_t* p =
      cairo_pattern_create_linear(D(rect.x), D(rect.y), D(rect.x) + D(rect.width), D(rect.y));
  return FillRectWithPattern(cr, p, c0, c1, rect);
}

BrmResult FillDiagonalGradient(cairo_t* cr, const DRGBValue& c0, const DRGBValue& c1,
                               const DRect& rect, bool flip) {
  const double x = rect.x, y = rect.y, w = rect.width, h = rect.height;
  // The flipped vector mirrors the plain one about the box's vertical middle. In a 100 by 100 box
  // at 0,0 the plain one runs from 0,0 to about 70.7,141.4 and the flipped one from 100,0 to about
  // 29.3,141.4.
  cairo_pattern_t* p = flip ? cairo_pattern_create_linear(x + w, y, x + 0.293 * w, y + h / 0.707)
                            : cairo_pattern_create_linear(x, y, x + 0.707 * w, y + h / 0.707);
  return FillRectWithPattern(cr, p, c0, c1, rect);
}

// Paints one triangle with c0 along its base and c1 at its apex. Kinds 0 to 3 have a box corner as
// apex and a diagonal as base; kinds 4 to 7 have the centre as apex and the top, bottom, left or
// right side as base. Other kinds draw nothing and still answer NO_ERROR.
BrmResult FillGradientTriangle(cairo_t* cr, const DRGBValue& c0, const DRGBValue& c1,
                               const DRect& rect, int kind) {
  const int64_t x = rect.x, y = rect.y, w = rect.width, h = rect.height;
  struct P {
    int64_t x, y;
  };
  const P centre{x + w / 2, y + h / 2};
  const P tl{x, y}, tr{x + w, y}, bl{x, y + h}, br{x + w, y + h};
  // The first index of a row is the apex and the other two are the base's ends, counted into
  // points below.
  static const int kCorners[8][3] = {{0, 1, 2}, {1, 0, 3}, {2, 0, 3}, {3, 1, 2},
                                     {4, 0, 1}, {4, 2, 3}, {4, 0, 2}, {4, 1, 3}};
  const P points[5] = {tl, tr, bl, br, centre};
  if (kind < 0 || kind > 7) return NO_ERROR;
  const P p0 = points[kCorners[kind][0]], p1 = points[kCorners[kind][1]],
          p2 = points[kCorners[kind][2]];
  const int64_t len = IntSqrt((p2.x - p1.x) * (p2.x - p1.x) + (p2.y - p1.y) * (p2.y - p1.y));
  // A base without length has no direction, and the divisions below would divide by zero.
  if (len == 0) return NO_ERROR;
  // t is the apex's signed distance from the base line, and foot is the apex dropped onto that
  // line at a right angle. For kind 4 in a 100 by 50 box at 0,0 the apex is 50,25 and len is 100,
  // so t is 25 and foot is 50,0. The vector from foot to apex makes the colour bands run parallel
  // to the base.
  const int64_t t = (p0.y * (p2.x - p1.x) + p0.x * (p1.y - p2.y) + p1.x * p2.y - p1.y * p2.x) / len;
  const P foot{p0.x + (p2.y - p1.y) * t / len, p0.y + (p1.x - p2.x) * t / len};
  cairo_pattern_t* p =
      cairo_pattern_create_linear(static_cast<double>(foot.x), static_cast<double>(foot.y),
                                  static_cast<double>(p0.x), static_cast<double>(p0.y));
  cairo_new_path(cr);
  cairo_move_to(cr, static_cast<double>(p0.x), static_cast<double>(p0.y));
  cairo_line_to(cr, static_cast<double>(p1.x), static_cast<double>(p1.y));
  cairo_line_to(cr, static_cast<double>(p2.x), static_cast<double>(p2.y));
  cairo_close_path(cr);
  return FillWithPattern(cr, p, c0, c1);
}

BrmResult FillCentreGradient(cairo_t* cr, const DRGBValue& c0, const DRGBValue& c1,
                             const DRect& rect) {
  // The four triangles around the centre together cover the box, with c0 on its sides and c1 in
  // the middle. The first failure stops the loop and leaves the earlier triangles painted.
  for (int kind = 4; kind <= 7; ++kind) {
    BrmResult result = FillGradientTriangle(cr, c0, c1, rect, kind);
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

BrmResult FillGradientRequest(cairo_t* context, DCanvasCore* canvas, DGradientInfo* info) {
  BrmResult result = NO_ERROR;
  // This is a reference, so the trimming below changes the caller's request, even when nothing is
  // drawn in the end.
  DRect& area = info->area;
  if (area.width == 0 || area.height == 0) return NO_ERROR;
  DRect size{0, 0, 0, 0};
  result = canvas->GetCanvasSize(&size);
  if (result != NO_ERROR) return result;
  // The sums are made in 64 bits so that a large origin plus a large size cannot overflow. With a
  // right edge of 640, an area at x 600 and 100 wide becomes 40 wide; one at x 700 becomes -60
  // wide and is dropped by the check after the trimming.
  const int64_t bottom = static_cast<int64_t>(size.y) + size.height;
  const int64_t right = static_cast<int64_t>(size.x) + size.width;
  if (static_cast<int64_t>(area.y) + area.height >= bottom)
    area.height = static_cast<int>(std::max<int64_t>(bottom - area.y, INT32_MIN));
  if (static_cast<int64_t>(area.x) + area.width >= right)
    area.width = static_cast<int>(std::max<int64_t>(right - area.x, INT32_MIN));
  if (area.width <= 0 || area.height <= 0) return NO_ERROR;
  const DRGBValue& c1 = info->firstColor;
  const DRGBValue& c2 = info->secondColor;
  const DRect r = area;
  const int32_t angle = info->angle;
  const bool knownAngle = angle == gradient::kAngleDown || angle == gradient::kAngleDiagonalDown ||
                          angle == gradient::kAngleAcross || angle == gradient::kAngleDiagonalUp;
  if (!knownAngle) return NO_ERROR;
  if (info->style == gradient::kStyleRectangular) {
    // The percentage only chooses the route: 0 and 100 go to the software gradient, while other
    // values, such as 30 or 60, give the same centred picture.
    if (info->firstPercentage != 0 && info->firstPercentage != 100)
      return FillCentreGradient(context, c1, c2, r);
    return ProcessGradient(canvas, info);
  }
  // The colour order depends on the angle: down and diagonal up start with the first colour, the
  // other two with the second.
  if (info->style == gradient::kStyleLinear) {
    if (angle == gradient::kAngleDown) return FillVerticalGradient(context, c1, c2, r);
    if (angle == gradient::kAngleDiagonalDown)
      return FillDiagonalGradient(context, c2, c1, r, false);
    if (angle == gradient::kAngleAcross) return FillHorizontalGradient(context, c2, c1, r);
    return FillDiagonalGradient(context, c1, c2, r, true);
  }
  if (info->style != gradient::kStyleMirrored) return NO_ERROR;
  if (angle == gradient::kAngleDown) {
    // A split beyond 100 % would paint outside the area.
    const int64_t p = std::min<int64_t>(info->secondPercentage, 100);
    // With a height of 200 and 30 percent, s is 60: the upper 60 rows run from c2 to c1 and the
    // other 140 back to c2. Both parts meet in c1, so no seam shows.
    const int s = static_cast<int>(static_cast<int64_t>(r.height) * p / 100);
    result = FillVerticalGradient(context, c2, c1, DRect{r.x, r.y, r.width, s});
    if (result != NO_ERROR) return result;
    return FillVerticalGradient(context, c1, c2, DRect{r.x, r.y + s, r.width, r.height - s});
  }
  if (angle == gradient::kAngleAcross) {
    // This direction takes its split from firstPercentage, whereas the downward one reads
    // secondPercentage.
    const int64_t p = std::min<int64_t>(info->firstPercentage, 100);
    const int s = static_cast<int>(static_cast<int64_t>(r.width) * p / 100);
    result = FillHorizontalGradient(context, c2, c1, DRect{r.x, r.y, s, r.height});
    if (result != NO_ERROR) return result;
    return FillHorizontalGradient(context, c1, c2, DRect{r.x + s, r.y, r.width - s, r.height});
  }
  // The two kinds share a diagonal as base, which gets c1, and their apexes are the opposite
  // corners, which get c2. Kinds 0 and 3 meet on the diagonal from top right to bottom left, kinds
  // 1 and 2 on the other one.
  const int firstKind = angle == gradient::kAngleDiagonalDown ? 0 : 1;
  const int secondKind = angle == gradient::kAngleDiagonalDown ? 3 : 2;
  result = FillGradientTriangle(context, c1, c2, r, firstKind);
  if (result != NO_ERROR) return result;
  return FillGradientTriangle(context, c1, c2, r, secondKind);
}

}  // namespace cairodraw
