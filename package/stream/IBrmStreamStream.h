// A shift stream made over another stream (a filter such as an inflater), bound to it by Init.
#pragma once

#include "platform/core/IBrmShiftStream.h"

class IBrmStreamStream : public IBrmShiftStream {
 public:
  ~IBrmStreamStream() override = default;
  // Binds the stream to its source, which it references while bound.
  virtual BrmResult Init(IBrmStream* source) = 0;
};
