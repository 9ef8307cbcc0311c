/*
 * Stores block pointers in one array whose live entries fill the slots below count, while the
 * slots from there up to capacity stay null. Every insertion goes through GrowToFit before
 * anything is moved, so a failed growth leaves the contents as they were. Code that takes a block
 * out also nulls the vacated slot, because the destructor and Clear delete across the whole
 * capacity and would otherwise destroy a block twice or one that now belongs elsewhere.
 */
#include "lanternarium-engine/flow/DViewBlockList.h"

#include <cstring>

namespace lanternarium {

DViewBlockList::~DViewBlockList() {
  for (uint32_t i = 0; i < capacity; ++i) delete items[i];
  free(items);
}

BrmResult DViewBlockList::Init(uint32_t n) {
  Clear();
  free(items);
  // Resetting both fields before allocating leaves a valid empty list when n is 0 or the
  // allocation fails.
  items = nullptr;
  capacity = 0;
  if (n == 0) return NO_ERROR;
  items = static_cast<DViewBlock**>(calloc(n, sizeof(DViewBlock*)));
  if (items == nullptr) return ssViewErrMemoryError;
  capacity = n;
  return NO_ERROR;
}

BrmResult DViewBlockList::DoubleListSize() {
  const uint32_t next = capacity == 0 ? 1 : capacity * 2;
  // Doubling wraps around at the top of the 32-bit range: a capacity of 2147483648 would become 0,
  // which this test catches.
  if (next <= capacity) return ssViewErrMemoryError;
  // The result goes into a separate pointer because a failed reallocation leaves the old storage
  // valid and still owned by items.
  auto* grown = static_cast<DViewBlock**>(reallocate(items, static_cast<size_t>(next) * sizeof(DViewBlock*)));
  if (grown == nullptr) return ssViewErrMemoryError;
  // Reallocation does not clear the added part, and the slots past count have to be null.
  memset(grown + capacity, 0, static_cast<size_t>(next - capacity) * sizeof(DViewBlock*));
  items = grown;
  capacity = next;
  return NO_ERROR;
}

BrmResult DViewBlockList::GrowToFit(uint32_t needed) {
  // Capacity grows in powers of two from an empty list: a need for 5 goes through 1, 2, 4 and 8.
  while (capacity < needed) {
    const BrmResult result = DoubleListSize();
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

BrmResult DViewBlockList::PushBack(DViewBlock* block) { return InsertBlock(count, block); }

BrmResult DViewBlockList::PushFront(DViewBlock* block) { return InsertBlock(0, block); }

// The list owns the block only after NO_ERROR; on failure it remains the caller's.
BrmResult DViewBlockList::InsertBlock(uint32_t index, DViewBlock* block) {
  if (block == nullptr || index > count) return ssViewErrInvalidParam;
  const BrmResult result = GrowToFit(count + 1);
  if (result != NO_ERROR) return result;
  memmove(items + index + 1, items + index, static_cast<size_t>(count - index) * sizeof(DViewBlock*));
  items[index] = block;
  ++count;
  return NO_ERROR;
}

BrmResult DViewBlockList::RemoveBlock(uint32_t index) {
  if (index >= count) return ssViewErrInvalidParam;
  delete items[index];
  memmove(items + index, items + index + 1, static_cast<size_t>(count - index - 1) * sizeof(DViewBlock*));
  // After the move the last pointer stands in two slots. Removing index 1 of 4 moves two pointers
  // down and then clears slot 3.
  items[--count] = nullptr;
  return NO_ERROR;
}

BrmResult DViewBlockList::PopBack() { return count == 0 ? ssViewErrBlockNotInList : RemoveBlock(count - 1); }

DViewBlock* DViewBlockList::DetachBack() {
  if (count == 0) return nullptr;
  DViewBlock* block = items[--count];
  items[count] = nullptr;
  return block;
}

BrmResult DViewBlockList::PopFront() { return count == 0 ? ssViewErrBlockNotInList : RemoveBlock(0); }

BrmResult DViewBlockList::GetBlockFromIndex(uint32_t index, DViewBlock** out) const {
  if (out == nullptr) return ssViewErrInvalidParam;
  *out = nullptr;
  if (index >= count || items[index] == nullptr) return ssViewErrBlockNotInList;
  *out = items[index];
  return NO_ERROR;
}

BrmResult DViewBlockList::GetBlockFromCharOffset(uint32_t offset, DViewBlock** out, uint32_t* index) const {
  // Both outputs are optional and are set to their not-found values before the search.
  if (out != nullptr) *out = nullptr;
  if (index != nullptr) *index = static_cast<uint32_t>(kUnknownPosition);
  for (uint32_t i = 0; i < count; ++i) {
    if (items[i] == nullptr || !items[i]->Holds(offset)) continue;
    if (out != nullptr) *out = items[i];
    if (index != nullptr) *index = i;
    return NO_ERROR;
  }
  return ssViewErrBlockNotInList;
}

BrmResult DViewBlockList::AppendList(DViewBlockList* other) {
  if (other == nullptr) return ssViewErrInvalidParam;
  if (other->count == 0) return NO_ERROR;
  const BrmResult result = GrowToFit(count + other->count);
  if (result != NO_ERROR) return result;
  memcpy(items + count, other->items, static_cast<size_t>(other->count) * sizeof(DViewBlock*));
  count += other->count;
  // The blocks now belong to this list, so the other one must forget them. It keeps its storage
  // and can be filled again.
  memset(other->items, 0, static_cast<size_t>(other->count) * sizeof(DViewBlock*));
  other->count = 0;
  return NO_ERROR;
}

BrmResult DViewBlockList::PrependList(DViewBlockList* other) {
  if (other == nullptr) return ssViewErrInvalidParam;
  if (other->count == 0) return NO_ERROR;
  const BrmResult result = GrowToFit(count + other->count);
  if (result != NO_ERROR) return result;
  // The list's own blocks have to move up before the others are copied in: with 3 here and 2
  // there, they go to slots 2 to 4 and the newcomers to 0 and 1.
  memmove(items + other->count, items, static_cast<size_t>(count) * sizeof(DViewBlock*));
  memcpy(items, other->items, static_cast<size_t>(other->count) * sizeof(DViewBlock*));
  count += other->count;
  memset(other->items, 0, static_cast<size_t>(other->count) * sizeof(DViewBlock*));
  other->count = 0;
  return NO_ERROR;
}

// The storage and capacity are kept for reuse.
void DViewBlockList::Clear() {
  for (uint32_t i = 0; i < capacity; ++i) {
    delete items[i];
    items[i] = nullptr;
  }
  count = 0;
}

void DViewBlockList::Purge() {
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count; ++i) {
    DViewBlock* block = items[i];
    // Each slot is emptied before its block is judged, so the tail is null after compaction. As
    // kept never exceeds i, writing a survivor back cannot overwrite an unread block.
    items[i] = nullptr;
    if (block->Onscreen().width == 0 || block->Onscreen().height == 0) {
      delete block;
    } else {
      items[kept++] = block;
    }
  }
  count = kept;
}

}  // namespace lanternarium
