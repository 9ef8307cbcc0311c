/*
 * Turns swipes, zoom keys and stored zooms into slide steps and zoom levels, with no state of its
 * own.
 */
#include "lanternarium/SlideGestures.h"

#include <cmath>

int slideSwipeStep(int dx, int dy, int w, int h) {
  const float adx = std::fabs(static_cast<float>(dx));
  const float ady = std::fabs(static_cast<float>(dy));
  const float fw = static_cast<float>(w);
  const float fh = static_cast<float>(h);
  // Horizontal wins when both tests hold: in 1000 by 500, dx 250 and dy 150 give -1.
  if (adx > 0.2f * fw && ady < 0.4f * fh) {
    return dx < 0 ? 1 : -1;
  }
  if (ady > 0.2f * fh && adx < 0.4f * fw) {
    return dy < 0 ? 1 : -1;
  }
  return 0;
}

// 120 gives 170, then 200.
int slideZoomIn(int zoom) { return zoom <= 150 ? zoom + kSlideZoomStep : kSlideZoomMaximum; }

int slideZoomOut(int zoom) { return zoom >= 150 ? zoom - kSlideZoomStep : kSlideZoomMinimum; }

int storedSlideZoom(bool present, int value) {
  if (!present || value < kSlideZoomMinimum || value > kSlideZoomMaximum) {
    return kSlideZoomMinimum;
  }
  return value;
}
