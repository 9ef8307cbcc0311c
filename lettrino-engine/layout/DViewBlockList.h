// The blocks of one nesting level of a view mode, sorted by start and owned by the list, with the
// list end (the offset after the last block's range).
#pragma once

#include <cstdint>

#include "lettrino-engine/layout/DViewBlock.h"
#include "lettrino-engine/model/IDataProvider.h"
#include "package/DVector.h"
#include "platform/core/ResultCodes.h"

class VFile;

namespace lettrino {

class DViewBlockList {
 public:
  DViewBlockList() = default;
  virtual ~DViewBlockList();
  DViewBlockList(const DViewBlockList&) = delete;
  DViewBlockList& operator=(const DViewBlockList&) = delete;

  void Bind(IDataProvider* provider) { dataProvider = provider; }
  uint32_t GetNumBlocks() const { return blocks.GetCount(); }
  uint32_t GetListEnd() const { return listEnd; }

  // Lays [start, end) out as one block of the type (3 marks it as still to be laid out), splitting
  // or merging the not-laid-out blocks around it and removing the blocks it swallows.
  virtual BrmResult UpdateViewBlock(uint32_t type, uint32_t start, uint32_t end, int32_t height, int32_t width);
  // Moves the blocks behind offset by delta characters; blocks that began in a deleted range go.
  virtual BrmResult InvalidateViewBlocks(uint32_t offset, int32_t delta);
  // Forgets the heights of the blocks over [start, end); *firstAfter: the start of the first block
  // left alone, or the list end.
  virtual BrmResult InvalidateViewBlockHeights(uint32_t start, uint32_t end, uint32_t* firstAfter);
  virtual BrmResult GetIndexForCharOffset(uint32_t offset, bool useCache, uint32_t* index);
  virtual BrmResult GetBlockInfoForIndex(uint32_t index, uint32_t* start, uint32_t* end, int32_t* height,
                                         int32_t* width, uint32_t* type) const;
  virtual void Clear();
  virtual void ClearCache() {}
  virtual bool VerifyIntegrity(uint32_t, uint32_t) const { return true; }
  virtual BrmResult ApplyDelta(uint32_t index, int32_t delta);
  virtual BrmResult SetViewBlockHeight(uint32_t index, int32_t height);
  virtual void UpdateViewBlock(DViewBlock* block, uint32_t type, uint32_t start, int32_t height, int32_t width);
  virtual BrmResult RemoveViewBlock(uint32_t index);
  virtual BrmResult InsertViewBlock(uint32_t index, DViewBlock* block);
  virtual BrmResult AddViewBlock(DViewBlock* block);
  // The block starting at offset, else the one before it (0 before every block). True when found.
  virtual bool FindViewBlock(uint32_t offset, uint32_t* index);
  virtual void UpdateCacheForIndex(uint32_t, uint32_t) {}

  BrmResult SerializeOut(VFile* file) const;
  // Reads a list into this empty one; a damaged record answers 0x07370902 and leaves it empty.
  BrmResult SerializeIn(VFile* file);

 protected:
  // Lower bound by start over [first, last): the first block not starting before offset.
  bool SearchStart(uint32_t offset, uint32_t first, uint32_t last, uint32_t* position) const;
  uint32_t NextStart(uint32_t index) const;
  BrmResult InsertNotLaidOut(uint32_t index, uint32_t start);

  IDataProvider* dataProvider = nullptr;
  DVector<DViewBlock*> blocks;
  uint32_t listEnd = 0;
};

}  // namespace lettrino
