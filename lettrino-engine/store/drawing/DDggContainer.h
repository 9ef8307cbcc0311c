// The drawing-group container: the document's drawing settings and its blip store.
#pragma once

#include "lettrino-engine/store/drawing/DContainer.h"

namespace lettrino {

class DDggContainer : public DContainer {
 public:
  // Asks its first blip store; escher::kUnset when it has none.
  virtual BrmResult GetAPOGraphicOffset(uint32_t blipIndex, uint32_t* offset);
};

}  // namespace lettrino
