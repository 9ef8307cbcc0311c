/*
 * Draws lines and polygons through a cairo context and reads, writes and moves pixels straight in
 * the memory of the image surface behind it. The shape calls check the drawing state, apply the
 * clip, build a scaled path and hand it to the pen or fill helpers. The scan-line calls check the
 * surface instead and cut the requested span to what is visible. They flush the surface before
 * touching its bytes and mark it dirty after writing, because cairo does not notice such access by
 * itself. Copies go one of two ways, chosen in CopyFrom: a byte move within one surface, or a
 * composite through cairo that obeys the clip.
 */
#include "platform/canvas/DCanvasMVCairo.h"

#include <algorithm>
#include <cstring>

#include "platform/canvas/CairoDrawing.h"
#include "platform/canvas/CairoPixels.h"

namespace {

// Cuts a copy of `from` to `to` so that it reads only inside a source of srcW x
// srcH pixels and writes only inside a destination of dstW x dstH pixels. False
// when nothing remains.
bool ClampCopy(DRect* from, DPoint* to, int64_t srcW, int64_t srcH, int64_t dstW, int64_t dstH) {
  // The arithmetic runs in 64 bits, so shifting or shrinking a rectangle with extreme int
  // coordinates cannot overflow.
  int64_t sx = from->x, sy = from->y, w = from->width, h = from->height, dx = to->x, dy = to->y;
  // A negative source origin shifts the destination by the same amount and shrinks the copy, so
  // the remaining pixels keep their places. With from.x = -5, width 20 and to.x = 10, the copy
  // becomes source 0, width 15, destination 15.
  if (sx < 0) {
    dx -= sx;
    w += sx;
    sx = 0;
  }
  if (sy < 0) {
    dy -= sy;
    h += sy;
    sy = 0;
  }
  // The same cut seen from the destination. It can only raise sx, so the source origin made
  // non-negative above stays so.
  if (dx < 0) {
    sx -= dx;
    w += dx;
    dx = 0;
  }
  if (dy < 0) {
    sy -= dy;
    h += dy;
    dy = 0;
  }
  // The far edges are cut last, when both origins are known to be non-negative. An origin beyond
  // its surface gives a negative size here and so ends in the false return, which leaves from and
  // to unchanged.
  w = std::min({w, srcW - sx, dstW - dx});
  h = std::min({h, srcH - sy, dstH - dy});
  if (w <= 0 || h <= 0) return false;
  *from =
      DRect{static_cast<int>(sx), static_cast<int>(sy), static_cast<int>(w), static_cast<int>(h)};
  *to = DPoint{static_cast<int>(dx), static_cast<int>(dy)};
  return true;
}

int SurfaceWidth(cairo_surface_t* s) { return cairo_image_surface_get_width(s); }
int SurfaceHeight(cairo_surface_t* s) { return cairo_image_surface_get_height(s); }

}  // namespace

DCanvasMVCairo::DCanvasMVCairo() = default;

// The base releases the surface and the context.
DCanvasMVCairo::~DCanvasMVCairo() = default;

void DCanvasMVCairo::SetCairo(cairo_t* cr) { context = cr; }

BrmResult DCanvasMVCairo::GetImageData(unsigned char** data, unsigned int* stride) const {
  if (data == nullptr || stride == nullptr) return generalErrInvalidParameter;
  *data = nullptr;
  if (surface == nullptr) return generalErrUnknownError;
  // Cairo may still hold drawing that has not reached memory; the flush finishes it before the
  // address is handed out. Nothing here marks the surface dirty, so a caller that writes through
  // the address has to do that.
  cairo_surface_flush(surface);
  *data = cairo_image_surface_get_data(surface);
  *stride = static_cast<unsigned>(cairo_image_surface_get_stride(surface));
  return NO_ERROR;
}

// The pixels are touched only while a drawing context exists: after EndDrawing
// the surface still points at the caller's buffer, which the caller may already
// have released.
BrmResult DCanvasMVCairo::CheckPixels() const {
  // The state is required because VisibleSpan reads its clip without testing it again.
  if (surface == nullptr || state == nullptr) return generalErrInvalidParameter;
  if (context == nullptr) return generalErrNoOffscreenBuffer;
  if (cairo_image_surface_get_data(surface) == nullptr) return generalErrUnknownError;
  // Rejecting formats without a known pixel size lets the scan-line methods treat whatever is not
  // 4 bytes per pixel as 16-bit.
  if (cairopixels::BytesPerPixel(cairo_image_surface_get_format(surface)) == 0)
    return generalErrUnknownError;
  return NO_ERROR;
}

// Without a context or a state this does nothing and reports nothing; the three methods below
// behave the same way.
void DCanvasMVCairo::SetCurrentColor() {
  if (context != nullptr && state != nullptr) cairodraw::SetColor(context, state->foreground);
}

