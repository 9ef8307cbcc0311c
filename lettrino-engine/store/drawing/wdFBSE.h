// A blip store entry as stored: 36 bytes describing one picture of the document, the picture itself
// either following the entry or lying elsewhere in the file at foDelay.
#pragma once

#include <cstdint>

#include "platform/core/DByteView.h"

namespace lettrino {

struct wdFBSE {
  static constexpr uint32_t kSize = 36;

  uint8_t bytes[kSize] = {};

  // The picture record's offset in the document's main stream.
  uint32_t FoDelay() const { return DByteView(bytes, kSize).U32(28); }
};

}  // namespace lettrino
