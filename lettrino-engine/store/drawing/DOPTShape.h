// A shape's property table (FOPT): as many six-byte entries (u16 property id, u32 value) as the
// header's instance says, never more than the record holds.
#pragma once

#include "lettrino-engine/store/drawing/DShape.h"

namespace lettrino {

class DOPTShape : public DShape {
 public:
  // The number of property entries read: the instance, bounded by the record's length.
  uint32_t GetPropertyCount() const;
  // Whether the table names a picture of the blip store, and its index (counting from 1).
  BrmResult IsAPOGraphic(bool* isGraphic, uint32_t* blipIndex);
};

}  // namespace lettrino
