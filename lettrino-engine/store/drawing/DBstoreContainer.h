// The blip store: one FBSE per picture of the document, in the order the shapes' blip indexes count.
#pragma once

#include "lettrino-engine/store/drawing/DContainer.h"

namespace lettrino {

class DBSEShape;

class DBstoreContainer : public DContainer {
 public:
  // The blipIndex-th entry (counting from 1), or null.
  DBSEShape* GetEntry(uint32_t blipIndex) const;
  // The entry's picture offset in the main stream (foDelay); escher::kUnset when there is no such entry.
  virtual BrmResult GetAPOGraphicOffset(uint32_t blipIndex, uint32_t* offset);
};

}  // namespace lettrino
