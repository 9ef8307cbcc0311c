// A plex read as ranges: entry i covers the CPs from CP i up to CP i + 1 (a section, a note's text, a
// spelling state run, a paragraph). Text edits shift the boundaries behind them lazily; removing text
// merges the ranges whose boundaries it takes away, the last of them keeping its entry.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/DPlex.h"

namespace lettrino {

class DRangePlex : public DPlex {
 public:
  // An index or CP that names no range.
  static constexpr uint32_t kAnyRange = 0x7FFF7FFF;

  // Any out pointer may be null; an index at or beyond n gives wdmErrEntryIndexOutOfRange.
  virtual BrmResult GetRangeByIndex(uint32_t index, uint32_t* first, uint32_t* end, void* entry) const;
  virtual BrmResult SetRangeByIndex(uint32_t index, const uint32_t* first, const uint32_t* end, const void* entry);
  // The range whose [first, end) holds cp; none gives wdmErrEntryIndexOutOfRange.
  BrmResult GetRangeIndex(uint32_t cp, uint32_t* index) const;
  BrmResult GetRangeByOffset(uint32_t cp, uint32_t* first, uint32_t* end, void* entry) const;
  BrmResult SetRangeByOffset(uint32_t cp, const uint32_t* first, const uint32_t* end, const void* entry);
  // Stores a new entry for a range (by index, or with index kAnyRange the one holding cp) and logs the
  // data change when the entry differs.
  virtual BrmResult EditRangeData(uint32_t index, uint32_t cp, const void* entry, bool afterShift);
  // Splits the range holding cp there, the new range taking a copy of its entry; logged.
  virtual BrmResult CreateNewRange(uint32_t cp);
  // The boundaries after range index shift by amount.
  void StoreShift(uint32_t index, int32_t amount) { StoreCpShift(index + 1, amount); }

  BrmResult CheckData() override;
  BrmResult AddText(uint32_t cp, int32_t added) override;
  BrmResult RemoveText(uint32_t first, uint32_t end) override;
  // Inserts cp as CP index (1 to n + 1) and the entry as entry index − 1.
  BrmResult InsertAt(uint32_t index, uint32_t cp, const void* entry) override;
  // Removes CP index (1 to n) and entry index − 1.
  BrmResult DeleteAt(uint32_t index) override;
  BrmResult UndoInsert(uint32_t index, uint32_t cp) override;
  BrmResult UndoDelete(uint32_t index, uint32_t cp, const void* entry) override;
  BrmResult UndoShift(uint32_t cp, int32_t amount) override;
  BrmResult UndoData(uint32_t index, const void* entry) override;
  BrmResult UndoOffset(uint32_t index, uint32_t cp) override;

 protected:
  // The first CP index after cp's range from which a shift at cp applies (n + 1 for none).
  uint32_t ShiftStart(uint32_t cp) const;
  // The last boundary index (0 to n) whose CP is at most cp, or n + 1 when cp lies before CP 0.
  uint32_t LastBoundaryAtOrBefore(uint32_t cp) const;
};

}  // namespace lettrino
