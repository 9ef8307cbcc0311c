/*
 * Draws underline and strikethrough rules as filled rectangles and line segments, from a y and a
 * line thickness that the caller has worked out. Dashes and waves take their phase from the canvas
 * x itself, so runs drawn side by side continue one pattern without a seam. For this reason their
 * x must not be negative. The first canvas call that fails ends the drawing, and its result is
 * returned.
 */
#include "lettrino-engine/lines/Decorations.h"

#include <algorithm>

namespace lettrino {

namespace decorations {

constexpr uint8_t kDotted[] = {2, 2};
constexpr uint8_t kDash[] = {5, 2};
constexpr uint8_t kDotDash[] = {2, 2, 5, 2};
constexpr uint8_t kDotDotDash[] = {2, 2, 2, 2, 5, 2};
constexpr uint8_t kLongDash[] = {8, 5};

// A larger ascent pushes the rule below half height: with t 1, an ascent of 20 gives top + 12, 8
// gives top + 5 and 4 gives top + 2.
int32_t StrikeMiddle(int32_t top, int32_t ascent, int32_t t) {
  int32_t m = top + ascent / 2;
  if (ascent > 8 * t)
    m += 2 * t;
  else if (ascent > 4 * t)
    m += t;
  return m;
}

// The offset below y + t goes from 0 to 2 over x 0 to 6 and back over 7 to 13. Neighbouring cells
// meet at equal heights: 2 at x 6 and 7, 0 at 13 and 14.
int32_t WaveY(int32_t x, int32_t y, int32_t t) {
  const int32_t cell = x % 7;
  return x % 14 <= 6 ? y + t + cell * 3 / 7 : y + t + 2 - cell * 3 / 7;
}

}  // namespace decorations

UnderlinePattern PatternOfUnderline(uint32_t code) {
  switch (code) {
    case 4:
    case 10:
      return {decorations::kDotted, 2};
    case 6:
    case 11:
      return {decorations::kDash, 2};
    case 7:
    case 12:
      return {decorations::kDotDash, 4};
    case 8:
    case 13:
      return {decorations::kDotDotDash, 6};
    case 15:
    case 17:
      return {decorations::kLongDash, 2};
    default:
      return {nullptr, 0};
  }
}

BrmResult DrawPatternUnderline(DCanvasManager* canvas, const UnderlinePattern& pattern, int32_t xs, int32_t xe,
                               int32_t y, int32_t height) {
  if (canvas == nullptr || pattern.lengths == nullptr || pattern.count == 0) return wpViewErrInvalidParam;
  int32_t period = 0;
  for (uint32_t k = 0; k < pattern.count; ++k) period += pattern.lengths[k];
  if (xs < 0 || period <= 0) return wpViewErrInvalidParam;
  int32_t x = xs;
  while (x < xe) {
    // With {5, 2} and x 12, phase 5 falls in the gap, which ends at 14; the next dash covers 14 to
    // 19.
    const int32_t phase = x % period;
    int32_t boundary = 0;
    uint32_t element = 0;
    while (element < pattern.count && boundary + pattern.lengths[element] <= phase) boundary += pattern.lengths[element++];
    const int32_t end = std::min(xe, x - phase + boundary + pattern.lengths[element]);
    if (element % 2 == 0) {
      const BrmResult result = canvas->DrawFullRect(DRect{x, y, end - x, height});
      if (result != NO_ERROR) return result;
    }
    x = end;
  }
  return NO_ERROR;
}

BrmResult DrawWavyUnderline(DCanvasManager* canvas, int32_t xs, int32_t xe, int32_t y, int32_t t, uint32_t code) {
  if (canvas == nullptr || xs < 0) return wpViewErrInvalidParam;
  const int32_t passes = code == 14 ? 2 : code == 16 ? 2 : 1;
  const int32_t lower = code == 16 ? 2 : 1;
  for (int32_t x = xs; x < xe;) {
    // Stops at the last x of the cell, so a wave from 3 is cut into 3 to 6, 7 to 13 and so on.
    const int32_t end = std::min(xe, x / 7 * 7 + 6);
    for (int32_t pass = 0; pass < passes; ++pass) {
      const int32_t dy = pass * lower;
      const BrmResult result = canvas->DrawLine(DPoint{x, decorations::WaveY(x, y, t) + dy},
                                                DPoint{end, decorations::WaveY(end, y, t) + dy});
      if (result != NO_ERROR) return result;
    }
    x = end + 1;
  }
  return NO_ERROR;
}

BrmResult DrawStrikethrough(DCanvasManager* canvas, int32_t xs, int32_t xe, int32_t top, int32_t ascent, int32_t t) {
  if (canvas == nullptr) return wpViewErrInvalidParam;
  return canvas->DrawFullRect(DRect{xs, decorations::StrikeMiddle(top, ascent, t), xe - xs, t});
}

BrmResult DrawDoubleStrikethrough(DCanvasManager* canvas, int32_t xs, int32_t xe, int32_t top, int32_t ascent,
                                  int32_t t) {
  if (canvas == nullptr) return wpViewErrInvalidParam;
  const int32_t m = decorations::StrikeMiddle(top, ascent, t);
  BrmResult result = canvas->DrawFullRect(DRect{xs, m - t, xe - xs, t});
  if (result == NO_ERROR) result = canvas->DrawFullRect(DRect{xs, m + t, xe - xs, t});
  return result;
}

}  // namespace lettrino
