// Answers whether the working folder has room for a write of a given size.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

class IFreeSpaceChecker {
 public:
  // 0x07370004 when enough is null. When the free space cannot be learnt, *enough is false and that
  // failure is the result; otherwise *enough = (free bytes >= bytes) and the result is 0.
  virtual BrmResult IsEnoughSpace(uint32_t bytes, bool* enough) = 0;

 protected:
  ~IFreeSpaceChecker() = default;
};
