/*
 * Keeps one block list per nesting level in step with the layout and routes each request to the
 * list of its level. The provider given to Init is bound to a list when the list is made, so Init
 * has to come before the first update or SerializeIn. Updates create missing levels from the top
 * down, while invalidation visits the levels in order. Pixel positions and total height come from
 * level 0 alone, and the deeper lists answer by index or character offset.
 */
#include "lettrino-engine/layout/DViewBlockListManager.h"

#include <algorithm>
#include <new>

#include "lettrino-engine/layout/SuspendReading.h"
#include "lettrino-engine/view/ViewUtilities.h"
#include "platform/core/VFile.h"

namespace lettrino {

BrmResult DViewBlockListManager::Init(IDataProvider* provider) {
  if (provider == nullptr) return generalErrInvalidParameter;
  dataProvider = provider;
  return NO_ERROR;
}

DVerticalBlockList* DViewBlockListManager::Top() const {
  return lists.GetCount() == 0 ? nullptr : static_cast<DVerticalBlockList*>(lists[0]);
}

BrmResult DViewBlockListManager::CreateViewBlockList(uint32_t level, bool seed) {
  // Levels are only appended, so a list's index in lists is its nesting level. With one list
  // present, level 1 is accepted and level 2 is refused.
  if (level != lists.GetCount()) return wpViewErrInvalidParam;
  // Level 0 must be a DVerticalBlockList, because Top() casts lists[0] to that type without a
  // check.
  DViewBlockList* list = level == 0 ? new (std::nothrow) DVerticalBlockList() : new (std::nothrow) DViewBlockList();
  if (list == nullptr) return wpViewErrMemoryError;
  list->Bind(dataProvider);
  BrmResult result = NO_ERROR;
  // An empty level above has no range to cover, so the new list then starts without blocks even
  // when a seed is asked for.
  if (seed && level > 0 && lists[level - 1]->GetNumBlocks() != 0) {
    result = list->UpdateViewBlock(kBlockNotLaidOut, 0, lists[level - 1]->GetListEnd(), kUnsetHeight, kUnsetHeight);
  }
  if (result == NO_ERROR) result = lists.AddItem(list);
  // The manager owns the list only once AddItem succeeds; after a failed seed or append it is
  // still held here alone.
  if (result != NO_ERROR) delete list;
  return result;
}

BrmResult DViewBlockListManager::UpdateViewBlock(uint32_t level, uint32_t type, uint32_t start, uint32_t end,
                                                 int32_t height, int32_t width) {
  // Gaps are filled first. If only level 0 exists and its list ends at 100, an update at level 2
  // makes levels 1 and 2, each seeded up to 100 from the one above.
  BrmResult result = NO_ERROR;
  while (result == NO_ERROR && lists.GetCount() <= level) result = CreateViewBlockList(lists.GetCount(), true);
  if (result == NO_ERROR) result = lists[level]->UpdateViewBlock(type, start, end, height, width);
  // A paragraph block makes deeper blocks over the same range obsolete, so they return to not laid
  // out. Other block types leave the deeper levels alone.
  for (uint32_t deeper = level + 1; result == NO_ERROR && type == kBlockParagraph && deeper < lists.GetCount();
       ++deeper) {
    result = lists[deeper]->UpdateViewBlock(kBlockNotLaidOut, start, end, kUnsetHeight, kUnsetHeight);
  }
  return result;
}

BrmResult DViewBlockListManager::InvalidateViewBlocks(uint32_t offset, int32_t delta) {
  for (uint32_t i = 0; i < lists.GetCount(); ++i) {
    // A failure stops the walk, so levels above the failing one have already taken the change.
    const BrmResult result = lists[i]->InvalidateViewBlocks(offset, delta);
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

BrmResult DViewBlockListManager::InvalidateViewBlockHeights(DomainType story, uint32_t start, uint32_t end,
                                                            uint32_t* firstAfter, bool wholeParagraphs) {
  if (firstAfter == nullptr) return generalErrInvalidParameter;
  *firstAfter = 0;
  if (IsEmpty()) return NO_ERROR;
  if (wholeParagraphs) {
    uint32_t paraStart = 0, paraEnd = 0;
    BrmResult result = GetRestrictedVisibleParagraphBounds(dataProvider, story, 0, start, &paraStart, &paraEnd);
    if (result != NO_ERROR) return result;
    // The range may end in a later paragraph. For 10..50 with a first paragraph 0..20, the second
    // lookup uses offset 49, since end is exclusive; if it finds 40..60, the range becomes 0..60.
    // The test for end > 0 keeps end - 1 from wrapping.
    if (paraEnd < end && end > 0) {
      uint32_t lastStart = 0, lastEnd = 0;
      result = GetRestrictedVisibleParagraphBounds(dataProvider, story, 0, end - 1, &lastStart, &lastEnd);
      if (result != NO_ERROR) return result;
      paraEnd = lastEnd;
    }
    start = paraStart;
    end = std::max(paraEnd, end);
  }
  for (uint32_t i = 0; i < lists.GetCount(); ++i) {
    uint32_t after = 0;
    const BrmResult result = lists[i]->InvalidateViewBlockHeights(start, end, &after);
    if (result != NO_ERROR) return result;
    // Every level is invalidated, but the caller hears only about level 0.
    if (i == 0) *firstAfter = std::max(*firstAfter, after);
  }
  return NO_ERROR;
}

void DViewBlockListManager::ClearCache() {
  for (uint32_t i = 0; i < lists.GetCount(); ++i) lists[i]->ClearCache();
}

BrmResult DViewBlockListManager::GetBlockInfoForIndex(uint32_t level, uint32_t index, uint32_t* start, uint32_t* end,
                                                      int32_t* height, int32_t* width, uint32_t* type) const {
  if (level >= lists.GetCount()) return wpViewErrIndexOutOfRange;
  return lists[level]->GetBlockInfoForIndex(index, start, end, height, width, type);
}

BrmResult DViewBlockListManager::GetIndexForCharOffset(uint32_t level, uint32_t offset, uint32_t* index,
                                                       bool useCache) {
  if (level >= lists.GetCount()) return wpViewErrIndexOutOfRange;
  return lists[level]->GetIndexForCharOffset(offset, useCache, index);
}

BrmResult DViewBlockListManager::GetNumBlocks(uint32_t level, uint32_t* count) const {
  if (count == nullptr) return generalErrInvalidParameter;
  if (level >= lists.GetCount()) return wpViewErrIndexOutOfRange;
  *count = lists[level]->GetNumBlocks();
  return NO_ERROR;
}

BrmResult DViewBlockListManager::GetBlockLocationForIndexAtLevelZero(uint32_t index, int32_t* top) {
  if (Top() == nullptr) return wpViewErrIndexOutOfRange;
  return Top()->GetBlockLocationForIndex(index, top);
}

BrmResult DViewBlockListManager::GetIndexForPixelPosAtLevelZero(int32_t y, uint32_t* index) {
  if (Top() == nullptr) return wpViewErrIndexOutOfRange;
  return Top()->GetIndexForPixelPos(y, index);
}

BrmResult DViewBlockListManager::GetMaxPixelHeight(int32_t* height) const {
  // A manager without lists has height 0 here, whereas the two level 0 look-ups above answer an
  // error.
  if (height == nullptr) return generalErrInvalidParameter;
  *height = Top() == nullptr ? 0 : Top()->GetTotalHeight();
  return NO_ERROR;
}

bool DViewBlockListManager::IsEmpty() const { return Top() == nullptr || Top()->GetNumBlocks() == 0; }

// The provider stays, so lists can be made again afterwards. Clear() drops it too, and Init is
// then needed first.
void DViewBlockListManager::DeleteLists() {
  for (uint32_t i = 0; i < lists.GetCount(); ++i) delete lists[i];
  lists.Reset();
}

void DViewBlockListManager::Clear() {
  DeleteLists();
  dataProvider = nullptr;
}

BrmResult DViewBlockListManager::SerializeOut(VFile* file) const {
  if (file == nullptr) return generalErrInvalidParameter;
  BrmResult result = file->WriteUInt32(lists.GetCount());
  for (uint32_t i = 0; result == NO_ERROR && i < lists.GetCount(); ++i) result = lists[i]->SerializeOut(file);
  return result;
}

BrmResult DViewBlockListManager::SerializeIn(VFile* file) {
  if (file == nullptr) return generalErrInvalidParameter;
  // Creation below counts from level 0, which works only while no list exists.
  if (lists.GetCount() != 0) return wpViewErrInvalidParam;
  uint32_t count = 0, left = 0;
  BrmResult result = file->ReadUInt32(&count);
  if (result == NO_ERROR) result = suspend::BytesLeft(file, &left);
  if (result != NO_ERROR) return result;
  // Each claimed list must have at least eight bytes behind it: with 100 bytes left, a count of 13
  // is refused before anything is allocated.
  if (count > left / 8) return wpViewErrInvalidParam;
  for (uint32_t i = 0; result == NO_ERROR && i < count; ++i) {
    // No seed, because the blocks come from the record.
    result = CreateViewBlockList(i, false);
    if (result == NO_ERROR) result = lists[i]->SerializeIn(file);
  }
  if (result != NO_ERROR) DeleteLists();
  return result;
}

}  // namespace lettrino
