// Little-endian stores for zip records being built. What comes from a file is read through
// DByteView.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/DByteView.h"

namespace BrmZip {

inline void PutU16(unsigned char* p, uint32_t value) {
  p[0] = static_cast<unsigned char>(value);
  p[1] = static_cast<unsigned char>(value >> 8);
}

inline void PutU32(unsigned char* p, uint32_t value) {
  PutU16(p, value & 0xFFFF);
  PutU16(p + 2, value >> 16);
}

}  // namespace BrmZip
