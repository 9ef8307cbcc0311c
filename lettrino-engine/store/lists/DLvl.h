// The level records of every list (data kind 94): nine LVL records per list definition, in
// definition order, between the definitions and the overrides in the working copy of the table
// stream. The list offsets, sorted by lsid, lead a query straight to a list's first level. At load
// simple lists are widened to nine levels and damaged level data is replaced by default levels.
// Inserted levels are logged in "customLvl.brm".
//
// The level object answers for the lists of its sibling definitions and overrides, which whoever
// loads it sets first (SetSiblings).
#pragma once

#include <cstdint>

#include "lettrino-engine/store/lists/DListTable.h"
#include "lettrino-engine/store/lists/ListRecords.h"
#include "package/DVector.h"

class DStreamBuffer;

namespace lettrino {

class DFib;
class DLfo;
class DListFormatWord;
class DLst;
class DStream;

class DLvl : public DListTable {
 public:
  struct offset_lsid_pair {
    uint32_t offset;  // of the list's first level record within the level data
    uint32_t lsid;
  };
  static constexpr uint32_t kDefaultLevelSize = 50;

  DLvl() = default;
  ~DLvl() override;

  void SetSiblings(DLst* definitions, DLfo* overrides);
  using DListObject::Load;
  virtual BrmResult Load(const DataLoadParams* params);

  uint32_t GetCount() override { return listCount; }
  // Positions the buffer at that level of the list LFO ilfo names. An lsid without levels gives
  // wdmErrCorruptedLVLFData.
  BrmResult SeekToLVLF(uint32_t ilfo, uint32_t level);
  // The level record at the buffer's position (see ReadLevelRecord).
  BrmResult ReadLVLFData(DStreamBuffer* from, wdLVLF* lvlf, uint8_t* papx, uint8_t* chpx, uint16_t** text,
                         uint16_t* textLength);
  // The level as it applies to paragraphs of LFO ilfo, its override included.
  BrmResult GetFullLevelData(uint32_t ilfo, uint32_t level, wdLVLF* lvlf, uint8_t* papx, uint8_t* chpx,
                             uint16_t** text, uint16_t* textLength, bool* startOverridden);
  BrmResult GetBasicLevelData(uint32_t ilfo, uint32_t level, BasicAutoNumberData* data);
  // A 512-byte block (freed by the caller with delete[]) holding the grpprl, and its length.
  BrmResult GetGrpprlPapx(uint32_t ilfo, uint32_t level, uint8_t** grpprl, uint16_t* length);
  BrmResult GetGrpprlChpx(uint32_t ilfo, uint32_t level, uint8_t** grpprl, uint16_t* length);
  static uint32_t GetRestartAfterLevel(uint32_t level, const BasicAutoNumberData& data);
  // count default records for levels first .. first + count - 1, kept until ReleaseDefaultLVLF.
  BrmResult GetDefaultLVLF(uint32_t first, uint32_t count, const uint8_t** records, uint32_t* size);
  void ReleaseDefaultLVLF();
  BrmResult SkipLevel(DStreamBuffer* from);
  BrmResult SkipLevel();
  BrmResult StoreLVLFOffsets();
  BrmResult WriteNewLvl(const DListFormatWord* format);
  static int CompareByLsid(const offset_lsid_pair& a, const offset_lsid_pair& b);
  BrmResult Create() override;

  BrmResult InsertEntryAtOffset(uint32_t offset, uint16_t length, const char* data) override;
  BrmResult RemoveEntryAtOffset(uint32_t offset, uint16_t length) override;

  // The level buffer, positioned by SeekToLVLF; null before Load.
  DStreamBuffer* GetBuffer() const { return buffer; }
  uint32_t GetListOffsetCount() const { return offsets.GetCount(); }
  BrmResult GetListOffset(uint32_t index, offset_lsid_pair* pair) const;

 private:
  void Cleared() override { offsets.Clear(); }
  BrmResult StoreOffsetsOnce();
  // After the levels were written: the overrides follow them in the stream.
  BrmResult KeepOverridesBehind();
  BrmResult RepairLevels();
  BrmResult GetLevelGrpprl(uint32_t ilfo, uint32_t level, bool paragraph, uint8_t** grpprl, uint16_t* length);

  DLst* lst = nullptr;
  DLfo* lfo = nullptr;
  DVector<offset_lsid_pair> offsets;
  uint8_t* defaultRecords = nullptr;
  uint16_t listCount = 0;
};

}  // namespace lettrino
