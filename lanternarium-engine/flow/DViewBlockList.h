// A growable array of owned view blocks, at the front of their storage: removing, popping and
// clearing destroy blocks; appending or prepending another list moves its blocks over.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstdint>

#include "lanternarium-engine/flow/DViewBlock.h"
#include "platform/core/ResultCodes.h"

namespace lanternarium {

class DViewBlockList {
 public:
  // Grows the storage like realloc; tests put a failing one in to reach the growth failure.
  using Reallocator = void* (*)(void* storage, size_t bytes);

  DViewBlockList() = default;
  DViewBlockList(const DViewBlockList&) = delete;
  DViewBlockList& operator=(const DViewBlockList&) = delete;
  ~DViewBlockList();

  void SetReallocator(Reallocator reallocator) { reallocate = reallocator; }
  uint32_t GetCount() const { return count; }
  uint32_t GetCapacity() const { return capacity; }

  // n zeroed slots; 0x07372A01 when they cannot be had.
  BrmResult Init(uint32_t n);
  BrmResult PushBack(DViewBlock* block);
  BrmResult PushFront(DViewBlock* block);
  // 0x07372A04 on an empty list; the block is destroyed.
  BrmResult PopBack();
  BrmResult PopFront();
  // Hands the last block to the caller without destroying it; null on an empty list.
  DViewBlock* DetachBack();
  DViewBlock* GetFront() const { return count == 0 ? nullptr : items[0]; }
  DViewBlock* GetBack() const { return count == 0 ? nullptr : items[count - 1]; }
  BrmResult GetBlockFromIndex(uint32_t index, DViewBlock** out) const;
  // The first block with start <= offset < end; none: 0x07372A04, null and index kUnknownPosition.
  BrmResult GetBlockFromCharOffset(uint32_t offset, DViewBlock** out, uint32_t* index) const;
  // index <= count; the tail moves up.
  BrmResult InsertBlock(uint32_t index, DViewBlock* block);
  BrmResult RemoveBlock(uint32_t index);
  BrmResult AppendList(DViewBlockList* other);
  BrmResult PrependList(DViewBlockList* other);
  void Clear();
  // Destroys every block whose onscreen width or height is 0, keeping the order of the rest.
  void Purge();
  // Doubles the capacity (0 becomes 1); on failure the old storage stays.
  BrmResult DoubleListSize();

 private:
  BrmResult GrowToFit(uint32_t needed);

  DViewBlock** items = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;
  Reallocator reallocate = realloc;
};

}  // namespace lanternarium
