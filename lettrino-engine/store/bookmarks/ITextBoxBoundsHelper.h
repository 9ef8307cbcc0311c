// Answers which text box of a text-box story holds a story CP; the model supplies it from its shape
// manager.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/DomainType.h"
#include "platform/core/ResultCodes.h"

namespace lettrino {

class ITextBoxBoundsHelper {
 public:
  virtual ~ITextBoxBoundsHelper() = default;
  // The first and last CP (story CPs) of the text box of story that contains cp.
  virtual BrmResult GetTextboxRangeByOffset(DomainType story, uint32_t cp, uint32_t* first, uint32_t* last) = 0;
};

}  // namespace lettrino
