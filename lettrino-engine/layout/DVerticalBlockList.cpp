/*
 * Answers where a block lies vertically and which block lies under a pixel or an offset, while
 * blocks are being changed. The base class does the edits and calls the overrides here, which
 * adjust the total height by differences and repair or reset the cached position. Queries then
 * step the cache up or down to the wanted block. The rule behind it all is that cachedTop equals
 * the summed known heights of the blocks before cachedIndex, with unmeasured blocks counting as 0.
 */
#include "lettrino-engine/layout/DVerticalBlockList.h"

#include <limits>

namespace lettrino {

namespace verticallist {

int32_t Pixels(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace verticallist

int32_t DVerticalBlockList::GetTotalHeight() const { return verticallist::Pixels(totalHeight); }

void DVerticalBlockList::Clear() {
  ClearCache();
  totalHeight = 0;
  DViewBlockList::Clear();
}

void DVerticalBlockList::ClearCache() {
  cachedIndex = 0;
  cachedTop = 0;
  cachedStart = 0;
}

// A change before the cached block makes cachedTop wrong, so the walk restarts from the top. A
// change at the cached block leaves the top valid, since that sums earlier blocks alone, and needs
// just a fresh start offset.
void DVerticalBlockList::Touch(uint32_t index) {
  if (index < cachedIndex) {
    ClearCache();
  } else if (index == cachedIndex) {
    cachedStart = index < blocks.GetCount() ? blocks[index]->start : listEnd;
  }
}

void DVerticalBlockList::UpdateCacheForIndex(uint32_t index, uint32_t start) {
  if (index < cachedIndex) {
    ClearCache();
  } else if (index == cachedIndex) {
    cachedStart = start;
  }
}

BrmResult DVerticalBlockList::SetViewBlockHeight(uint32_t index, int32_t height) {
  if (index >= blocks.GetCount()) return wpViewErrIndexOutOfRange;
  // Unset heights count as 0, so measuring a block at 40 adds 40 and forgetting it again subtracts
  // 40.
  totalHeight += Known(height) - Known(blocks[index]->height);
  blocks[index]->height = height;
  if (index < cachedIndex) ClearCache();
  return NO_ERROR;
}

void DVerticalBlockList::UpdateViewBlock(DViewBlock* block, uint32_t type, uint32_t start, int32_t height,
                                         int32_t width) {
  // The old height must be read before the base method overwrites it. The index is searched
  // afterwards, when the block already has its new start.
  totalHeight += Known(height) - Known(block->height);
  DViewBlockList::UpdateViewBlock(block, type, start, height, width);
  uint32_t index = 0;
  if (SearchStart(start, 0, blocks.GetCount(), &index)) Touch(index);
}

BrmResult DVerticalBlockList::RemoveViewBlock(uint32_t index) {
  if (index >= blocks.GetCount()) return wpViewErrIndexOutOfRange;
  // The height is taken first because the base method deletes the block.
  const int64_t height = Known(blocks[index]->height);
  const BrmResult result = DViewBlockList::RemoveViewBlock(index);
  if (result != NO_ERROR) return result;
  totalHeight -= height;
  Touch(index);
  return NO_ERROR;
}

BrmResult DVerticalBlockList::InsertViewBlock(uint32_t index, DViewBlock* block) {
  const BrmResult result = DViewBlockList::InsertViewBlock(index, block);
  if (result != NO_ERROR) return result;
  totalHeight += Known(block->height);
  Touch(index);
  return NO_ERROR;
}

BrmResult DVerticalBlockList::AddViewBlock(DViewBlock* block) { return InsertViewBlock(blocks.GetCount(), block); }

BrmResult DVerticalBlockList::ApplyDelta(uint32_t index, int32_t delta) {
  const BrmResult result = DViewBlockList::ApplyDelta(index, delta);
  // Shifting changes starts but no heights, so cachedTop stays valid and touching the cached index
  // merely reloads its start.
  Touch(cachedIndex);
  return result;
}

bool DVerticalBlockList::FindViewBlock(uint32_t offset, uint32_t* index) {
  const uint32_t count = blocks.GetCount();
  if (cachedIndex < count && offset == cachedStart && blocks[cachedIndex]->start == offset) {
    *index = cachedIndex;
    return true;
  }
  // The cached start halves the search range. With starts 0, 10 and 25 and the cache on 10, offset
  // 12 is searched in [1, 3), lands on position 2 and yields block 1, the one containing it.
  const bool before = cachedIndex >= count || offset < cachedStart;
  const uint32_t first = before ? 0 : cachedIndex;
  const uint32_t last = before ? (cachedIndex < count ? cachedIndex : count) : count;
  uint32_t position = first;
  bool found = SearchStart(offset, first, last, &position);
  if (first >= last) position = first;
  // The cached start may be stale (after a shift): fall back to the whole list.
  if (!found && !before && position == first && first > 0 && blocks[first]->start > offset) {
    found = SearchStart(offset, 0, count, &position);
  }
  *index = found || position == 0 ? position : position - 1;
  return found;
}

void DVerticalBlockList::UpdateCacheToIndex(uint32_t index) {
  const uint32_t count = blocks.GetCount();
  if (index > count) index = count;
  // The index may equal the block count; the cache then stands behind the last block and cachedTop
  // is the full height.
  while (cachedIndex < index) {
    cachedTop += Known(blocks[cachedIndex]->height);
    ++cachedIndex;
    ++walked;
  }
  while (cachedIndex > index) {
    --cachedIndex;
    cachedTop -= Known(blocks[cachedIndex]->height);
    ++walked;
  }
  cachedStart = cachedIndex < count ? blocks[cachedIndex]->start : listEnd;
}

BrmResult DVerticalBlockList::GetBlockLocationForIndex(uint32_t index, int32_t* top) {
  if (top == nullptr) return generalErrInvalidParameter;
  if (blocks.GetCount() == 0) return wpViewErrPaginationNotComplete;
  if (index >= blocks.GetCount()) return wpViewErrIndexOutOfRange;
  if (index != cachedIndex) UpdateCacheToIndex(index);
  *top = verticallist::Pixels(cachedTop);
  return NO_ERROR;
}

BrmResult DVerticalBlockList::GetIndexForPixelPos(int32_t y, uint32_t* index) {
  if (index == nullptr) return generalErrInvalidParameter;
  const uint32_t count = blocks.GetCount();
  if (count == 0) return wpViewErrPaginationNotComplete;
  if (cachedIndex > count) ClearCache();
  // The position behind the last block is no block, so the walk first steps back from there. Going
  // down, blocks of height 0 are passed: with heights 10, 0 and 20, y = 10 gives block 2.
  while (cachedIndex > 0 && (cachedIndex == count || cachedTop > y)) {
    --cachedIndex;
    cachedTop -= Known(blocks[cachedIndex]->height);
    ++walked;
  }
  while (cachedIndex + 1 < count && y >= cachedTop + Known(blocks[cachedIndex]->height)) {
    cachedTop += Known(blocks[cachedIndex]->height);
    ++cachedIndex;
    ++walked;
  }
  cachedStart = blocks[cachedIndex]->start;
  *index = cachedIndex;
  return NO_ERROR;
}

BrmResult DVerticalBlockList::GetIndexForCharOffset(uint32_t offset, bool useCache, uint32_t* index) {
  if (!useCache) return DViewBlockList::GetIndexForCharOffset(offset, false, index);
  if (index == nullptr) return generalErrInvalidParameter;
  const uint32_t count = blocks.GetCount();
  // Unlike the uncached lookup, an offset at or past the list end succeeds with the block count as
  // index, and an offset before the first block gives 0.
  if (offset >= listEnd) {
    UpdateCacheToIndex(count);
    if (count == 0) return wpViewErrPaginationNotComplete;
    *index = count;
    return NO_ERROR;
  }
  if (cachedIndex > count) ClearCache();
  while (cachedIndex > 0 && (cachedIndex == count || blocks[cachedIndex]->start > offset)) {
    --cachedIndex;
    cachedTop -= Known(blocks[cachedIndex]->height);
    ++walked;
  }
  while (cachedIndex + 1 < count && blocks[cachedIndex + 1]->start <= offset) {
    cachedTop += Known(blocks[cachedIndex]->height);
    ++cachedIndex;
    ++walked;
  }
  cachedStart = blocks[cachedIndex]->start;
  *index = cachedIndex;
  return NO_ERROR;
}

}  // namespace lettrino