void DCanvasMVCairo::ApplyCurrentClip() {
  if (context != nullptr && state != nullptr) cairodraw::ApplyClip(context, *state);
}

void DCanvasMVCairo::ApplyCurrentPen() {
  if (context != nullptr && state != nullptr) cairodraw::ApplyPen(context, *state);
}

void DCanvasMVCairo::ApplyCurrentFill() {
  if (context != nullptr && state != nullptr) cairodraw::ApplyFill(context, *state);
}

BrmResult DCanvasMVCairo::GetArcAngles(const DRect* rect, const DPoint* first, const DPoint* second,
                                       double* start, double* end) {
  if (rect == nullptr || first == nullptr || second == nullptr || start == nullptr ||
      end == nullptr)
    return generalErrInvalidParameter;
  cairodraw::ArcAngles(*rect, *first, *second, start, end);
  return NO_ERROR;
}

BrmResult DCanvasMVCairo::Get16BitScanLine(unsigned, unsigned, unsigned*, unsigned short*) {
  return NO_ERROR;
}

BrmResult DCanvasMVCairo::GetNativePixel(DPoint*, DRGBValue*) { return NO_ERROR; }
BrmResult DCanvasMVCairo::DrawNativePixel(DPoint*) { return NO_ERROR; }

// The point lists are scaled point by point while the path is built, without a
// copy.
void DCanvasMVCairo::AddScaledPath(unsigned short count, const DPoint* points) {
  for (unsigned i = 0; i < count; ++i) {
    const double x = ScaleValue(points[i].x), y = ScaleValue(points[i].y);
    // The move starts a new sub-path, so no line is drawn from a point that earlier drawing left
    // behind.
    if (i == 0)
      cairo_move_to(context, x, y);
    else
      cairo_line_to(context, x, y);
  }
}

BrmResult DCanvasMVCairo::DrawPolyLine(unsigned short count, DPoint* points) {
  if (points == nullptr) return generalErrInvalidParameter;
  BrmResult result = CheckDrawing();
  if (result != NO_ERROR || count == 0) return result;
  // Cairo makes a clip out of the current path, so the clip is applied before the points of the
  // line are added.
  cairodraw::ApplyClip(context, *state);
  AddScaledPath(count, points);
  cairodraw::ApplyPen(context, *state);
  return NO_ERROR;
}

BrmResult DCanvasMVCairo::DrawPolygon(unsigned short count, DPoint* points) {
  if (points == nullptr) return generalErrInvalidParameter;
  BrmResult result = CheckDrawing();
  if (result != NO_ERROR || count == 0) return result;
  cairodraw::ApplyClip(context, *state);
  AddScaledPath(count, points);
  // Closing the path adds the segment back to the first point and joins the corner there, instead
  // of leaving two loose line ends.
  cairo_close_path(context);
  cairodraw::ApplyPen(context, *state);
  return NO_ERROR;
}

BrmResult DCanvasMVCairo::FillPolygon(unsigned short count, DPoint* points, DFillMode mode) {
  if (points == nullptr) return generalErrInvalidParameter;
  BrmResult result = CheckDrawing();
  if (result != NO_ERROR) return result;
  // The fill rule belongs to the context and outlives this call, so the earlier one is kept and
  // put back at the end, also for an empty polygon.
  const cairo_fill_rule_t before = cairodraw::SetFillMode(context, mode);
  if (count > 0) {
    cairodraw::ApplyClip(context, *state);
    AddScaledPath(count, points);
    cairo_close_path(context);
    cairodraw::ApplyFill(context, *state);
    // Clears what may be left of the path, so that the next shape does not include this polygon.
    cairo_new_path(context);
  }
  cairo_set_fill_rule(context, before);
  return NO_ERROR;
}

// Needs a surface and a state, which CheckPixels ensures for the callers. With a canvas 100 wide
// at 0, a clip over columns 10 to 49 and a surface 80 wide, x = 5 and count = 60 give first = 10
// and end = 50. The outputs are not set when the row itself is rejected.
bool DCanvasMVCairo::VisibleSpan(unsigned row, unsigned x, unsigned count, int64_t* first,
                                 int64_t* end) const {
  const DRect& c = canvasRect;
  const DRect& k = state->clip;
  // The row is widened to a signed type so that it compares correctly with edges that may be
  // negative.
  const int64_t y = row;
  if (y < c.y || y >= static_cast<int64_t>(c.y) + c.height) return false;
  if (y < k.y || y >= static_cast<int64_t>(k.y) + k.height) return false;
  if (y >= SurfaceHeight(surface)) return false;
  *first = std::max<int64_t>({static_cast<int64_t>(x), c.x, k.x, 0});
  *end = std::min<int64_t>({static_cast<int64_t>(x) + count, static_cast<int64_t>(c.x) + c.width,
                            static_cast<int64_t>(k.x) + k.width, SurfaceWidth(surface)});
  return *first < *end;
}

