#include "platform/core/Rect.h"

#include <algorithm>
#include <cstdint>

namespace {

// Edges are computed in 64 bits and stored clamped to the 32-bit range, so that rectangles from
// damaged documents neither overflow nor turn their extent around.
int Clamp32(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

int64_t Right(const DRect& r) { return static_cast<int64_t>(r.x) + r.width; }
int64_t Bottom(const DRect& r) { return static_cast<int64_t>(r.y) + r.height; }

}  // namespace

void DRectSetRectangle(DRect* r, int x, int y, int width, int height) {
  if (r == nullptr) return;
  r->x = x;
  r->y = y;
  r->width = width;
  r->height = height;
}

void DRectCopyRectangle(DRect* dst, const DRect& src) {
  if (dst == nullptr) return;
  *dst = src;
}

void DRectOffsetRectangle(DRect* r, int dx, int dy) {
  if (r == nullptr) return;
  r->x = Clamp32(static_cast<int64_t>(r->x) + dx);
  r->y = Clamp32(static_cast<int64_t>(r->y) + dy);
}

void DRectNormalizeRectangle(DRect* r) {
  if (r == nullptr) return;
  r->width = std::max(r->width, 0);
  r->height = std::max(r->height, 0);
}

void DRectInsetRectangle(DRect* r, int d) {
  if (r == nullptr) return;
  r->x = Clamp32(static_cast<int64_t>(r->x) + d);
  r->y = Clamp32(static_cast<int64_t>(r->y) + d);
  r->width = Clamp32(static_cast<int64_t>(r->width) - 2 * static_cast<int64_t>(d));
  r->height = Clamp32(static_cast<int64_t>(r->height) - 2 * static_cast<int64_t>(d));
  DRectNormalizeRectangle(r);
}

void DRectGetUnion(const DRect& a, const DRect& b, DRect* out) {
  if (out == nullptr) return;
  int x = std::min(a.x, b.x);
  int y = std::min(a.y, b.y);
  int64_t right = std::max(Right(a), Right(b));
  int64_t bottom = std::max(Bottom(a), Bottom(b));
  DRectSetRectangle(out, x, y, Clamp32(right - x), Clamp32(bottom - y));
}

void DRectGetIntersection(const DRect& a, const DRect& b, DRect* out) {
  if (out == nullptr) return;
  int x = std::max(a.x, b.x);
  int y = std::max(a.y, b.y);
  int64_t width = std::max<int64_t>(std::min(Right(a), Right(b)) - x, 0);
  int64_t height = std::max<int64_t>(std::min(Bottom(a), Bottom(b)) - y, 0);
  DRectSetRectangle(out, x, y, Clamp32(width), Clamp32(height));
}

int DRectPointInRectangle(int px, int py, const DRect& r) {
  bool inX = r.x <= px && px < Right(r);
  bool inY = r.y <= py && py < Bottom(r);
  return inX && inY ? 1 : 0;
}
