// A byte stream that can also insert and delete bytes in place.
#pragma once

#include "platform/core/IBrmStream.h"

class IBrmShiftStream : public IBrmStream {
 public:
  ~IBrmShiftStream() override;
  // Inserts n bytes at the position.
  virtual BrmResult Insert(unsigned n, const void* data) = 0;
  // Removes n bytes at the position.
  virtual BrmResult Delete(unsigned n) = 0;
};
