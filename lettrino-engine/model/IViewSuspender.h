// The view's part of a suspension: it writes its own state into the saved-state working file after
// the document's, and reads it back when the document is reopened from its working files.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

class VFile;

namespace lettrino {

class IViewSuspender {
 public:
  // Writes the view's state into file at offset.
  virtual BrmResult SerializeOut(VFile* file, uint32_t offset) const = 0;
  // Reads the state SerializeOut wrote at offset; a damaged record gives a result code.
  virtual BrmResult SerializeIn(VFile* file, uint32_t offset) = 0;

 protected:
  ~IViewSuspender() = default;
};

}  // namespace lettrino
