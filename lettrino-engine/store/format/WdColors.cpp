/*
 * Turns ico indexes into colours through one table, and turns any colour back into an ico by
 * scanning entries 1 to 16 for the smallest RGBdelta.
 */
#include "lettrino-engine/store/format/WdColors.h"

#include <cstdlib>

namespace lettrino {

namespace {
constexpr uint32_t kIcoColours[17] = {0xFFFFFF, 0x000000, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFF00FF,
                                      0xFF0000, 0xFFFF00, 0xFFFFFF, 0x000080, 0x008080, 0x008000,
                                      0x800080, 0x800000, 0x808000, 0x808080, 0xC0C0C0};
}  // namespace

uint32_t WdColorIdx2RGB(unsigned ico) { return ico <= 16 ? kIcoColours[ico] : 0x000000; }

int16_t RGBdelta(uint32_t colour, uint32_t reference) {
  int sum = 0;
  bool far = false;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = std::abs(int((colour >> shift) & 0xFF) - int((reference >> shift) & 0xFF));
    sum += d;
    if (d > 32) far = true;
  }
  // Keeps tinted colours from matching white: 0xFFFFC0 is only 63 from it, but 319 with the
  // penalty, so 0xC0C0C0 at 126 wins.
  if ((reference & 0xFFFFFF) == 0xFFFFFF && far) sum += 256;
  // At most 3 * 255 + 256 = 1021, so the cast loses nothing.
  return int16_t(sum);
}

unsigned RGB2WdColorIdx(uint32_t colour) {
  unsigned best = 1;
  uint16_t bestDelta = 0xFFFF;
  for (unsigned ico = 1; ico <= 16; ++ico) {
    const uint16_t d = uint16_t(RGBdelta(colour, kIcoColours[ico]));
    if (d < bestDelta) {
      bestDelta = d;
      best = ico;
    }
  }
  return best;
}

}  // namespace lettrino
