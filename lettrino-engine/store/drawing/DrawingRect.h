// A drawing rectangle from its four edges: {left, top, right - left, bottom - top}. The extents are
// formed in 64 bits and held to the int range, so that edges from a file never overflow.
#pragma once

#include <cstdint>

#include "platform/core/Rect.h"

namespace lettrino {

DRect DrawingRectFromEdges(int32_t left, int32_t top, int32_t right, int32_t bottom);

}  // namespace lettrino
