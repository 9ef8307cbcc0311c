#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

namespace lanternarium {

// The slide's side of a text box met while drawing: adds the text of the ClientTextbox whose header
// lies at position as a text block of the shape and gives its index (0xFFFFFFFF when it yields none).
class ISlideTextboxSink {
 public:
  virtual BrmResult AddDrawingTextbox(uint32_t position, uint32_t shapeId, uint32_t* block) = 0;

 protected:
  ~ISlideTextboxSink() = default;
};

}  // namespace lanternarium
