/*
 * Lets cairo and direct byte access work on the same caller-supplied memory. InitCairo wraps that
 * memory in a surface and context, and UnInitCairo drops them. The pixel and scan line calls find
 * their bytes through PixelAt, flushing cairo before they touch memory and marking the surface
 * dirty after they write. Polygon and polyline calls first check that drawing is possible, then go
 * on to the core or to the native fill.
 */
#include "platform/canvas/DCanvasCairo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>


DCanvasCairo::DCanvasCairo() : buffer(nullptr) {}

// The base destructor calls ReleaseCairo again, which does nothing by then because both pointers
// are already null.
DCanvasCairo::~DCanvasCairo() { UnInitCairo(); }

// Binds the buffer before the core is set up, so a refused buffer leaves the core untouched. If
// the core's step fails, the surface stays bound until UnInitCairo or the destructor.
BrmResult DCanvasCairo::InitCanvasCairo(CanvasType type, const DRect& rect, unsigned short bitDepth,
                                        IBrmFontManager** fontManager, DRGBValue* transparent,
                                        void* pixels, int stride) {
  BrmResult result = InitCairo(rect, bitDepth, pixels, stride);
  if (result != NO_ERROR) return result;
  return InitCanvasCore(type, rect, bitDepth, fontManager, transparent);
}

BrmResult DCanvasCairo::InitCairo(const DRect& rect, unsigned short bitDepth, void* pixels,
                                  int stride) {
  if (bitDepth != 32) return generalErrUnknownError;
  // These checks come before the old binding is released, so a call refused here leaves the canvas
  // drawing where it did. A row of 10 pixels needs a stride of at least 40 bytes.
  if (pixels == nullptr || rect.width <= 0 || rect.height <= 0 ||
      stride < cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, rect.width))
    return generalErrInvalidParameter;
  UnInitCairo();
  buffer = static_cast<unsigned char*>(pixels);
  surface = cairo_image_surface_create_for_data(buffer, CAIRO_FORMAT_ARGB32, rect.width,
                                                rect.height, stride);
  // Cairo reports failure through an object's status and does not return null, so the status has
  // to be asked for. A stride cairo rejects, such as 42 for 10 pixels, also ends here as
  // generalErrMemoryError.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    UnInitCairo();
    return generalErrMemoryError;
  }
  context = cairo_create(surface);
  if (cairo_status(context) != CAIRO_STATUS_SUCCESS) {
    UnInitCairo();
    return generalErrMemoryError;
  }
  cairo_set_antialias(context, CAIRO_ANTIALIAS_DEFAULT);
  // Curves are flattened to within half a pixel, coarser than cairo's default of 0.1, which takes
  // fewer segments.
  cairo_set_tolerance(context, 0.5);
  return NO_ERROR;
}

// The surface refers to the caller's memory, so that memory must stay valid until this has run.
void DCanvasCairo::UnInitCairo() {
  ReleaseCairo();
  buffer = nullptr;
}

// Limits are the smaller of the canvas and surface sizes, and right and bottom edges are
// exclusive: a clip at x 5 of width 10 admits 5 to 14. The 64-bit sums keep a large clip from
// overflowing. With a stride of 40, pixel (3, 2) lies at byte 2 * 40 + 3 * 4 = 92.
unsigned char* DCanvasCairo::PixelAt(int64_t x, int64_t y, bool clipped) const {
  if (surface == nullptr || state == nullptr) return nullptr;
  const int64_t w = std::min(canvasRect.width, cairo_image_surface_get_width(surface));
  const int64_t h = std::min(canvasRect.height, cairo_image_surface_get_height(surface));
  if (x < 0 || y < 0 || x >= w || y >= h) return nullptr;
  const DRect& k = state->clip;
  if (clipped && (x < k.x || y < k.y || x >= static_cast<int64_t>(k.x) + k.width ||
                  y >= static_cast<int64_t>(k.y) + k.height))
    return nullptr;
  return buffer + y * cairo_image_surface_get_stride(surface) + x * 4;
}

BrmResult DCanvasCairo::GetNativePixel(DPoint* point, DRGBValue* out) {
  if (point == nullptr || out == nullptr) return generalErrInvalidParameter;
  if (context == nullptr) return CheckDrawing();
  const unsigned char* at = PixelAt(point->x, point->y, false);
  // A point outside the canvas is no error, and out keeps what the caller had in it.
  if (at == nullptr) return NO_ERROR;
  cairo_surface_flush(surface);
  std::memcpy(out, at, sizeof(DRGBValue));
  return NO_ERROR;
}

