// A colour, copied as one 4-byte unit. flag is 0 for an ordinary opaque colour; in the rows of
// decoded pictures it is a transparency level (0 opaque, 255 fully transparent).
#pragma once

#include <cstdint>

struct DRGBValue {
  uint8_t flag;
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};

static_assert(sizeof(DRGBValue) == 4, "a colour is one 4-byte unit");
