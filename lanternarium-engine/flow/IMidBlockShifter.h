// What a child block asks of its parent when text grows or shrinks inside it: how many pixels lie
// free below a line, and moving the pixels below a line by a shift.
#pragma once

#include "platform/core/ResultCodes.h"

namespace lanternarium {

class DViewBlock;

class IMidBlockShifter {
 public:
  virtual BrmResult GetNumPixelsAvailableBelowLine(int lineY, int* out) = 0;
  virtual BrmResult ShiftPixelsBelowLine(int lineY, int regionHeight, int shift, DViewBlock* caller) = 0;

 protected:
  ~IMidBlockShifter() = default;
};

}  // namespace lanternarium
