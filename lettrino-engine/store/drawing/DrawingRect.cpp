/*
 * Turns four edges into an origin and two extents.
 */
#include "lettrino-engine/store/drawing/DrawingRect.h"

#include <algorithm>
#include <limits>

namespace lettrino {

namespace {

int DrawingRectExtent(int32_t from, int32_t to) {
  // Edges -2147483648 and 2147483647 give 4294967295, held to 2147483647. Reversed edges keep a
  // negative extent.
  const int64_t extent = static_cast<int64_t>(to) - from;
  return static_cast<int>(std::clamp<int64_t>(extent, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

DRect DrawingRectFromEdges(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return DRect{left, top, DrawingRectExtent(left, right), DrawingRectExtent(top, bottom)};
}

}  // namespace lettrino
