// The selection of a presentation model.
#pragma once

#include "platform/core/ResultCodes.h"

namespace lanternarium {

struct PptSelection;

class ISelectionProvider {
 public:
  // Makes the selection the model's and announces the change to the views.
  virtual BrmResult SetSelection(const PptSelection* selection) = 0;
  // Copies the current selection, which may be invalid.
  virtual BrmResult GetSelection(PptSelection* selection) = 0;

 protected:
  ~ISelectionProvider() = default;
};

}  // namespace lanternarium
