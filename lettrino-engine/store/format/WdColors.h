// The sixteen colours of the ico index that character colours, highlights and old shadings use,
// and the nearest-colour match that turns any colour into one of them.
#pragma once

#include <cstdint>

namespace lettrino {

// Colours are 0x00RRGGBB; ico 0 (automatic) and every unknown index map as the table says.
uint32_t WdColorIdx2RGB(unsigned ico);
// The ico 1 to 16 whose colour is nearest by RGBdelta, the earliest on ties.
unsigned RGB2WdColorIdx(uint32_t colour);
// The sum of the absolute differences of the three bytes; 256 more when the reference is white and
// one difference exceeds 32.
int16_t RGBdelta(uint32_t colour, uint32_t reference);

// Stored grpprl colours have red in the low byte; this exchanges the first and third bytes.
inline uint32_t SwapColourBytes(uint32_t colour) {
  return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

}  // namespace lettrino
