// A run of the outline and notes views' lines: the flat offsets [start, end) of one character format.
// The run-array operations are the line engines' shared ones (package/lines/TextRunArray.h).
#pragma once

#include <cstdint>

#include "package/lines/TextRunArray.h"

namespace lanternarium {

struct TextRun {
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t packed = 0;  // bit 0 selected, bit 1 split off for a selection, bits 2 and up the format index

  uint32_t Length() const { return end - start; }
  uint32_t Format() const { return packed >> 2; }
  static uint32_t PackedOf(uint32_t format) { return format << 2; }
};

}  // namespace lanternarium
