/*
 * Makes the blocks of a test tree from the leaf table of a shared flow. An offset becomes a leaf
 * range, which is widened to a whole group when grouping is on, clamped to this manager's own
 * range and passed to the new block's Init. Placing the root sets its location first and draws
 * only if that succeeded.
 */
#include "lanternarium-engine/flow/tests/support/TestViewBlockManager.h"

#include <algorithm>
#include <new>

namespace lanternarium {
namespace test {

BrmResult TestViewBlockManager::CreateViewBlock(DViewBlock** out, uint32_t offset) {
  if (out == nullptr) return ssViewErrInvalidParam;
  *out = nullptr;
  uint32_t first = 0, last = 0;
  if (!Holds(offset) || !flow->LeafRange(offset, &first, &last)) return ssViewErrInvalidParam;
  if (groupSize != 0) {
    // The last leaf starting at or before the offset. With starts 0, 10, 20, 30, 40, groups of 2
    // and offset 25, the leaf is 2 and its group begins at leaf 2, giving 20 to 40; offset 45
    // falls in the short last group, which ends at the flow's end.
    const size_t leaf = static_cast<size_t>(
        std::upper_bound(flow->leafStarts.begin(), flow->leafStarts.end(), offset) - flow->leafStarts.begin() - 1);
    const size_t group = leaf / groupSize * groupSize;
    first = flow->leafStarts[group];
    last = group + groupSize < flow->leafStarts.size() ? flow->leafStarts[group + groupSize] : flow->end;
    // The child gets the default group size 0, so its own children are leaves and nesting stops
    // there.
    auto* child = new (std::nothrow) TestViewBlockManager(flow);
    if (child == nullptr) return ssViewErrMemoryError;
    *out = child;
    return child->Init(std::max(first, start), std::min(last, end), width, kUnknownPosition, docX, helpers, canvas,
                       this, flattener, parentWindow);
  }
  auto* leaf = new (std::nothrow) TestLeafBlock(flow);
  if (leaf == nullptr) return ssViewErrMemoryError;
  *out = leaf;
  return leaf->Init(std::max(first, start), std::min(last, end), width, kUnknownPosition, docX, helpers, canvas, this,
                    flattener, parentWindow);
}

BrmResult TestViewBlockManager::GetCharOffsetSelection(PptCharOffsetSelection* out) {
  if (out == nullptr) return ssViewErrInvalidParam;
  *out = selection;
  return NO_ERROR;
}

BrmResult TestViewBlockManager::PlaceRoot(int layoutWidth, int height, uint32_t scrollOffset, int scrollPixel) {
  const BlockLocation location{0, 0, layoutWidth, height, 0, kUnknownPosition, scrollOffset, scrollPixel};
  BrmResult result = SetLocation(location, location);
  if (result == NO_ERROR) result = RedrawDocument();
  return result;
}

}  // namespace test
}  // namespace lanternarium
