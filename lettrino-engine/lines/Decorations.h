// The rules drawn under and through text: patterned and wavy underlines and strikethrough, in the
// canvas manager's fore colour. x ranges are [xs, xe); t is the line thickness.
#pragma once

#include <cstdint>

#include "lettrino-engine/canvas/DCanvasManager.h"

namespace lettrino {

// On and off lengths of a dashed underline, repeated from x 0.
struct UnderlinePattern {
  const uint8_t* lengths;  // on, off, on, off, ...
  uint32_t count;
};

// The pattern of an underline code (dotted, dashed and their heavy kinds); count 0 for the others.
UnderlinePattern PatternOfUnderline(uint32_t code);
BrmResult DrawPatternUnderline(DCanvasManager* canvas, const UnderlinePattern& pattern, int32_t xs, int32_t xe,
                               int32_t y, int32_t height);
// A triangle wave of period 14 and height 2 from y + t, in segments of one 7-pixel cell; passes 2
// draws it again 1 pixel lower (heavy), 3 again 2 pixels lower (double).
BrmResult DrawWavyUnderline(DCanvasManager* canvas, int32_t xs, int32_t xe, int32_t y, int32_t t, uint32_t code);
BrmResult DrawStrikethrough(DCanvasManager* canvas, int32_t xs, int32_t xe, int32_t top, int32_t ascent, int32_t t);
BrmResult DrawDoubleStrikethrough(DCanvasManager* canvas, int32_t xs, int32_t xe, int32_t top, int32_t ascent,
                                  int32_t t);

}  // namespace lettrino
