// A blip store entry as stored: 36 bytes describing one picture of the document, the picture itself
// either following the entry or lying elsewhere in the file at foDelay.
#pragma once

#include <cstdint>

#include "platform/core/DByteView.h"

namespace lettrino {

struct wdFBSE {
  static constexpr uint32_t kSize = 36;

  uint8_t bytes[kSize] = {};

  uint8_t BlipTypeWin32() const { return View().U8(0); }
  uint8_t BlipTypeMacOS() const { return View().U8(1); }
  uint32_t Size() const { return View().U32(20); }
  uint32_t RefCount() const { return View().U32(24); }
  // The picture record's offset in the document's main stream.
  uint32_t FoDelay() const { return View().U32(28); }
  uint8_t NameLength() const { return View().U8(33); }

 private:
  DByteView View() const { return DByteView(bytes, kSize); }
};

}  // namespace lettrino
