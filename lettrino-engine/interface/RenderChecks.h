// The plain rules of drawing a pagination into a caller's buffer: which rectangles may be drawn and
// which colours show the selection.
#pragma once

#include <cstdint>

#include "package/interface/OfcTypes.h"
#include "platform/core/RGBValue.h"
#include "platform/core/ResultCodes.h"

namespace lettrino {

// Whether rect (in buffer pixels) lies inside a buffer of width x height: no negative origin or
// size, and right and bottom edges, summed in 64 bits, within the buffer.
bool IsRenderRectInside(const ofc_rect& rect, int32_t width, int32_t height);

struct SelectionColors {
  DRGBValue fill;
  DRGBValue secondary;
  DRGBValue selectedText;
};

// The selection colours for the chosen highlight colour (black: none chosen). 0x0737090A, with a
// line on the standard error stream, when no secondary colour can be found.
BrmResult ComputeSelectionColors(const ofc_rgb_value& chosen, SelectionColors* colors);

}  // namespace lettrino
