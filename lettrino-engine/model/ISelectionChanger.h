// Sets the selection of a word model, with the notifications the views need; handed out by the
// model to the parts of the engine that place the selection.
#pragma once

#include <cstdint>

#include "lettrino-engine/model/DSelection.h"
#include "lettrino-engine/store/DomainType.h"
#include "platform/core/ResultCodes.h"

namespace lettrino {

// Who changed the selection; undo and redo use 0, the engine interface the other values.
enum SelectionSourceType : uint32_t { kSelectionSourceModel = 0 };

class ISelectionChanger {
 public:
  virtual BrmResult SetSelection(DomainType story, unsigned count, const DSelection* selections,
                                 SelectionSourceType source, unsigned visibleStart, unsigned visibleEnd) = 0;

 protected:
  ~ISelectionChanger() = default;
};

}  // namespace lettrino
