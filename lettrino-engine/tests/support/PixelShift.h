// Test support: what an update command's shift does to a picture drawn earlier.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "lettrino-engine/interface/LtnInterface.h"

namespace lettrino::test {

// Moves the rows [rect.y, rect.y + rect.height) of a picture width pixels wide and rows high by delta;
// the rows the move uncovers show the background.
inline void ShiftRows(std::vector<uint32_t>* pixels, int width, int rows, const ofc_rect& rect, int32_t delta,
                      uint32_t background) {
  std::vector<uint32_t> moved(*pixels);
  const int first = std::max(0, rect.y), last = std::min(rows, rect.y + rect.height);
  for (int y = first; y < last; ++y) std::fill_n(moved.begin() + y * width, width, background);
  for (int y = first; y < last; ++y) {
    const int to = y + delta;
    if (to >= 0 && to < rows) std::copy_n(pixels->begin() + y * width, width, moved.begin() + to * width);
  }
  pixels->swap(moved);
}

}  // namespace lettrino::test
