// What the page suites share: a grpprl merged as the document model merges formats.
#pragma once

#include <algorithm>
#include <vector>

#include "lettrino-engine/store/fkp/DPx.h"
#include "lettrino-engine/store/sprm/GrpprlEdit.h"

namespace lettrino::test {

// base's first keep bytes (a paragraph grpprl's istd) followed by the rest of base merged with add;
// base unchanged when the merge would not fit.
inline std::vector<uint8_t> MergeFormat(const std::vector<uint8_t>& base, const std::vector<uint8_t>& add,
                                        size_t keep) {
  uint8_t out[DPx::kGrpprlBufferSize];
  unsigned length = 0;
  keep = std::min(keep, base.size());
  const std::vector<uint8_t> tail(base.begin() + static_cast<long>(keep), base.end());
  const unsigned capacity = keep == 0 ? 255 : DPx::kGrpprlBufferSize - 2;
  if (MergeGrpprl(tail.data(), static_cast<unsigned>(tail.size()), add.data(), static_cast<unsigned>(add.size()), out,
                  &length, capacity, nullptr, 0) != NO_ERROR)
    return base;
  std::vector<uint8_t> merged(base.begin(), base.begin() + static_cast<long>(keep));
  merged.insert(merged.end(), out, out + length);
  return merged;
}

}  // namespace lettrino::test
