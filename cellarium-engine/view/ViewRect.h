// Pixel rectangles of the sheet view: corners, with x2 and y2 the first pixel outside.
#pragma once

#include <cstdint>

struct rect_t {
  int32_t x1;
  int32_t y1;
  int32_t x2;
  int32_t y2;
};
