#include "platform/canvas/GradientFill.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/canvas/DCanvasCore.h"

extern "C" uint32_t BlendComposite(uint32_t a, uint32_t b, unsigned weight) {
  const DRGBValue ca = GradientWordColor(a), cb = GradientWordColor(b);
  auto mix = [weight](uint32_t from, uint32_t to) {
    const uint32_t v = (to * weight + from * (255u - weight) + 127u) / 255u;
    return static_cast<uint8_t>(v > 255u ? 255u : v);
  };
  DRGBValue out{ca.flag, mix(ca.red, cb.red), mix(ca.green, cb.green), mix(ca.blue, cb.blue)};
  return GradientColorWord(out);
}

namespace {

enum class Corner { kTopLeft, kTopRight, kBottomLeft, kBottomRight };

struct Area {
  int64_t x;
  int64_t y;
  int64_t w;
  int64_t h;
};

// One row buffer of w colour words, freed on every path.
class RowBuffer {
 public:
  explicit RowBuffer(int64_t w)
      : words(static_cast<uint32_t*>(std::calloc(static_cast<size_t>(w), sizeof(uint32_t)))) {}
  ~RowBuffer() { std::free(words); }
  RowBuffer(const RowBuffer&) = delete;
  RowBuffer& operator=(const RowBuffer&) = delete;
  uint32_t* words;
};

// The weight of step n of total steps, 0 to 255. Products are 64-bit: a large
// area must not wrap (and a wrapped total of 0 must not divide by zero).
unsigned Weight(uint64_t n, uint64_t total) {
  if (total == 0) return 0;
  const uint64_t w = n * 255u / total;
  return static_cast<unsigned>(w > 255u ? 255u : w);
}

class GradientPainter {
 public:
  GradientPainter(DCanvasCore* canvas, uint32_t a, uint32_t b) : canvas(canvas), a(a), b(b) {}

  void Fill(DGradientInfo* info);

 private:
  void PutSpan(int64_t row, int64_t column, int64_t count, uint32_t* colours);
  void RampVertical(const Area& area, uint32_t c1, uint32_t c2);
  void RampHorizontal(const Area& area, uint32_t c1, uint32_t c2);
  void RampDiagonal(const Area& area, uint32_t c1, uint32_t c2, bool fromBottom);
  void RampDiagonalMirrored(const Area& area, uint32_t c1, uint32_t c2, bool topLeftCorners);
  void RampCornerRows(const Area& area, uint32_t c1, uint32_t c2, Corner corner);
  void RampCornerColumns(const Area& area, uint32_t c1, uint32_t c2, Corner corner);
  void RampCorner(const Area& area, uint32_t focus, uint32_t other, Corner corner);
  void RampFromCentre(const Area& area, uint32_t c1, uint32_t c2);
  void FillRectangular(const Area& area, const DGradientInfo& info);
  DRect CanvasRect();

