// Test support: a file information block whose only structures are the list tables, for suites and
// fuzz targets that build table streams by hand.
#pragma once

#include <cstdint>
#include <vector>

namespace lettrino::test {

// An 898-byte block of 93 pairs, the table stream "1Table", kinds 73 and 74 at the given ranges.
std::vector<uint8_t> FibWithLists(uint32_t lstPosition, uint32_t lstLength, uint32_t lfoPosition,
                                  uint32_t lfoLength);

}  // namespace lettrino::test