BrmResult DCanvasMVCairo::GetHorizontalScanLine(unsigned int row, unsigned int x,
                                                unsigned int* count, DRGBValue* out) {
  if (count == nullptr || out == nullptr) return generalErrInvalidParameter;
  BrmResult result = CheckPixels();
  if (result != NO_ERROR) return result;
  int64_t first = 0, end = 0;
  // A hidden span is not an error. Entries of out for columns that are not visible keep their old
  // contents, and count is not changed.
  if (!VisibleSpan(row, x, *count, &first, &end)) return NO_ERROR;
  cairo_surface_flush(surface);
  const cairo_format_t format = cairo_image_surface_get_format(surface);
  const int bpp = cairopixels::BytesPerPixel(format);
  const unsigned char* line = cairo_image_surface_get_data(surface) +
                              static_cast<size_t>(row) * cairo_image_surface_get_stride(surface);
  for (int64_t column = first; column < end; ++column) {
    const unsigned char* at = line + column * bpp;
    // The index counts from the requested x, not from the first visible column: with x = 5 and
    // first = 10, the first value read goes to out[5].
    out[column - x] = bpp == 4 ? cairopixels::Read32(at) : cairopixels::Read16(at);
  }
  return NO_ERROR;
}

BrmResult DCanvasMVCairo::SetHorizontalScanLine(unsigned int row, unsigned int x,
                                                unsigned int count, DRGBValue* values) {
  if (values == nullptr) return generalErrInvalidParameter;
  return SetHorizontalScanLine(row, x, count, values, nullptr);
}

BrmResult DCanvasMVCairo::SetHorizontalScanLine(unsigned int row, unsigned int x,
                                                unsigned int count, DRGBValue* values,
                                                DRGBValue* transparent) {
  if (values == nullptr) return generalErrInvalidParameter;
  BrmResult result = CheckPixels();
  if (result != NO_ERROR) return result;
  int64_t first = 0, end = 0;
  if (!VisibleSpan(row, x, count, &first, &end)) return NO_ERROR;
  cairo_surface_flush(surface);
  const int bpp = cairopixels::BytesPerPixel(cairo_image_surface_get_format(surface));
  unsigned char* line = cairo_image_surface_get_data(surface) +
                        static_cast<size_t>(row) * cairo_image_surface_get_stride(surface);
  // Four-byte pixels without a transparent color need no test per pixel, so they get a loop of
  // their own; the general loop would write the same values.
  if (transparent == nullptr && bpp == 4) {
    for (int64_t column = first; column < end; ++column) cairopixels::Write32(line + column * 4, values[column - x]);
  } else {
    for (int64_t column = first; column < end; ++column) {
      const DRGBValue& v = values[column - x];
      // A value equal to the transparent color is skipped, and the surface keeps the pixel it had.
      if (transparent != nullptr && cairopixels::SameColor(v, *transparent)) continue;
      if (bpp == 4)
        cairopixels::Write32(line + column * bpp, v);
      else
        cairopixels::Write16(line + column * bpp, v);
    }
  }
  // Only the strip that was cut to the visible span is reported, one row high.
  cairo_surface_mark_dirty_rectangle(surface, static_cast<int>(first), static_cast<int>(row),
                                     static_cast<int>(end - first), 1);
  return NO_ERROR;
}

// The row above is copied where it was written with the same span; otherwise the values are set.
BrmResult DCanvasMVCairo::RepeatScanLine(unsigned int row, unsigned int count, DRGBValue* values) {
  if (values == nullptr) return generalErrInvalidParameter;
  BrmResult result = CheckPixels();
  if (result != NO_ERROR) return result;
  int64_t first = 0, end = 0, aboveFirst = 0, aboveEnd = 0;
  // Row 0 is tested first because row - 1 would wrap around. The row above may also be hidden:
  // with a clip that starts at y = 20, row 20 has to be set from the values, since row 19 was
  // never written.
  if (row == 0 || !VisibleSpan(row - 1, 0, count, &aboveFirst, &aboveEnd) ||
      !VisibleSpan(row, 0, count, &first, &end) || first != aboveFirst || end != aboveEnd) {
    return SetHorizontalScanLine(row, 0, count, values, nullptr);
  }
  cairo_surface_flush(surface);
  const int bpp = cairopixels::BytesPerPixel(cairo_image_surface_get_format(surface));
  const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(surface));
  unsigned char* line = cairo_image_surface_get_data(surface) + static_cast<size_t>(row) * stride;
  // The values are not compared with the row above, so the caller must have written the same ones
  // there before. The two rows do not overlap, which makes memcpy enough.
  std::memcpy(line + first * bpp, line - stride + first * bpp, static_cast<size_t>(end - first) * bpp);
  cairo_surface_mark_dirty_rectangle(surface, static_cast<int>(first), static_cast<int>(row),
                                     static_cast<int>(end - first), 1);
  return NO_ERROR;
}

