// Asks the text view holding the model's selection to scroll it into sight; broadcast on the
// selection channel (2002) after a find or replace has moved the selection.
#pragma once

#include <cstdint>

#include "package/messages/DMessage.h"

namespace lanternarium {

constexpr uint32_t kPptShowSelectionMessage = 19;

class DShowSelectionMessage final : public DMessage {
 public:
  // kind: where the view places the selection, 1 to 5.
  explicit DShowSelectionMessage(uint32_t kind) : DMessage(kPptShowSelectionMessage), kind(kind) {}
  uint32_t kind;

 private:
  ~DShowSelectionMessage() override = default;
};

}  // namespace lanternarium
