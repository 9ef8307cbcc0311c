// The list overrides of a document (data kind 74): a 32-bit count, that many 16-bit LFO records, then
// per LFO its override data (a 32-bit marker and its level overrides), in the working copy of the
// table stream. Two lists kept beside the data locate a level override without scanning it: the
// override count of every LFO and the level-override index in data order. Inserted overrides are
// logged in "plcfLfo.brm".
#pragma once

#include <cstdint>

#include "lettrino-engine/store/lists/DListTable.h"
#include "lettrino-engine/store/lists/ListRecords.h"
#include "package/DVector.h"

namespace lettrino {

class DFib;
class DStream;

class DLfo : public DListTable {
 public:
  struct lfolvl_info {
    uint32_t offset;  // of the LFOLVL within the data of kind 74
    uint16_t lfoIndex;
    uint8_t flags;
  };

  DLfo() = default;

  using DListObject::Load;
  virtual BrmResult Load(const DataLoadParams* params);

  uint32_t GetCount() override { return count; }
  BrmResult SetCount(uint16_t newCount);
  // The lsid of LFO ilfo (1-based); another ilfo gives generalErrIndexOutOfRange.
  BrmResult GetLsid(uint32_t ilfo, int32_t* lsid);
  BrmResult GetOverrideCount(uint32_t lfoIndex, uint8_t* overrides) const;
  BrmResult IsOverridden(uint32_t ilfo, uint32_t level, bool* overridden) const;
  // Positions the buffer at LFO lfoIndex's override of level; none gives generalErrIndexOutOfRange.
  BrmResult JumpToLFOLVL(uint32_t lfoIndex, uint32_t level);
  // Applies the level override of LFO ilfo to a level read from the level data. A format override
  // replaces the level (its text too: *text is freed and replaced); a start override its start value.
  BrmResult ApplyLFOLVLData(uint32_t ilfo, uint32_t level, wdLVLF* lvlf, uint8_t* papx, uint8_t* chpx,
                            uint16_t** text, uint16_t* textLength, bool* startOverridden);
  BrmResult StoreOverrideCounts();
  BrmResult StoreLFOLVLFOffsets();
  BrmResult WriteNewLfo(int32_t lsid, uint32_t* ilfo);
  BrmResult Create() override;

  BrmResult InsertEntryAtOffset(uint32_t offset, uint16_t length, const char* data) override;
  BrmResult RemoveEntryAtOffset(uint32_t offset, uint16_t length) override;

  // Copies the overrides to new space at the end of the table stream and moves there; the old bytes
  // stay as free space. Keeps the tables in their stored order when a redo made the overrides first.
  BrmResult MoveToStreamEnd();
  uint32_t GetLevelOverrideCount() const { return index.GetCount(); }
  BrmResult GetLevelOverride(uint32_t entry, lfolvl_info* info) const;

 private:
  void Cleared() override;
  BrmResult RebuildLists();
  uint32_t FirstEntryOf(uint32_t lfoIndex) const;

  uint16_t count = 0;
  DVector<uint8_t> overrideCounts;
  DVector<lfolvl_info> index;
};

}  // namespace lettrino
