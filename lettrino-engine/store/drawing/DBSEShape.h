// A blip store entry: 36 bytes describing a picture, followed by the picture's own record when the
// picture is stored with its entry (inside the entry's record, or by some writers right behind it).
#pragma once

#include "lettrino-engine/store/drawing/DShape.h"
#include "lettrino-engine/store/drawing/wdFBSE.h"

namespace lettrino {

class DBSEShape : public DShape {
 public:
  BrmResult ReadBSEData(wdFBSE* entry);
  // The first word (version, instance, type) of the picture record that follows the entry's 36 bytes:
  // wdmErrCantParseEscherData when the entry is shorter or the buffer ends first.
  BrmResult GetBlipHeader(uint32_t* word);
  // The region offset of that picture record.
  uint32_t GetBlipPosition() const { return GetOffset() + wdFBSE::kSize; }
};

}  // namespace lettrino
