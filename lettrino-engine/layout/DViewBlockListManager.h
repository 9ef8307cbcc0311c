// The view blocks of one view mode: one list per nesting level (level 0 a vertical list, deeper
// levels the content inside table rows), owned by the manager.
#pragma once

#include <cstdint>

#include "lettrino-engine/layout/DVerticalBlockList.h"
#include "lettrino-engine/layout/DViewBlockList.h"
#include "lettrino-engine/model/IDataProvider.h"
#include "lettrino-engine/store/DomainType.h"
#include "package/DVector.h"
#include "platform/core/ResultCodes.h"

class VFile;

namespace lettrino {

class DViewBlockListManager {
 public:
  DViewBlockListManager() = default;
  ~DViewBlockListManager() { Clear(); }
  DViewBlockListManager(const DViewBlockListManager&) = delete;
  DViewBlockListManager& operator=(const DViewBlockListManager&) = delete;

  BrmResult Init(IDataProvider* provider);
  // Makes the next level; with seed, a deeper level starts as one not-laid-out block over the
  // level above's range.
  BrmResult CreateViewBlockList(uint32_t level, bool seed);
  BrmResult UpdateViewBlock(uint32_t level, uint32_t type, uint32_t start, uint32_t end, int32_t height,
                            int32_t width);
  BrmResult InvalidateViewBlocks(uint32_t offset, int32_t delta);
  BrmResult InvalidateViewBlockHeights(DomainType story, uint32_t start, uint32_t end, uint32_t* firstAfter,
                                       bool wholeParagraphs);
  void ClearCache();
  BrmResult GetBlockInfoForIndex(uint32_t level, uint32_t index, uint32_t* start, uint32_t* end, int32_t* height,
                                 int32_t* width, uint32_t* type) const;
  BrmResult GetIndexForCharOffset(uint32_t level, uint32_t offset, uint32_t* index, bool useCache);
  BrmResult GetNumBlocks(uint32_t level, uint32_t* count) const;
  BrmResult GetBlockLocationForIndexAtLevelZero(uint32_t index, int32_t* top);
  BrmResult GetIndexForPixelPosAtLevelZero(int32_t y, uint32_t* index);
  BrmResult GetMaxPixelHeight(int32_t* height) const;
  uint32_t GetNumLevels() const { return lists.GetCount(); }
  bool IsEmpty() const;
  void Clear();
  bool VerifyIntegrity() const { return true; }
  BrmResult SerializeOut(VFile* file) const;
  // Reads into a manager without lists; a damaged record answers 0x07370902 and keeps no list.
  BrmResult SerializeIn(VFile* file);

  // The level 0 list, or null.
  DVerticalBlockList* Top() const;

 private:
  void DeleteLists();

  IDataProvider* dataProvider = nullptr;
  DVector<DViewBlockList*> lists;
};

}  // namespace lettrino
