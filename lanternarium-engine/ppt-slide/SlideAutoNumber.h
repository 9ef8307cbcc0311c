// The text of a paragraph's automatic number or bullet: the paragraph's own run and extended entry
// say whether it is numbered, and the paragraphs before it at its level say which number it has.
#pragma once

#include <cstdint>

#include "lanternarium-engine/ppt-slide/SlideTextRuns.h"
#include "platform/core/ResultCodes.h"

class VString;

namespace lanternarium {

// The slide's paragraph bounds in a text block: the paragraph holding a character, [start, end).
class IParagraphBounds {
 public:
  virtual BrmResult GetParagraphBounds(uint32_t character, uint32_t* start, uint32_t* end) = 0;

 protected:
  ~IParagraphBounds() = default;
};

// Appends the number text of the paragraph holding the character to text (cleared first), or its
// bullet character with isBullet set; a paragraph without either gives an empty text.
BrmResult GetTextBlockAutoNumber(const TextBlockRuns& block, IMasterTextStyles* masters, IParagraphBounds* bounds,
                                 uint32_t character, VString* text, bool* isBullet);

}  // namespace lanternarium
