// Which alternative of the mc:AlternateContent elements of a story the readers take: the first
// mc:Choice that requires only what they understand (text-box shapes, wps, and the relative positions
// and sizes of drawings, wp14), else the mc:Fallback. The others are read past, so that the content
// of a choice and its fallback is read once.
#pragma once

#include <cstdint>

#include "package/xml/DXMLTokenizer.h"

namespace lettrino {

class AlternativeContents {
 public:
  // Whether the mc:Choice start tag requires only what the readers understand.
  static bool Readable(const DXMLTokenizerItem& choice);

  // A flat reading hands every item it reads through: true for the start tag of an alternative to
  // read past (the caller skips the element). Contents nested deeper than the slots hold are read past
  // whole.
  bool Skip(const DXMLTokenizerItem& item);
  // Whether the reading stands inside an alternative content.
  bool Inside() const { return count > 0; }

 private:
  static constexpr uint32_t kSlots = 32;
  int32_t depths[kSlots] = {};
  bool taken[kSlots] = {};
  uint32_t count = 0;
};

}  // namespace lettrino