BrmResult DCanvasCairo::DrawNativePixel(DPoint* point) {
  if (point == nullptr) return generalErrInvalidParameter;
  BrmResult result = CheckDrawing();
  if (result != NO_ERROR) return result;
  unsigned char* at = PixelAt(point->x, point->y, true);
  if (at == nullptr) return NO_ERROR;
  // Finishes cairo's pending drawing first, so that it cannot land on top of this pixel later; the
  // dirty mark below then tells cairo to drop anything it cached of it.
  cairo_surface_flush(surface);
  std::memcpy(at, &state->foreground, sizeof(DRGBValue));
  cairo_surface_mark_dirty_rectangle(surface, point->x, point->y, 1, 1);
  return NO_ERROR;
}

BrmResult DCanvasCairo::GetHorizontalScanLine(unsigned int row, unsigned int x, unsigned int* count,
                                              DRGBValue* out) {
  if (count == nullptr || out == nullptr) return generalErrInvalidParameter;
  BrmResult result = CheckDrawing();
  if (result != NO_ERROR) return result;
  const int64_t available = static_cast<int64_t>(canvasRect.width) - x;
  // Cuts the request at the canvas's right edge: at width 100, x 90 and count 20, 10 pixels are
  // read. A start beyond the edge reads none.
  const int64_t wanted = std::min<int64_t>(*count, available < 0 ? 0 : available);
  cairo_surface_flush(surface);
  for (int64_t i = 0; i < wanted; ++i) {
    const unsigned char* at = PixelAt(static_cast<int64_t>(x) + i, row, false);
    if (at != nullptr) std::memcpy(&out[i], at, sizeof(DRGBValue));
  }
  *count = 0;
  return NO_ERROR;
}

BrmResult DCanvasCairo::SetHorizontalScanLine(unsigned int row, unsigned int x, unsigned int count,
                                              DRGBValue* values, DRGBValue* transparent) {
  if (values == nullptr) return generalErrInvalidParameter;
  BrmResult result = CheckDrawing();
  if (result != NO_ERROR) return result;
  cairo_surface_flush(surface);
  for (unsigned i = 0; i < count; ++i) {
    // Row and column are widened from unsigned, so a huge value stays huge and fails the bounds
    // test instead of turning negative.
    unsigned char* at = PixelAt(static_cast<int64_t>(x) + i, row, true);
    if (at == nullptr) continue;
    // All four bytes must match, flag included; a matching pixel leaves the canvas as it was.
    if (transparent != nullptr && std::memcmp(&values[i], transparent, sizeof(DRGBValue)) == 0)
      continue;
    std::memcpy(at, &values[i], sizeof(DRGBValue));
  }
  cairo_surface_mark_dirty(surface);
  return NO_ERROR;
}

BrmResult DCanvasCairo::Get16BitScanLine(unsigned, unsigned, unsigned*, unsigned short*) {
  // Only 32-bit buffers are bound to this canvas.
  return generalErrUnknownError;
}

BrmResult DCanvasCairo::CopyRect(ICanvas* source, DRect* sourceRect, DPoint* to) {
  return DCanvasCore::CopyRect(source, sourceRect, to);
}

// The list operations scale a copy of the points and keep every point: the
// lines are the core's once drawing is possible; the fill also keeps the
// repeated points that the core's fill drops.
BrmResult DCanvasCairo::DrawPolyLine(unsigned short count, DPoint* points) {
  if (points == nullptr) return generalErrInvalidParameter;
  BrmResult result = CheckDrawing();
  return result != NO_ERROR ? result : DCanvasCore::DrawPolyLine(count, points);
}

BrmResult DCanvasCairo::DrawPolygon(unsigned short count, DPoint* points) {
  if (points == nullptr) return generalErrInvalidParameter;
  BrmResult result = CheckDrawing();
  return result != NO_ERROR ? result : DCanvasCore::DrawPolygon(count, points);
}

BrmResult DCanvasCairo::FillPolygon(unsigned short count, DPoint* points, DFillMode mode) {
  if (points == nullptr) return generalErrInvalidParameter;
  BrmResult result = CheckDrawing();
  // Starts null so that the free below is harmless when the check fails and no copy is made.
  DPoint* copy = nullptr;
  if (result == NO_ERROR) result = ScaledCopy(count, points, &copy);
  if (result == NO_ERROR) result = FillNativePolygon(count, copy, mode);
  std::free(copy);
  return result;
}
