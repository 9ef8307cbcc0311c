// Test support: the stored bytes of a file information block, for suites that read one from a stream.
#pragma once

#include <cstdint>
#include <vector>

#include "lettrino-engine/store/DFib.h"
#include "platform/core/DByteView.h"

namespace lettrino::test {

// A stored block of nPairs pairs whose pair i is {1000 + 100 i, 50}, with story lengths.
inline std::vector<uint8_t> FibBytes(uint16_t pairCount, const std::vector<int32_t>& stories) {
  const uint32_t pairs = pairCount > 93 ? pairCount : 93;
  std::vector<uint8_t> bytes(154 + 8 * pairs, 0);
  DByteWriter w(bytes.data(), bytes.size());
  w.Put16(0, DFib::kIdentWord97);
  w.Put16(2, 193);
  w.Put16(10, 0x0200);
  for (size_t i = 0; i < stories.size(); ++i) w.Put32(76 + 4 * i, static_cast<uint32_t>(stories[i]));
  w.Put16(152, pairCount);
  for (uint32_t i = 0; i < pairs; ++i) {
    w.Put32(154 + 8 * i, 1000 + 100 * i);
    w.Put32(158 + 8 * i, 50);
  }
  return bytes;
}

}  // namespace lettrino::test
