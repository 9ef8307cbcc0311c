/*
 * Computes the scroll bars' range, thumb and fading in plain integers, with 64-bit products where
 * a length is multiplied.
 */
#include "cellarium/ScrollIndicator.h"

#include <algorithm>
#include <cstdint>

int scrollIndicatorMaximum(bool chart, int usedExtent, int position, int pageStep) {
  if (chart) {
    return usedExtent;
  }
  // Extent 1000, position 900 and page 300 give 1201.
  return std::max(usedExtent, position + pageStep + 1);
}

ThumbSpan scrollIndicatorThumb(int length, int value, int maximum, int pageStep) {
  if (maximum <= 0 || length <= 0) {
    return ThumbSpan{0, length - 1};
  }
  // A sheet scrolled far down at a high zoom times the bar's length passes 32 bits.
  const int64_t start = int64_t{length} * value / maximum;
  // Length 200, value 500, maximum 1000 and page 250 give start 100 and end 149. A page too small
  // for one pixel puts end just before start, an empty span.
  const int64_t end = start + int64_t{pageStep} * length / maximum - 1;
  return ThumbSpan{static_cast<int>(std::clamp<int64_t>(start, 0, length - 1)),
                   static_cast<int>(std::clamp<int64_t>(end, -1, length - 1))};
}

int scrollIndicatorFade(int opacity) { return opacity - 40 > 0 ? opacity - 40 : 0; }

int chartIndicatorExtent(int zoomPercent, int length) {
  return static_cast<int>(int64_t{std::max(zoomPercent, 100)} * length / 100);
}