  DCanvasCore* canvas;
  uint32_t a;
  uint32_t b;
};

DRect GradientPainter::CanvasRect() {
  DRect rect{0, 0, 0, 0};
  if (canvas->GetCanvasSize(&rect) != NO_ERROR) return DRect{0, 0, 0, 0};
  return rect;
}

void GradientPainter::PutSpan(int64_t row, int64_t column, int64_t count, uint32_t* colours) {
  DRect rect{0, 0, 0, 0};
  if (canvas->GetCanvasSize(&rect) != NO_ERROR) return;
  const int64_t right = static_cast<int64_t>(rect.x) + rect.width;
  if (row < rect.y || row >= static_cast<int64_t>(rect.y) + rect.height || column >= right) return;
  if (column < rect.x) {
    const int64_t cut = rect.x - column;
    colours += cut < count ? cut : count;
    count -= cut;
    column = rect.x;
  }
  if (column + count > right) count = right - column;
  if (count <= 0) return;
  canvas->SetHorizontalScanLine(static_cast<unsigned>(row), static_cast<unsigned>(column),
                                static_cast<unsigned>(count),
                                reinterpret_cast<DRGBValue*>(colours));
}

void GradientPainter::RampVertical(const Area& area, uint32_t c1, uint32_t c2) {
  if (area.w <= 0 || area.h <= 0) return;
  RowBuffer row(area.w);
  if (row.words == nullptr) return;
  const DRect rect = CanvasRect();
  const int64_t rowEnd = static_cast<int64_t>(rect.y) + rect.height;
  const int64_t columnEnd = static_cast<int64_t>(rect.x) + rect.width;
  const uint64_t total = static_cast<uint64_t>(area.w) * static_cast<uint64_t>(area.h);
  uint64_t n = 0;
  for (int64_t i = 0; area.y + i < area.y + area.h && area.y + i < rowEnd; ++i) {
    for (int64_t j = 0; j < area.w && area.x + j < columnEnd; ++j)
      row.words[j] = BlendComposite(c1, c2, Weight(n++, total));
    PutSpan(area.y + i, area.x, area.w, row.words);
  }
}

void GradientPainter::RampHorizontal(const Area& area, uint32_t c1, uint32_t c2) {
  if (area.w <= 0 || area.h <= 0) return;
  RowBuffer row(area.w);
  if (row.words == nullptr) return;
  const DRect rect = CanvasRect();
  const int64_t xe = std::min<int64_t>(area.x + area.w, static_cast<int64_t>(rect.x) + rect.width);
  const int64_t ye = std::min<int64_t>(area.y + area.h, static_cast<int64_t>(rect.y) + rect.height);
  const uint64_t total = static_cast<uint64_t>(area.w) * static_cast<uint64_t>(area.h);
  for (int64_t i = 0; area.y + i < ye; ++i) {
    for (int64_t j = 0; area.x + j < xe; ++j) {
      const uint64_t n = static_cast<uint64_t>(j * (ye - area.y) + i);
      row.words[j] = BlendComposite(c1, c2, Weight(n, total));
    }
    PutSpan(area.y + i, area.x, xe - area.x, row.words);
  }
}

// Channel interpolation of the diagonal ramps: a at t = 0 toward b at t = n.
int64_t Ramp(int64_t from, int64_t to, int64_t t, int64_t n) {
  return n == 0 ? from : (from * n + (to - from) * t) / n;
}

uint8_t ClampChannel(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// The pixel whose column ramp is at (tc of nc) and row ramp at (tr of nr).
uint32_t DiagonalPixel(const DRGBValue& c1, const DRGBValue& c2, int64_t tc, int64_t nc, int64_t tr,
                       int64_t nr) {
  auto channel = [&](uint8_t from, uint8_t to) {
    return ClampChannel((Ramp(from, to, tc, nc) + Ramp(from, to, tr, nr)) >> 1);
  };
  DRGBValue out{0, channel(c1.red, c2.red), channel(c1.green, c2.green), channel(c1.blue, c2.blue)};
  return GradientColorWord(out);
}

void GradientPainter::RampDiagonal(const Area& area, uint32_t c1, uint32_t c2, bool fromBottom) {
  if (area.w <= 0 || area.h <= 0) return;
  RowBuffer row(area.w);
  if (row.words == nullptr) return;
  const DRGBValue from = GradientWordColor(c1), to = GradientWordColor(c2);
  for (int64_t k = 0; k < area.h; ++k) {
    for (int64_t j = 0; j < area.w; ++j)
      row.words[j] = DiagonalPixel(from, to, j, area.w, k, area.h);
    const int64_t target = fromBottom ? area.y + area.h - 1 - k : area.y + k;
    PutSpan(target, area.x, area.w, row.words);
  }
}

void GradientPainter::RampDiagonalMirrored(const Area& area, uint32_t c1, uint32_t c2,
                                           bool topLeftCorners) {
  if (area.w <= 0 || area.h <= 0) return;
  RowBuffer row(area.w);
  if (row.words == nullptr) return;
  const DRGBValue from = GradientWordColor(c1), to = GradientWordColor(c2);
  const int64_t w = area.w, h = area.h;
  auto q = [w, h](int64_t i) { return w * i / h; };
  // A run of pixels ending at the right edge: pixel j (1..m-1) lies at column x
  // + w - j.
  auto putRightRun = [&](int64_t row_y, int64_t m, int64_t tr) {
    for (int64_t j = 1; j < m; ++j) row.words[m - 1 - j] = DiagonalPixel(from, to, j, m, tr, h);
    PutSpan(row_y, area.x + w - (m - 1), m - 1, row.words);
  };
  // A run of n pixels from the left edge.
  auto putLeftRun = [&](int64_t row_y, int64_t n, int64_t tr) {
    for (int64_t j = 0; j < n; ++j) row.words[j] = DiagonalPixel(from, to, j, n + 1, tr, h);
    PutSpan(row_y, area.x, n, row.words);
  };
  for (int64_t i = 0; i < h; ++i) {
    if (topLeftCorners)
      putLeftRun(area.y + i, w - q(i), i);
    else
      putRightRun(area.y + i, w + 1 - q(i), i);
  }
  for (int64_t i = h - 1; i >= 1; --i) {
    if (topLeftCorners)
      putRightRun(area.y + i, q(i) + 1, h - 1 - i);
    else
      putLeftRun(area.y + i, q(i), h - 1 - i);
  }
}

void GradientPainter::RampCornerRows(const Area& area, uint32_t c1, uint32_t c2, Corner corner) {
  if (area.w <= 0 || area.h <= 0) return;
  RowBuffer row(area.w);
  if (row.words == nullptr) return;
  const int64_t w = area.w, h = area.h;
  const uint64_t total = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
  const bool top = corner == Corner::kTopLeft || corner == Corner::kTopRight;
  const bool left = corner == Corner::kTopLeft || corner == Corner::kBottomLeft;
  for (int64_t i = 0; i < h; ++i) {
    const int64_t q = w * i / h;
    const int64_t base = top ? q : w - q;
    int64_t n = base == 0 ? 2 : base + 1;
    // The run never leaves the area: a one-pixel-wide area gets one pixel, not
    // two.
    if (n > w) n = w;
    for (int64_t j = 0; j < n; ++j)
      row.words[j] = BlendComposite(c1, c2, Weight(static_cast<uint64_t>(i * w + j), total));
    PutSpan(area.y + i, left ? area.x : area.x + w - n, n, row.words);
  }
}

void GradientPainter::RampCornerColumns(const Area& area, uint32_t c1, uint32_t c2, Corner corner) {
  if (area.w <= 0 || area.h <= 0) return;
  RowBuffer row(area.w);
  if (row.words == nullptr) return;
  const int64_t w = area.w, h = area.h;
  const uint64_t total = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
  const bool left = corner == Corner::kTopLeft || corner == Corner::kBottomLeft;
  auto painted = [&](int64_t i, int64_t j) {
    if (left) {
      const int64_t reach = std::max<int64_t>(1, j * h / w);
      return corner == Corner::kTopLeft ? i <= reach : i >= h - reach;
    }
    const int64_t t = (w - 1 - j) * h / w;
    if (corner == Corner::kTopRight) return i <= t + 1 || (t == 0 && i <= 2);
    return i >= h - std::max<int64_t>(1, t);
  };
  auto weight = [&](int64_t i, int64_t j) {
    const int64_t column = left ? j : w - 1 - j;
    return Weight(static_cast<uint64_t>(i + column * h), total);
  };
  for (int64_t i = 0; i < h; ++i) {
    int64_t first = -1, last = -1;
    for (int64_t j = 0; j < w; ++j) {
      if (!painted(i, j)) continue;
      if (first < 0) first = j;
      last = j;
    }
    if (first < 0) continue;
    const int64_t begin = left ? first : 0;
    const int64_t end = left ? w : last + 1;
    for (int64_t j = begin; j < end; ++j)
      row.words[j - begin] = BlendComposite(c1, c2, weight(i, j));
    PutSpan(area.y + i, area.x + begin, end - begin, row.words);
  }
}

void GradientPainter::RampCorner(const Area& area, uint32_t focus, uint32_t other, Corner corner) {
  const bool top = corner == Corner::kTopLeft || corner == Corner::kTopRight;
  if (top)
    RampCornerRows(area, focus, other, corner);
  else
    RampCornerRows(area, other, focus, corner);
  RampCornerColumns(area, focus, other, corner);
}

void GradientPainter::RampFromCentre(const Area& area, uint32_t c1, uint32_t c2) {
  const int64_t hw = area.w / 2, hh = area.h / 2;
  const Area topLeft{area.x, area.y, hw, hh};
  const Area topRight{area.x + hw, area.y, area.w - hw, hh};
  const Area bottomLeft{area.x, area.y + hh, hw, area.h - hh};
  const Area bottomRight{area.x + hw, area.y + hh, area.w - hw, area.h - hh};
  RampCornerRows(topLeft, c2, c1, Corner::kBottomRight);
  RampCornerColumns(topLeft, c1, c2, Corner::kBottomRight);
  RampCornerRows(topRight, c2, c1, Corner::kBottomLeft);
  RampCornerColumns(topRight, c1, c2, Corner::kBottomLeft);
  RampCornerRows(bottomLeft, c1, c2, Corner::kTopRight);
  RampCornerColumns(bottomLeft, c1, c2, Corner::kTopRight);
  RampCornerRows(bottomRight, c1, c2, Corner::kTopLeft);
  RampCornerColumns(bottomRight, c1, c2, Corner::kTopLeft);
}

void GradientPainter::FillRectangular(const Area& area, const DGradientInfo& info) {
  const uint16_t p1 = info.firstPercentage, p2 = info.secondPercentage;
  const bool focusIsB = info.angle == gradient::kAngleDown;
  const uint32_t focus = focusIsB ? b : a;
  const uint32_t other = focusIsB ? a : b;
  if (p1 != 0 && p1 != 100) {
    RampFromCentre(area, focus, other);
    return;
  }
  if (p2 != 0 && p2 != 100) return;
  Corner corner;
  if (p2 == 0)
    corner = p1 == 0 ? Corner::kTopLeft : Corner::kTopRight;
  else
    corner = p1 == 0 ? Corner::kBottomLeft : Corner::kBottomRight;
  const bool bottomLeftTakesB =
      corner == Corner::kBottomLeft &&
      (info.angle == gradient::kAngleDiagonalDown || info.angle == gradient::kAngleAcross);
  if (bottomLeftTakesB)
    RampCorner(area, b, a, corner);
  else
    RampCorner(area, focus, other, corner);
}

void GradientPainter::Fill(DGradientInfo* info) {
  const int32_t angle = info->angle, style = info->style;
  const bool knownAngle = angle == gradient::kAngleDown || angle == gradient::kAngleDiagonalDown ||
                          angle == gradient::kAngleAcross || angle == gradient::kAngleDiagonalUp;
  if (!knownAngle) return;
  const Area area{info->area.x, info->area.y, info->area.width, info->area.height};
  if (style == gradient::kStyleRectangular) {
    FillRectangular(area, *info);
    return;
  }
  if (style == gradient::kStyleLinear) {
    if (angle == gradient::kAngleDown) RampVertical(area, a, b);
    if (angle == gradient::kAngleDiagonalDown) RampDiagonal(area, b, a, false);
    if (angle == gradient::kAngleAcross) RampHorizontal(area, b, a);
    if (angle == gradient::kAngleDiagonalUp) RampDiagonal(area, b, a, true);
    return;
  }
  if (style != gradient::kStyleMirrored) return;
  if (angle == gradient::kAngleDown) {
    // A split beyond 100 % would paint below the area.
    const int64_t p = info->secondPercentage > 100 ? 100 : info->secondPercentage;
    const int64_t split = area.h * p / 100;
    RampVertical(Area{area.x, area.y, area.w, split}, b, a);
    RampVertical(Area{area.x, area.y + split, area.w, area.h - split}, a, b);
  } else if (angle == gradient::kAngleAcross) {
    const int64_t p = info->firstPercentage > 100 ? 100 : info->firstPercentage;
    const int64_t split = area.w * p / 100;
    RampHorizontal(Area{area.x, area.y, split, area.h}, b, a);
    RampHorizontal(Area{area.x + split, area.y, area.w - split, area.h}, a, b);
  } else {
    RampDiagonalMirrored(area, b, a, angle == gradient::kAngleDiagonalDown);
  }
}

}  // namespace

// The area is expected to start inside the canvas. One that starts left of or
// above it is cut there as well, so the work and the row buffers never grow
// beyond the canvas.
extern "C" BrmResult ProcessGradient(DCanvasCore* canvas, DGradientInfo* info) {
  if (canvas == nullptr || info == nullptr) return NO_ERROR;
  DRect& area = info->area;
  if (area.width <= 0 || area.height <= 0) return NO_ERROR;
  DRect rect{0, 0, 0, 0};
  if (canvas->GetCanvasSize(&rect) != NO_ERROR) return NO_ERROR;
  int64_t x = area.x, y = area.y;
  int64_t right = x + area.width, bottom = y + area.height;
  const int64_t canvasRight = static_cast<int64_t>(rect.x) + rect.width;
  const int64_t canvasBottom = static_cast<int64_t>(rect.y) + rect.height;
  if (x < rect.x) x = rect.x;
  if (y < rect.y) y = rect.y;
  if (right >= canvasRight) right = canvasRight;
  if (bottom >= canvasBottom) bottom = canvasBottom;
  if (right <= x || bottom <= y) {
    area.width = 0;
    area.height = 0;
    return NO_ERROR;
  }
  area = DRect{static_cast<int>(x), static_cast<int>(y), static_cast<int>(right - x),
               static_cast<int>(bottom - y)};
  GradientPainter(canvas, GradientColorWord(info->firstColor), GradientColorWord(info->secondColor))
      .Fill(info);
  return NO_ERROR;
}
