// DCanvasCore: scaling, clipping, and the reduction of the drawing calls to
// device primitives.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>

#include "platform/canvas/DCanvasCore.h"
#include "platform/canvas/GradientFill.h"

namespace {

// Turns drawing calls in logical coordinates into calls on the device primitives. A typical
// drawing method checks its pointers, copies the caller's points or rectangle, scales the copy by
// state->scaling and passes it to the matching Native operation, so the caller's data stays
// unchanged. Scan lines, CopyRect and gradients already work in device pixels and skip the
// scaling. CopyRect reads source rows into a buffer and writes them out through the masked
// scan-line call. Scaled values and rectangle edges are computed in 64 bits and brought back into
// the int range at the end.
int ClampToInt(int64_t value) {
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// The sum is made in 64 bits because x + width can pass the int limit: 2147483000 + 1000 would
// overflow a 32-bit int.
int64_t Right(const DRect& r) { return static_cast<int64_t>(r.x) + r.width; }
int64_t Bottom(const DRect& r) { return static_cast<int64_t>(r.y) + r.height; }

int64_t Clamp64(int64_t v, int64_t low, int64_t high) {
  if (v < low) return low;
  if (v > high) return high;
  return v;
}

// Bezier samples round half up for positive values and toward zero for negative
// ones.
int RoundSample(float v) {
  // The cast drops the fraction, so 2.5 leaves 0.5 and becomes 3. For -2.5 the difference is -0.5,
  // which never reaches the threshold, and the result is -2.
  int n = static_cast<int>(v);
  if (v - static_cast<float>(n) >= 0.5f) return static_cast<int>(v + 1.0f);
  return n;
}

}  // namespace

// Scaled in 64 bits: a large coordinate times a large numerator must not wrap.
int DCanvasCore::ScaleValue(int value) const {
  // The caller must have checked state, as it is read here without a test.
  const DRatio& ratio = state->scaling;
  if (ratio.denominator == 0) return value;
  // The division cuts toward zero: at 1/2, 7 becomes 3 and -7 becomes -3. The product of two ints
  // fits in 64 bits, so only the final result needs clamping.
  return ClampToInt(static_cast<int64_t>(value) * ratio.numerator / ratio.denominator);
}

// Works in place, which is why the drawing calls hand it a local copy and not the caller's point.
BrmResult DCanvasCore::ScalePoint(DPoint* point) {
  if (point == nullptr || state == nullptr) return generalErrInvalidParameter;
  point->x = ScaleValue(point->x);
  point->y = ScaleValue(point->y);
  return NO_ERROR;
}

BrmResult DCanvasCore::ScaleRect(DRect* rect) {
  if (rect == nullptr || state == nullptr) return generalErrInvalidParameter;
  rect->x = ScaleValue(rect->x);
  rect->y = ScaleValue(rect->y);
  rect->width = ScaleValue(rect->width);
  rect->height = ScaleValue(rect->height);
  return NO_ERROR;
}

// With a bound of {0, 0, 10, 10} the point (10, 10) is inside and (11, 10) is not. A null argument
// counts as outside.
int DCanvasCore::ClipPoint(DPoint* point, DRect* bound) {
  if (point == nullptr || bound == nullptr) return 0;
  return point->x >= bound->x && point->x <= Right(*bound) && point->y >= bound->y &&
                 point->y <= Bottom(*bound)
             ? 1
             : 0;
}

int DCanvasCore::ClipLine(DPoint* from, DPoint* to, DRect* bound) {
  if (from == nullptr || to == nullptr || bound == nullptr) return 0;
  const int64_t left = bound->x, right = Right(*bound), top = bound->y, bottom = Bottom(*bound);
  // Both ends beyond the same edge means that no part of the line can be inside. The points are
  // left unchanged in that case.
  if ((from->x < left && to->x < left) || (from->x > right && to->x > right)) return 0;
  if ((from->y < top && to->y < top) || (from->y > bottom && to->y > bottom)) return 0;
  from->x = ClampToInt(Clamp64(from->x, left, right));
  to->x = ClampToInt(Clamp64(to->x, left, right));
  from->y = ClampToInt(Clamp64(from->y, top, bottom));
  to->y = ClampToInt(Clamp64(to->y, top, bottom));
  return 1;
}

// Cuts the rectangle in place by moving its edges and then deriving the size from them. For {-5,
// 0, 20, 10} against {0, 0, 10, 10} the x edges -5 and 15 become 0 and 10, so the width ends at
// 10.
int DCanvasCore::ClipRect(DRect* rect, DRect* bound) {
  if (rect == nullptr || bound == nullptr) return 0;
  const int64_t left = bound->x, right = Right(*bound), top = bound->y, bottom = Bottom(*bound);
  // The far edges are taken before x and y move; otherwise cutting the left side would shift the
  // rectangle instead of shortening it.
  int64_t x = rect->x, y = rect->y, xe = Right(*rect), ye = Bottom(*rect);
  // A rectangle that starts exactly on the right or bottom edge passes this test and returns 1
  // with a width or height of 0. Callers that need an area must check the size, as CopyRect does.
  if (x > right || y > bottom) return 0;
  if (x < left) {
    if (xe <= left) return 0;
    x = left;
  }
  if (y < top) {
    if (ye <= top) return 0;
    y = top;
  }
  if (xe > right) xe = right;
  if (ye > bottom) ye = bottom;
  rect->x = ClampToInt(x);
  rect->y = ClampToInt(y);
  rect->width = ClampToInt(xe - x);
  rect->height = ClampToInt(ye - y);
  return 1;
}

int DCanvasCore::ClipPoint(DPoint* point) {
  if (state == nullptr) return 0;
  return ClipPoint(point, &canvasRect) == 1 ? ClipPoint(point, &state->clip) : 0;
}

int DCanvasCore::ClipLine(DPoint* from, DPoint* to) {
  if (state == nullptr) return 0;
  return ClipLine(from, to, &canvasRect) == 1 ? ClipLine(from, to, &state->clip) : 0;
}

// The first pass narrows the rectangle that the second pass then tests. When the second returns 0,
// the rectangle may already have been cut to the canvas.
int DCanvasCore::ClipRect(DRect* rect) {
  if (state == nullptr) return 0;
  return ClipRect(rect, &canvasRect) == 1 ? ClipRect(rect, &state->clip) : 0;
}

// The angle is in radians, as std::cos and std::sin expect. The half axes use integer division:
// for {10, 20, 101, 50} they are 50 and 25, the centre is (60, 45), and angle 0 gives (110, 45).
BrmResult DCanvasCore::GetElipsePoint(DRect* rect, double angle, DPoint* out) {
  if (rect == nullptr || out == nullptr) return generalErrInvalidParameter;
  const int hx = rect->width / 2, hy = rect->height / 2;
  const double cx = static_cast<double>(rect->x) + hx, cy = static_cast<double>(rect->y) + hy;
  out->x = ClampToInt(static_cast<int64_t>(std::trunc(cx + hx * std::cos(angle))));
  out->y = ClampToInt(static_cast<int64_t>(std::trunc(cy + hy * std::sin(angle))));
  return NO_ERROR;
}

// If the first point fails, the second is not computed and out2 keeps its value.
BrmResult DCanvasCore::GetArcPoints(DRect* rect, double a1, double a2, DPoint* out1, DPoint* out2) {
  BrmResult result = GetElipsePoint(rect, a1, out1);
  if (result != NO_ERROR) return result;
  return GetElipsePoint(rect, a2, out2);
}

BrmResult DCanvasCore::GetPixel(DPoint* point, DRGBValue* out) {
  if (point == nullptr || out == nullptr || state == nullptr) return generalErrInvalidParameter;
  DPoint device = *point;
  ScalePoint(&device);
  return GetNativePixel(&device, out);
}

BrmResult DCanvasCore::GetPixel(int x, int y, DRGBValue* out) {
  if (out == nullptr) return generalErrInvalidParameter;
  DPoint point{x, y};
  return GetPixel(&point, out);
}

BrmResult DCanvasCore::DrawPixel(DPoint* point) {
  if (point == nullptr || state == nullptr) return generalErrInvalidParameter;
  DPoint device = *point;
  ScalePoint(&device);
  return DrawNativePixel(&device);
}

BrmResult DCanvasCore::DrawPixel(int x, int y) {
  DPoint point{x, y};
  return DrawPixel(&point);
}

// Blends the foreground with the pixel already there. Full alpha needs no read and goes straight
// to the plain call; zero alpha leaves the canvas untouched.
BrmResult DCanvasCore::DrawPixel(int x, int y, unsigned char alpha) {
  if (alpha == 255) return DrawPixel(x, y);
  if (alpha == 0) return NO_ERROR;
  if (state == nullptr) return generalErrInvalidParameter;
  // Kept as a value, since SetForegroundColor below overwrites the field it comes from.
  DRGBValue saved = state->foreground;
  DRGBValue pixel{0, 0, 0, 0};
  GetPixel(x, y, &pixel);
  DRGBValue blend{0, 0, 0, 0};
  BlendColors(&saved, alpha, &pixel, &blend);
  // The pixel is drawn in the foreground colour, so the blend has to become the foreground for one
  // call. The saved colour is put back whether or not the drawing succeeded.
  SetForegroundColor(&blend);
  BrmResult result = DrawPixel(x, y);
  SetForegroundColor(&saved);
  return result;
}

BrmResult DCanvasCore::BlendColors(DRGBValue* src, unsigned char alpha, DRGBValue* dst,
                                   DRGBValue* out) {
  if (src == nullptr || dst == nullptr || out == nullptr) return generalErrInvalidParameter;
  // The operands are promoted to int, so the products do not wrap at 8 bits, and each one is
  // divided and cut separately. With s 200, d 100 and alpha 128 this gives 100 + 49 = 149.
  auto mix = [alpha](uint8_t s, uint8_t d) {
    return static_cast<uint8_t>(s * alpha / 255 + d * (255 - alpha) / 255);
  };
  // The result is complete before it is stored, so out may point to the same colour as src or dst.
  DRGBValue result{0, mix(src->red, dst->red), mix(src->green, dst->green),
                   mix(src->blue, dst->blue)};
  *out = result;
  return NO_ERROR;
}

BrmResult DCanvasCore::DrawLine(DPoint* from, DPoint* to) {
  if (from == nullptr || to == nullptr || state == nullptr) return generalErrInvalidParameter;
  DPoint a = *from, b = *to;
  ScalePoint(&a);
  ScalePoint(&b);
  return DrawNativeLine(&a, &b);
}

BrmResult DCanvasCore::DrawLine(int x1, int y1, int x2, int y2) {
  DPoint a{x1, y1}, b{x2, y2};
  return DrawLine(&a, &b);
}

// The corner radius is passed on as given; only the rectangle is scaled.
BrmResult DCanvasCore::DrawRect(DRect* rect, unsigned short radius) {
  if (rect == nullptr || state == nullptr) return generalErrInvalidParameter;
  DRect device = *rect;
  ScaleRect(&device);
  return DrawNativeRect(&device, radius);
}

BrmResult DCanvasCore::FillRect(DRect* rect, unsigned short radius) {
  if (rect == nullptr || state == nullptr) return generalErrInvalidParameter;
  // An empty rectangle must be dropped before the minimum size below is applied, or it would be
  // painted one pixel wide or high.
  if (rect->width == 0 || rect->height == 0) return NO_ERROR;
  DRect device = *rect;
  ScaleRect(&device);
  // Scaling down can cut a thin rectangle to nothing: a width of 3 at 1/10 becomes 0. Raising it
  // to 1 keeps the shape visible.
  if (device.width < 1) device.width = 1;
  if (device.height < 1) device.height = 1;
  return FillNativeRect(&device, radius);
}

// Serves both families of curve calls. A null outFrom asks for the rectangle alone, and from, to
// and outTo are then not used; otherwise both reference points are required.
BrmResult DCanvasCore::ScaledArc(DRect* rect, DPoint* from, DPoint* to, DRect* outRect,
                                 DPoint* outFrom, DPoint* outTo) {
  if (rect == nullptr || state == nullptr) return generalErrInvalidParameter;
  if (outFrom != nullptr && (from == nullptr || to == nullptr)) return generalErrInvalidParameter;
  *outRect = *rect;
  ScaleRect(outRect);
  if (outFrom == nullptr) return NO_ERROR;
  *outFrom = *from;
  *outTo = *to;
  ScalePoint(outFrom);
  return ScalePoint(outTo);
}

BrmResult DCanvasCore::DrawEllipse(DRect* rect) {
  DRect r;
  BrmResult result = ScaledArc(rect, nullptr, nullptr, &r, nullptr, nullptr);
  // The device rectangle has no value until ScaledArc succeeds, so the primitive may run only
  // after that check.
  return result != NO_ERROR ? result : DrawNativeEllipse(&r);
}

BrmResult DCanvasCore::FillEllipse(DRect* rect) {
  DRect r;
  BrmResult result = ScaledArc(rect, nullptr, nullptr, &r, nullptr, nullptr);
  return result != NO_ERROR ? result : FillNativeEllipse(&r);
}

// The angles need no scaling because x and y share a single ratio.
BrmResult DCanvasCore::DrawArc(DRect* rect, double start, double end) {
  DRect r;
  BrmResult result = ScaledArc(rect, nullptr, nullptr, &r, nullptr, nullptr);
  return result != NO_ERROR ? result : DrawNativeArc(&r, start, end);
}

BrmResult DCanvasCore::DrawPie(DRect* rect, double start, double end) {
  DRect r;
  BrmResult result = ScaledArc(rect, nullptr, nullptr, &r, nullptr, nullptr);
  return result != NO_ERROR ? result : DrawNativePie(&r, start, end);
}

BrmResult DCanvasCore::FillPie(DRect* rect, double start, double end) {
  DRect r;
  BrmResult result = ScaledArc(rect, nullptr, nullptr, &r, nullptr, nullptr);
  return result != NO_ERROR ? result : FillNativePie(&r, start, end);
}

// The two reference points are scaled along with the rectangle so that they keep their position
// relative to it.
BrmResult DCanvasCore::DrawArc(DRect* rect, DPoint* from, DPoint* to) {
  DRect r;
  DPoint a, b;
  BrmResult result = ScaledArc(rect, from, to, &r, &a, &b);
  return result != NO_ERROR ? result : DrawNativeArc(&r, &a, &b);
}

BrmResult DCanvasCore::DrawPie(DRect* rect, DPoint* from, DPoint* to) {
  DRect r;
  DPoint a, b;
  BrmResult result = ScaledArc(rect, from, to, &r, &a, &b);
  return result != NO_ERROR ? result : DrawNativePie(&r, &a, &b);
}

BrmResult DCanvasCore::FillPie(DRect* rect, DPoint* from, DPoint* to) {
  DRect r;
  DPoint a, b;
  BrmResult result = ScaledArc(rect, from, to, &r, &a, &b);
  return result != NO_ERROR ? result : FillNativePie(&r, &a, &b);
}

BrmResult DCanvasCore::DrawChord(DRect* rect, DPoint* from, DPoint* to) {
  DRect r;
  DPoint a, b;
  BrmResult result = ScaledArc(rect, from, to, &r, &a, &b);
  return result != NO_ERROR ? result : DrawNativeChord(&r, &a, &b);
}

BrmResult DCanvasCore::FillChord(DRect* rect, DPoint* from, DPoint* to) {
  DRect r;
  DPoint a, b;
  BrmResult result = ScaledArc(rect, from, to, &r, &a, &b);
  return result != NO_ERROR ? result : FillNativeChord(&r, &a, &b);
}

// On success the caller owns the array and must release it with std::free. An empty list still
// asks for one element, because malloc(0) may return null and would look like a lack of memory.
BrmResult DCanvasCore::ScaledCopy(unsigned short count, const DPoint* points, DPoint** copy) {
  *copy = static_cast<DPoint*>(std::malloc(sizeof(DPoint) * (count == 0 ? 1u : count)));
  if (*copy == nullptr) return canvasErrMemoryError;
  for (unsigned i = 0; i < count; ++i) {
    (*copy)[i] = points[i];
    ScalePoint(&(*copy)[i]);
  }
  return NO_ERROR;
}

BrmResult DCanvasCore::DrawPolyLine(unsigned short count, DPoint* points) {
  if (points == nullptr || state == nullptr) return generalErrInvalidParameter;
  DPoint* copy = nullptr;
  BrmResult result = ScaledCopy(count, points, &copy);
  if (result != NO_ERROR) return result;
  result = DrawNativePolyLine(count, copy);
  std::free(copy);
  return result;
}

// Passes repeated points on as they are, while FillPolygon removes neighbouring duplicates first.
BrmResult DCanvasCore::DrawPolygon(unsigned short count, DPoint* points) {
  if (points == nullptr || state == nullptr) return generalErrInvalidParameter;
  DPoint* copy = nullptr;
  BrmResult result = ScaledCopy(count, points, &copy);
  if (result != NO_ERROR) return result;
  result = DrawNativePolygon(count, copy);
  std::free(copy);
  return result;
}

BrmResult DCanvasCore::FillPolygon(unsigned short count, DPoint* points, DFillMode mode) {
  if (points == nullptr || state == nullptr) return generalErrInvalidParameter;
  DPoint* copy = nullptr;
  BrmResult result = ScaledCopy(count, points, &copy);
  if (result != NO_ERROR) return result;
  // Scaling down can make neighbouring points equal: at 1/2, (2, 2), (3, 3) and (8, 8) become (1,
  // 1), (1, 1) and (4, 4), and two are kept. Only neighbours are compared, so a last point equal
  // to the first remains.
  unsigned short kept = 0;
  for (unsigned i = 0; i < count; ++i) {
    const DPoint& p = copy[i];
    if (kept > 0 && copy[kept - 1].x == p.x && copy[kept - 1].y == p.y) continue;
    // Compacts within the same array; kept never exceeds i, so no point is overwritten before it
    // has been read.
    copy[kept++] = p;
  }
  result = FillNativePolygon(kept, copy, mode);
  std::free(copy);
  return result;
}

BrmResult DCanvasCore::DrawCubicBezierCurve(DPoint* p0, DPoint* p1, DPoint* p2, DPoint* p3) {
  if (p0 == nullptr || p1 == nullptr || p2 == nullptr || p3 == nullptr || state == nullptr)
    return generalErrInvalidParameter;
  // The four control points are scaled before the curve is sampled, so the samples are taken
  // directly in device pixels.
  DPoint a = *p0, b = *p1, c = *p2, d = *p3;
  ScalePoint(&a);
  ScalePoint(&b);
  ScalePoint(&c);
  ScalePoint(&d);
  return DrawNativeCubicBezierCurve(&a, &b, &c, &d);
}

// Draws count - 1 segments and does not join the last point to the first. With 0 or 1 points the
// bound is -1 or 0 and nothing is drawn.
BrmResult DCanvasCore::DrawNativePolyLine(unsigned short count, DPoint* points) {
  if (points == nullptr) return generalErrInvalidParameter;
  for (int i = 0; i < static_cast<int>(count) - 1; ++i) {
    // Each segment gets fresh copies, so a primitive that alters its points cannot disturb the
    // next segment.
    DPoint a = points[i], b = points[i + 1];
    BrmResult result = DrawNativeLine(&a, &b);
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

// Approximates the curve by 20 points joined with straight lines, through DrawNativePolyLine. A
// canvas that overrides that method therefore changes how curves are drawn as well.
BrmResult DCanvasCore::DrawNativeCubicBezierCurve(DPoint* p0, DPoint* p1, DPoint* p2, DPoint* p3) {
  if (p0 == nullptr || p1 == nullptr || p2 == nullptr || p3 == nullptr)
    return generalErrInvalidParameter;
  constexpr int kSamples = 20;
  DPoint* points = static_cast<DPoint*>(std::malloc(sizeof(DPoint) * kSamples));
  if (points == nullptr) return canvasErrMemoryError;
  // Turns four control values into the polynomial a*t^3 + b*t^2 + c*t + s0. For 0, 0, 10, 10 this
  // gives c = 0, b = 30 and a = -20, so t = 0.5 yields -2.5 + 7.5 = 5.
  auto coefficients = [](float s0, float s1, float s2, float s3, float* a, float* b, float* c) {
    *c = 3.0f * (s1 - s0);
    *b = 3.0f * (s2 - s1) - *c;
    *a = s3 - s0 - *c - *b;
  };
  float ax, bx, cx, ay, by, cy;
  coefficients(static_cast<float>(p0->x), static_cast<float>(p1->x), static_cast<float>(p2->x),
               static_cast<float>(p3->x), &ax, &bx, &cx);
  coefficients(static_cast<float>(p0->y), static_cast<float>(p1->y), static_cast<float>(p2->y),
               static_cast<float>(p3->y), &ay, &by, &cy);
  // The ends are copied rather than computed, so rounding cannot move the curve off its first and
  // last control points.
  points[0] = *p0;
  points[kSamples - 1] = *p3;
  for (int i = 1; i < kSamples - 1; ++i) {
    const float t = static_cast<float>(i) / 20.0f;
    const float vx = ax * t * t * t + bx * t * t + cx * t + static_cast<float>(p0->x);
    const float vy = ay * t * t * t + by * t * t + cy * t + static_cast<float>(p0->y);
    points[i] = DPoint{RoundSample(vx), RoundSample(vy)};
  }
  BrmResult result = DrawNativePolyLine(kSamples, points);
  std::free(points);
  return result;
}

// The count is both input and output: it arrives as the number of pixels wanted and leaves as the
// number attempted, including one whose read failed.
BrmResult DCanvasCore::GetHorizontalScanLine(unsigned int row, unsigned int x, unsigned int* count,
                                             DRGBValue* out) {
  if (count == nullptr || out == nullptr) return generalErrInvalidParameter;
  const unsigned wanted = *count;
  *count = 0;
  for (unsigned i = 0; i < wanted; ++i) {
    DPoint point{static_cast<int>(x + i), static_cast<int>(row)};
    ++*count;
    BrmResult result = GetNativePixel(&point, &out[i]);
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

BrmResult DCanvasCore::SetHorizontalScanLine(unsigned int row, unsigned int x, unsigned int count,
                                             DRGBValue* values) {
  if (values == nullptr) return generalErrInvalidParameter;
  return SetHorizontalScanLine(row, x, count, values, nullptr);
}

BrmResult DCanvasCore::SetHorizontalScanLine(unsigned int row, unsigned int x, unsigned int count,
                                             DRGBValue* values, DRGBValue* mask) {
  if (values == nullptr) return generalErrInvalidParameter;
  // The primitive draws in the foreground colour, so each pixel that is not masked sets that
  // colour first. An error stops the loop and leaves the pixels already drawn in place.
  for (unsigned i = 0; i < count; ++i) {
    const DRGBValue& v = values[i];
    if (mask != nullptr && v.flag == mask->flag && v.red == mask->red && v.green == mask->green &&
        v.blue == mask->blue)
      continue;
    DRGBValue color = v;
    BrmResult result = SetForegroundColor(&color);
    DPoint point{static_cast<int>(x + i), static_cast<int>(row)};
    if (result == NO_ERROR) result = DrawNativePixel(&point);
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

// Has no stored row to copy from at this level, so it writes the values again from column 0.
BrmResult DCanvasCore::RepeatScanLine(unsigned int row, unsigned int count, DRGBValue* values) {
  return SetHorizontalScanLine(row, 0, count, values);
}

// Copies rows through the scan-line operations. The source rectangle is cut to
// the source canvas and the destination rows to this canvas, so neither side is
// read or written out of bounds.
BrmResult DCanvasCore::CopyRect(ICanvas* source, DRect* sourceRect, DPoint* to) {
  if (sourceRect == nullptr || to == nullptr || state == nullptr) return generalErrInvalidParameter;
  // A null source means a copy within this canvas. The cast is needed because GetTransparency,
  // used below, belongs to DCanvasCore; any other kind of canvas is refused.
  DCanvasCore* src = source == nullptr ? this : dynamic_cast<DCanvasCore*>(source);
  if (src == nullptr) return generalErrInvalidParameter;
  DRect srcSize{0, 0, 0, 0};
  BrmResult result = src->GetCanvasSize(&srcSize);
  if (result != NO_ERROR) return result;
  DRect from = *sourceRect;
  // The bound starts at 0, 0 and not at the canvas origin, because scan lines are addressed from
  // row 0 and column 0.
  DRect bound{0, 0, srcSize.width, srcSize.height};
  // A request wholly outside the source succeeds without drawing. The size test also catches the
  // zero-width result that ClipRect reports as 1.
  if (ClipRect(&from, &bound) == 0 || from.width <= 0 || from.height <= 0) return NO_ERROR;
  // Whatever was cut from the left or top of the source moves the destination by the same amount.
  // A source x of -4 becomes 0, so the copy starts 4 columns further right.
  int64_t destX = static_cast<int64_t>(to->x) + (from.x - sourceRect->x);
  const int64_t destY = static_cast<int64_t>(to->y) + (from.y - sourceRect->y);
  // Columns left or right of this canvas are cut off as well.
  if (destX < 0) {
    // A destination of -3 with a width of 10 starts reading 3 columns later and keeps 7 columns.
    from.x = ClampToInt(from.x - destX);
    from.width = ClampToInt(from.width + destX);
    destX = 0;
  }
  // On a canvas 100 wide, 7 columns starting at 95 are cut to 5.
  if (destX + from.width > canvasRect.width) from.width = ClampToInt(canvasRect.width - destX);
  if (from.width <= 0) return NO_ERROR;
  // Has room for a full source row, since each read below starts at column 0 and asks for the
  // whole width. Buffering the row also makes a sideways overlap within one row harmless.
  DRGBValue* buffer =
      static_cast<DRGBValue*>(std::malloc(sizeof(DRGBValue) * static_cast<size_t>(srcSize.width)));
  if (buffer == nullptr) return canvasErrMemoryError;
  // When a canvas copies downward onto itself, going from the top would overwrite rows not yet
  // read. With 5 rows from 0 to 2, row 4 is therefore copied to row 6 first.
  const bool bottomUp = src == this && from.y < destY;
  for (int step = 0; step < from.height && result == NO_ERROR; ++step) {
    const int k = bottomUp ? from.height - 1 - step : step;
    const int64_t row = destY + k;
    // Once a row has left the canvas in the direction of travel, the remaining rows lie outside
    // too and the loop can end. Rows outside on the near side are only skipped, as later ones may
    // still fall inside.
    if (!bottomUp && row >= canvasRect.height) break;
    if (bottomUp && row < 0) break;
    if (row < 0 || row >= canvasRect.height) continue;
    unsigned count = static_cast<unsigned>(srcSize.width);
    result = src->GetHorizontalScanLine(static_cast<unsigned>(from.y + k), 0, &count, buffer);
    if (result != NO_ERROR) break;
    bool has = false;
    DRGBValue mask{0, 0, 0, 0};
    src->GetTransparency(&has, &mask);
    // The mask comes from the source canvas, so pixels in its transparent colour leave the
    // destination as it was. The buffer is entered at from.x because it holds the row from column
    // 0.
    result = SetHorizontalScanLine(static_cast<unsigned>(row), static_cast<unsigned>(destX),
                                   static_cast<unsigned>(from.width), &buffer[from.x],
                                   has ? &mask : nullptr);
  }
  std::free(buffer);
  return result;
}

// The request is passed on without scaling, since gradient areas are already in device pixels.
BrmResult DCanvasCore::FillGradient(DGradientInfo* info) {
  if (info == nullptr) return generalErrInvalidParameter;
  ProcessGradient(this, info);
  return NO_ERROR;
}
