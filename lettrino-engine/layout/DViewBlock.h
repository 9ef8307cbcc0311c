// A laid-out range of a story: a paragraph, a table row, or a range still to be laid out, with its
// pixel height and the width it was measured at. A block covers its start up to the next block's.
#pragma once

#include <cstdint>

namespace lettrino {

enum ViewBlockType : uint32_t { kBlockParagraph = 1, kBlockTableRow = 2, kBlockNotLaidOut = 3 };

constexpr int32_t kUnsetHeight = 0x7fff7fff;

struct DViewBlock {
  uint32_t start = 0;
  int32_t height = kUnsetHeight;
  int32_t width = kUnsetHeight;
  uint32_t type = kBlockNotLaidOut;
};

int DViewBlockCompareStartOffsets(DViewBlock* const& a, DViewBlock* const& b);

}  // namespace lettrino
