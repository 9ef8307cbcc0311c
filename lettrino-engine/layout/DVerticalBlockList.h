// The top level of a view mode's blocks: besides the blocks, where each lies vertically. It keeps
// the total height of the measured blocks and a cached position (index, top, start) so that a
// query near the previous one walks a few blocks instead of summing heights from the top.
#pragma once

#include "lettrino-engine/layout/DViewBlockList.h"

namespace lettrino {

class DVerticalBlockList : public DViewBlockList {
 public:
  using DViewBlockList::UpdateViewBlock;

  BrmResult GetIndexForCharOffset(uint32_t offset, bool useCache, uint32_t* index) override;
  void Clear() override;
  void ClearCache() override;
  BrmResult SetViewBlockHeight(uint32_t index, int32_t height) override;
  void UpdateViewBlock(DViewBlock* block, uint32_t type, uint32_t start, int32_t height, int32_t width) override;
  BrmResult RemoveViewBlock(uint32_t index) override;
  BrmResult InsertViewBlock(uint32_t index, DViewBlock* block) override;
  BrmResult AddViewBlock(DViewBlock* block) override;
  bool FindViewBlock(uint32_t offset, uint32_t* index) override;
  void UpdateCacheForIndex(uint32_t index, uint32_t start) override;
  BrmResult ApplyDelta(uint32_t index, int32_t delta) override;

  // Pixels from the top of the story to the block.
  BrmResult GetBlockLocationForIndex(uint32_t index, int32_t* top);
  // The block under pixel y; every y below the last block is the last block's.
  BrmResult GetIndexForPixelPos(int32_t y, uint32_t* index);
  void UpdateCacheToIndex(uint32_t index);

  // The sum of the measured blocks' heights.
  int32_t GetTotalHeight() const;
  // Blocks passed by the cache walks since the list was made (for tests and benchmarks).
  uint64_t BlocksWalked() const { return walked; }

 private:
  static int64_t Known(int32_t height) { return height == kUnsetHeight ? 0 : height; }
  // A change at index: positions behind it keep their top only when it lies at or after the cache.
  void Touch(uint32_t index);

  uint32_t cachedIndex = 0;
  int64_t cachedTop = 0;
  uint32_t cachedStart = 0;
  int64_t totalHeight = 0;
  uint64_t walked = 0;
};

}  // namespace lettrino
