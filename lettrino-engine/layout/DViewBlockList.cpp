/*
 * Keeps a sorted run of blocks in step with layout results and text edits. A block stores no end:
 * its range runs to the next block's start or to listEnd, so inserting or removing a block changes
 * its neighbour's range too. Range updates, edits and reading from a file all change the vector
 * through the virtual single-block methods, which lets a derived list keep its totals and cache
 * right. Starts must stay strictly ascending, because lookups use binary search.
 */
#include "lettrino-engine/layout/DViewBlockList.h"

#include <new>

#include "lettrino-engine/layout/SuspendReading.h"
#include "platform/core/VFile.h"

namespace lettrino {

int DViewBlockCompareStartOffsets(DViewBlock* const& a, DViewBlock* const& b) {
  if (a->start < b->start) return -1;
  return a->start == b->start ? 0 : 1;
}

// The call is qualified because the derived part is already destroyed when this runs.
DViewBlockList::~DViewBlockList() { DViewBlockList::Clear(); }

bool DViewBlockList::SearchStart(uint32_t offset, uint32_t first, uint32_t last, uint32_t* position) const {
  DViewBlock key;
  key.start = offset;
  // The comparison looks at start alone, so a temporary block serves as the search key.
  DViewBlock* probe = &key;
  *position = first;
  return blocks.BinarySearch(DViewBlockCompareStartOffsets, probe, first, last, position);
}

uint32_t DViewBlockList::NextStart(uint32_t index) const {
  return index + 1 < blocks.GetCount() ? blocks[index + 1]->start : listEnd;
}

BrmResult DViewBlockList::InsertNotLaidOut(uint32_t index, uint32_t start) {
  auto* block = new (std::nothrow) DViewBlock();
  if (block == nullptr) return wpViewErrMemoryError;
  block->start = start;
  const BrmResult result = InsertViewBlock(index, block);
  // The list owns a block once the insertion has succeeded; until then it is freed here.
  if (result != NO_ERROR) delete block;
  return result;
}

BrmResult DViewBlockList::UpdateViewBlock(uint32_t type, uint32_t start, uint32_t end, int32_t height,
                                          int32_t width) {
  uint32_t position = 0;
  const bool found = SearchStart(start, 0, blocks.GetCount(), &position);
  UpdateCacheForIndex(position, start);
  bool reuse = found;
  // A range still to be laid out that begins inside or right after another such block is merged
  // into it, so two of them don't end up side by side.
  if (type == kBlockNotLaidOut && !found && position > 0 && blocks[position - 1]->type == kBlockNotLaidOut) {
    reuse = true;
    --position;
    start = blocks[position]->start;
  }
  // Marking the last block as not laid out must not shorten the list, so its end is raised to
  // listEnd.
  if (type == kBlockNotLaidOut && reuse && position + 1 == blocks.GetCount() && end < listEnd) end = listEnd;
  DViewBlock* block = nullptr;
  BrmResult result = NO_ERROR;
  if (reuse) {
    block = blocks[position];
    // Laying out the front of a pending block leaves a rest. With [0, 100) pending, a paragraph
    // over [0, 30) first puts a new pending block at 30.
    if (block->type == kBlockNotLaidOut && type != kBlockNotLaidOut && end < NextStart(position)) {
      result = InsertNotLaidOut(position + 1, end);
      if (result != NO_ERROR) return result;
    }
    UpdateViewBlock(block, type, start, height, width);
  } else {
    const uint32_t next = position < blocks.GetCount() ? blocks[position]->start : listEnd;
    // The same for the middle of a pending block: with [0, 100) pending, a paragraph over [40, 60)
    // inserts a pending block at 60, then itself at the same position. The result is 0, 40 and 60.
    if (position > 0 && blocks[position - 1]->type == kBlockNotLaidOut && end < next) {
      result = InsertNotLaidOut(position, end);
      if (result != NO_ERROR) return result;
    }
    block = new (std::nothrow) DViewBlock();
    if (block == nullptr) return wpViewErrMemoryError;
    block->start = start;
    block->height = height;
    block->width = width;
    block->type = type;
    result = InsertViewBlock(position, block);
    if (result != NO_ERROR) {
      delete block;
      return result;
    }
  }
  const bool wasLast = position + 1 == blocks.GetCount();
  // Blocks are swallowed whole. With starts 0, 10 and 20, an update of [0, 15) removes the block
  // at 10, and the first block then reaches up to 20.
  while (position + 1 < blocks.GetCount() && blocks[position + 1]->start < end) {
    result = RemoveViewBlock(position + 1);
    if (result != NO_ERROR) return result;
  }
  // A block that was already last sets the list end, even to a smaller value. One that became last
  // by swallowing others can just extend it.
  if (wasLast) {
    listEnd = end;
  } else if (position + 1 == blocks.GetCount() && end > listEnd) {
    listEnd = end;
  }
  return NO_ERROR;
}

BrmResult DViewBlockList::InvalidateViewBlocks(uint32_t offset, int32_t delta) {
  // An edit at or after the list end touches nothing laid out.
  if (blocks.GetCount() == 0 || offset >= listEnd) {
    ClearCache();
    return NO_ERROR;
  }
  uint32_t holder = 0;
  FindViewBlock(offset, &holder);
  // Before every block the first block moves too, and one landing on the offset is kept.
  const bool beforeBlocks = blocks[holder]->start > offset;
  const uint32_t next = beforeBlocks ? holder : holder + 1;
  const int64_t floor = beforeBlocks ? static_cast<int64_t>(offset) - 1 : static_cast<int64_t>(offset);
  BrmResult result = NO_ERROR;
  // A block whose shifted start falls on or before the edit began in deleted text. With starts 0,
  // 10, 20 and 30, deleting 15 characters at 10 removes the block at 20 and moves 30 to 15.
  while (next < blocks.GetCount() && static_cast<int64_t>(blocks[next]->start) + delta <= floor) {
    result = RemoveViewBlock(next);
    if (result != NO_ERROR) return result;
  }
  // Computed before ApplyDelta, which changes listEnd itself.
  const int64_t end = static_cast<int64_t>(listEnd) + delta;
  result = ApplyDelta(next, delta);
  if (result != NO_ERROR) return result;
  // A deletion reaching past the list end leaves the list ending at the edit.
  if (end < static_cast<int64_t>(offset)) listEnd = offset;
  const uint32_t count = blocks.GetCount();
  // A last block that now starts at the list end has an empty range and is dropped.
  if (count != 0 && blocks[count - 1]->start >= listEnd) result = RemoveViewBlock(count - 1);
  if (blocks.GetCount() == 0) listEnd = 0;  // an empty list ends at 0
  ClearCache();
  return result;
}

BrmResult DViewBlockList::InvalidateViewBlockHeights(uint32_t start, uint32_t end, uint32_t* firstAfter) {
  uint32_t index = 0;
  FindViewBlock(start, &index);
  BrmResult result = NO_ERROR;
  while (index < blocks.GetCount() && blocks[index]->start < end) {
    // Type, width and range stay; the unset height is what makes the row layout measure a row
    // again instead of reusing it.
    result = SetViewBlockHeight(index, kUnsetHeight);
    if (result != NO_ERROR) return result;
    ++index;
  }
  if (firstAfter != nullptr) *firstAfter = index < blocks.GetCount() ? blocks[index]->start : listEnd;
  ClearCache();
  return NO_ERROR;
}

BrmResult DViewBlockList::GetIndexForCharOffset(uint32_t offset, bool, uint32_t* index) {
  if (index == nullptr) return generalErrInvalidParameter;
  // Past the list end the answer is that pagination has not got there yet; an offset before the
  // first block is out of range instead.
  if (offset >= listEnd || blocks.GetCount() == 0) return wpViewErrPaginationNotComplete;
  uint32_t position = 0;
  if (SearchStart(offset, 0, blocks.GetCount(), &position)) {
    *index = position;
    return NO_ERROR;
  }
  if (position == 0) return wpViewErrIndexOutOfRange;
  *index = position - 1;
  return NO_ERROR;
}

BrmResult DViewBlockList::GetBlockInfoForIndex(uint32_t index, uint32_t* start, uint32_t* end, int32_t* height,
                                               int32_t* width, uint32_t* type) const {
  if (blocks.GetCount() == 0) return wpViewErrPaginationNotComplete;
  if (index >= blocks.GetCount()) return wpViewErrIndexOutOfRange;
  const DViewBlock* block = blocks[index];
  if (start != nullptr) *start = block->start;
  if (end != nullptr) *end = NextStart(index);
  if (height != nullptr) *height = block->height;
  if (width != nullptr) *width = block->width;
  if (type != nullptr) *type = block->type;
  return NO_ERROR;
}

void DViewBlockList::Clear() {
  for (uint32_t i = 0; i < blocks.GetCount(); ++i) delete blocks[i];
  blocks.Reset();
  listEnd = 0;
}

BrmResult DViewBlockList::ApplyDelta(uint32_t index, int32_t delta) {
  for (uint32_t i = index; i < blocks.GetCount(); ++i) {
    // The sum is formed in 64 bits because a negative delta can't be added directly to an unsigned
    // start.
    blocks[i]->start = static_cast<uint32_t>(static_cast<int64_t>(blocks[i]->start) + delta);
  }
  // The list end moves even when no block does, since the last block then grows or shrinks.
  if (blocks.GetCount() != 0) {
    const int64_t end = static_cast<int64_t>(listEnd) + delta;
    listEnd = end < 0 ? 0 : static_cast<uint32_t>(end);
  }
  return NO_ERROR;
}

BrmResult DViewBlockList::SetViewBlockHeight(uint32_t index, int32_t height) {
  if (index >= blocks.GetCount()) return wpViewErrIndexOutOfRange;
  blocks[index]->height = height;
  return NO_ERROR;
}

void DViewBlockList::UpdateViewBlock(DViewBlock* block, uint32_t type, uint32_t start, int32_t height,
                                     int32_t width) {
  block->type = type;
  block->start = start;
  block->height = height;
  block->width = width;
}

BrmResult DViewBlockList::RemoveViewBlock(uint32_t index) {
  if (index >= blocks.GetCount()) return wpViewErrIndexOutOfRange;
  DViewBlock* block = blocks[index];
  const BrmResult result = blocks.DeleteItem(index);
  // The pointer is saved before its slot goes, and the block is freed only if the removal worked,
  // as the list still holds it otherwise.
  if (result == NO_ERROR) delete block;
  return result;
}

BrmResult DViewBlockList::InsertViewBlock(uint32_t index, DViewBlock* block) {
  if (block == nullptr) return generalErrInvalidParameter;
  // The order isn't checked here: the caller has to pass the index that keeps the starts
  // ascending, and keeps ownership on failure.
  return blocks.InsertItem(index, block);
}

BrmResult DViewBlockList::AddViewBlock(DViewBlock* block) { return InsertViewBlock(blocks.GetCount(), block); }

bool DViewBlockList::FindViewBlock(uint32_t offset, uint32_t* index) {
  uint32_t position = 0;
  const bool found = SearchStart(offset, 0, blocks.GetCount(), &position);
  *index = found || position == 0 ? position : position - 1;
  return found;
}

BrmResult DViewBlockList::SerializeOut(VFile* file) const {
  if (file == nullptr) return generalErrInvalidParameter;
  BrmResult result = file->WriteUInt32(listEnd);
  if (result == NO_ERROR) result = file->WriteUInt32(blocks.GetCount());
  // Each block takes four 32-bit values, 16 bytes, in the order in which SerializeIn reads them.
  for (uint32_t i = 0; result == NO_ERROR && i < blocks.GetCount(); ++i) {
    const DViewBlock* block = blocks[i];
    result = file->WriteUInt32(block->start);
    if (result == NO_ERROR) result = file->WriteInt32(block->height);
    if (result == NO_ERROR) result = file->WriteInt32(block->width);
    if (result == NO_ERROR) result = file->WriteUInt32(block->type);
  }
  return result;
}

BrmResult DViewBlockList::SerializeIn(VFile* file) {
  if (file == nullptr) return generalErrInvalidParameter;
  if (blocks.GetCount() != 0) return wpViewErrInvalidParam;
  uint32_t end = 0, count = 0, left = 0;
  BrmResult result = file->ReadUInt32(&end);
  if (result == NO_ERROR) result = file->ReadUInt32(&count);
  if (result == NO_ERROR) result = suspend::BytesLeft(file, &left);
  if (result != NO_ERROR) return result;
  // The count is held against the bytes left before any block is allocated: 160 bytes allow at
  // most 10 blocks.
  if (count > left / 16) return wpViewErrInvalidParam;
  int64_t last = -1;
  for (uint32_t i = 0; i < count && result == NO_ERROR; ++i) {
    auto* block = new (std::nothrow) DViewBlock();
    if (block == nullptr) {
      result = wpViewErrMemoryError;
      break;
    }
    result = file->ReadUInt32(&block->start);
    if (result == NO_ERROR) result = file->ReadInt32(&block->height);
    if (result == NO_ERROR) result = file->ReadInt32(&block->width);
    if (result == NO_ERROR) result = file->ReadUInt32(&block->type);
    // Starts must rise strictly and lie below the list end; last begins at -1 so that a first
    // start of 0 passes. An unset height is positive and is accepted.
    if (result == NO_ERROR && (static_cast<int64_t>(block->start) <= last || block->start >= end ||
                               block->height < 0 || block->width < 0 || block->type < kBlockParagraph ||
                               block->type > kBlockNotLaidOut)) {
      result = wpViewErrInvalidParam;
    }
    // Adding through the virtual method lets a derived list count the height as blocks come in.
    if (result == NO_ERROR) result = AddViewBlock(block);
    if (result != NO_ERROR) {
      // The failed block is not in the list yet, so it is freed here; Clear below frees those
      // added before it.
      delete block;
      break;
    }
    last = block->start;
  }
  if (result != NO_ERROR) {
    Clear();
    ClearCache();
    return result;
  }
  listEnd = count == 0 ? 0 : end;
  ClearCache();
  return NO_ERROR;
}

}  // namespace lettrino
