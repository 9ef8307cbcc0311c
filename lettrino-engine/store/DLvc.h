// The paragraph-level cache: a range plex (kind 95) whose ranges are the paragraphs of every story in
// document order, each with an LvcEntry. Its edits keep the list-start flags valid (one paragraph per
// list id carries it, the list's first) and tell the data-change message which list paragraphs and
// table depths an edit touched. The last stored position lies 2 beyond the last paragraph's end.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/DRangePlex.h"
#include "lettrino-engine/store/LvcEntry.h"
#include "platform/core/DList.h"

namespace lettrino {

class DLvc : public DRangePlex {
 public:
  static constexpr uint32_t kKind = 95;
  static constexpr uint32_t kNone = 0x7FFF7FFF;
  // Bytes the last stored position lies beyond the last paragraph's end.
  static constexpr uint32_t kFinalSlack = 2;

  DLvc() { KeepShiftsPending(); }

  // The first paragraph found for a list while the cache is built in one pass.
  struct ListStart {
    uint32_t lsid = 0;
    uint32_t paragraph = 0;
  };

  // An entry whose level is above 8 reads as not in a list; the last range's end is reported 2 lower.
  BrmResult GetRangeByIndex(uint32_t index, uint32_t* first, uint32_t* end, void* entry) const override;
  BrmResult SetRangeByIndex(uint32_t index, const uint32_t* first, const uint32_t* end, const void* entry) override;
  BrmResult InsertAt(uint32_t index, uint32_t cp, const void* entry) override;
  BrmResult DeleteAt(uint32_t index) override;
  BrmResult RemoveText(uint32_t start, uint32_t end) override;
  BrmResult EditRangeData(uint32_t index, uint32_t cp, const void* entry, bool afterShift) override;
  // A paragraph mark was inserted at cp.
  BrmResult CreateNewRange(uint32_t cp) override;

  // Paragraph indexes, kNone when there is none.
  BrmResult SearchBackwardForListStart(uint32_t lsid, uint32_t index, bool startOnly, uint32_t* found) const;
  BrmResult SearchForwardForListStart(uint32_t lsid, uint32_t index, uint32_t* found) const;
  // Gives the list-start flag to the first paragraph at or after index in that list; logs it at its
  // index minus bias when log is set.
  BrmResult SetNewListStart(uint32_t lsid, uint32_t index, uint32_t bias, bool log, bool afterShift);
  // Limits are kNotSet when absent; out pointers may be null.
  BrmResult GetTableBounds(uint32_t cp, uint32_t depth, uint32_t limitStart, uint32_t limitEnd, uint32_t* start,
                           uint32_t* end) const;
  BrmResult GetTextBounds(uint32_t cp, uint32_t limitStart, uint32_t limitEnd, uint32_t* start, uint32_t* end) const;
  BrmResult GetRowBounds(uint32_t cp, uint32_t depth, uint32_t* start, uint32_t* end) const;
  BrmResult CountUniqueLfoEntries(DList<unsigned short>* overrides) const;
  static int CompareByLfo(const unsigned short& a, const unsigned short& b);
  // Paragraphs first to last become one that keeps entry last.
  BrmResult DeleteEntries(uint32_t first, uint32_t last);
  // When the paragraph boundary at cp was inserted within the active change (its insert entry last,
  // or last but one before a data entry made after the shift), drops those entries: pending.
  BrmResult RemovePendingInsertChange(uint32_t cp, bool* pending);
  BrmResult AdjustDataChangeForUndo();
  // Removes the stored bytes of an older cache of that kind before the cache is built again.
  BrmResult PrepareForUpgrade(const DataLoadParams* params, uint32_t kind);

  LvcEntry Entry(uint32_t index) const;

 private:
  // The paragraph ranges' bounds for a walk; false when cp lies in no paragraph.
  bool WalkLimits(uint32_t cp, uint32_t limitStart, uint32_t limitEnd, uint32_t* p, uint32_t* low,
                  uint32_t* high) const;
  uint32_t ReportedEnd(uint32_t index) const;
  void NoteListTouched() const;
  void NoteDepth(uint8_t depth, bool widenOnly) const;
};

}  // namespace lettrino
