// A drawing container: the shapes of one drawing (the main story's or the headers').
#pragma once

#include "lettrino-engine/store/drawing/DContainer.h"

namespace lettrino {

class DDgContainer : public DContainer {
 public:
  // The blip index of the picture the shape spid shows; escher::kUnset when it shows none.
  BrmResult GetAPOGraphicIndex(uint32_t spid, uint32_t* blipIndex);
};

}  // namespace lettrino
