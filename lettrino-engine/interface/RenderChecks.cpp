/*
 * Decides whether a rectangle fits its drawing buffer and derives the three colours that show a
 * selection. The two functions share no state and do not call each other. The colour function
 * tries a complement first, then an inverse for greys, and writes its output only on success.
 */
#include "lettrino-engine/interface/RenderChecks.h"

#include <algorithm>
#include <cstdio>

namespace lettrino {

namespace {

DRGBValue Opaque(uint8_t red, uint8_t green, uint8_t blue) { return DRGBValue{0, red, green, blue}; }

}  // namespace

bool IsRenderRectInside(const ofc_rect& rect, int32_t width, int32_t height) {
  if (rect.x < 0 || rect.y < 0 || rect.width < 0 || rect.height < 0) return false;
  // A rectangle may touch the edge: x 700 with width 100 fits a buffer 800 wide, x 701 does not.
  return int64_t{rect.x} + rect.width <= width && int64_t{rect.y} + rect.height <= height;
}

BrmResult ComputeSelectionColors(const ofc_rgb_value& chosen, SelectionColors* colors) {
  if (colors == nullptr) return generalErrInvalidParameter;
  const uint8_t r = chosen.red;
  const uint8_t g = chosen.green;
  const uint8_t b = chosen.blue;
  if (r == 0 && g == 0 && b == 0) {
    *colors = SelectionColors{Opaque(0, 0, 0), Opaque(0, 0, 255), Opaque(255, 255, 255)};
    return NO_ERROR;
  }
  // The complementary colour: each channel mirrored around the middle of the extremes.
  const uint8_t e = static_cast<uint8_t>(std::min({r, g, b}) + std::max({r, g, b}));
  // For 200, 100, 50 the sum e is 250 and the result 50, 150, 200. When the sum passes 255 it
  // wraps, and the subtraction wraps back: white gives e 254, and 254 - 255 becomes 255 again.
  DRGBValue secondary = Opaque(static_cast<uint8_t>(e - r), static_cast<uint8_t>(e - g), static_cast<uint8_t>(e - b));
  if (secondary.red == r && secondary.green == g && secondary.blue == b) {
    // Every grey is its own complement: take the inverse instead.
    secondary = Opaque(static_cast<uint8_t>(255 - r), static_cast<uint8_t>(255 - g), static_cast<uint8_t>(255 - b));
    // Only white gets here, since its inverse is black; grey 128 becomes 127 and passes.
    if (secondary.red == 0 && secondary.green == 0 && secondary.blue == 0) {
      std::fprintf(stderr, "Can't calculate secondary color from r=0x%x g=0x%x b=0x%x\n", r, g, b);
      return wpViewErrCannotCalculateSecondaryHighlight;
    }
  }
  *colors = SelectionColors{Opaque(r, g, b), secondary, Opaque(0, 0, 0)};
  return NO_ERROR;
}

}  // namespace lettrino