BrmResult DCanvasMVCairo::CompositeFrom(DCanvasMVCairo* source, const DRect& sourceRect,
                                        const DPoint& destination) {
  DRect from = sourceRect;
  DPoint to = destination;
  cairo_surface_t* src = source->surface;
  // The surface and the canvas rectangle may differ in size; the smaller of the two bounds the
  // copy on either side.
  const int64_t srcW = std::min(SurfaceWidth(src), source->canvasRect.width);
  const int64_t srcH = std::min(SurfaceHeight(src), source->canvasRect.height);
  const int64_t dstW = std::min(SurfaceWidth(surface), canvasRect.width);
  const int64_t dstH = std::min(SurfaceHeight(surface), canvasRect.height);
  if (!ClampCopy(&from, &to, srcW, srcH, dstW, dstH)) return NO_ERROR;
  // The clip and the source pattern set below last only until the restore, so later drawing does
  // not inherit them.
  cairo_save(context);
  cairodraw::ApplyClip(context, *state);
  // The offset puts source pixel from on destination pixel to: from.x = 30 and to.x = 100 place
  // the left edge of the source at 70.
  cairo_set_source_surface(context, src, static_cast<double>(to.x) - from.x,
                           static_cast<double>(to.y) - from.y);
  cairo_rectangle(context, to.x, to.y, from.width, from.height);
  cairo_fill(context);
  cairo_restore(context);
  return NO_ERROR;
}

// Bounded by the surface and the canvas size only; unlike CompositeFrom it does not look at the
// clip.
BrmResult DCanvasMVCairo::MovePixels(const DRect& sourceRect, const DPoint& destination) {
  const int bpp = cairopixels::BytesPerPixel(cairo_image_surface_get_format(surface));
  if (bpp == 0) return NO_ERROR;
  DRect size{0, 0, 0, 0};
  BrmResult result = GetCanvasSize(&size);
  if (result != NO_ERROR) return result;
  DRect from = sourceRect;
  DPoint to = destination;
  const int64_t w = std::min(SurfaceWidth(surface), size.width);
  const int64_t h = std::min(SurfaceHeight(surface), size.height);
  if (!ClampCopy(&from, &to, w, h, w, h)) return NO_ERROR;
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(surface));
  // Full-width rows starting at column 0 lie one after the other in memory, so a single memmove,
  // which copes with overlap, carries the whole block.
  if (from.x == 0 && to.x == 0 && from.width == size.width) {
    std::memmove(data + to.y * stride, data + from.y * stride, from.height * stride);
  } else {
    const size_t bytes = std::min(static_cast<size_t>(from.width) * bpp, stride);
    // Rows are moved one by one, so overlapping areas need the right order. Moving ten rows from 0
    // down to 2 starts with row 9 to 11, then 8 to 10; starting at the top would overwrite row 2
    // before it was read.
    const bool bottomFirst = to.y > from.y;
    for (int i = 0; i < from.height; ++i) {
      const int k = bottomFirst ? from.height - 1 - i : i;
      std::memmove(data + (to.y + k) * stride + static_cast<size_t>(to.x) * bpp,
                   data + (from.y + k) * stride + static_cast<size_t>(from.x) * bpp, bytes);
    }
  }
  cairo_surface_mark_dirty(surface);
  return NO_ERROR;
}

BrmResult DCanvasMVCairo::CopyFrom(ICanvas* source, DRect* sourceRect, DPoint* to, bool moveWithin) {
  if (sourceRect == nullptr || to == nullptr) return generalErrInvalidParameter;
  // A canvas of another kind makes the cast give null and is rejected.
  DCanvasMVCairo* src = source == nullptr ? this : dynamic_cast<DCanvasMVCairo*>(source);
  if (src == nullptr) return generalErrInvalidParameter;
  if (src->surface == nullptr || surface == nullptr) return generalErrUnknownError;
  // Only the destination has to be ready for drawing; the source just needs a surface.
  BrmResult result = CheckDrawing();
  if (result != NO_ERROR) return result;
  if (src == this && moveWithin) return MovePixels(*sourceRect, *to);
  return CompositeFrom(src, *sourceRect, *to);
}

// Only a canvas with an image of its own moves pixels within itself; a copy
// within a bound buffer is composited.
BrmResult DCanvasMVCairo::CopyRect(ICanvas* source, DRect* sourceRect, DPoint* to) {
  return CopyFrom(source, sourceRect, to, canvasType == kCanvasTypeImage);
}
