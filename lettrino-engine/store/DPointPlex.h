// A plex read as points: entry i belongs to CP i (a note reference, a field character, a bookmark
// end); the final CP only closes the array. Text edits shift the points behind them lazily.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/DPlex.h"

namespace lettrino {

class DPointPlex : public DPlex {
 public:
  // Index n gives the final CP (and no entry); either out pointer may be null.
  BrmResult GetPointByIndex(uint32_t index, uint32_t* cp, void* entry) const;
  BrmResult SetPointByIndex(uint32_t index, const uint32_t* cp, const void* entry);
  // The first point at exactly cp (found), else where it would lie; a CP beyond every point and not
  // below the final CP gives wdmErrEntryIndexOutOfRange.
  BrmResult GetPointIndex(uint32_t cp, bool* found, uint32_t* index) const;
  BrmResult GetPointByOffset(uint32_t cp, uint32_t* pointCp, void* entry) const;
  // The first of the points and the final CP (index n) at or after cp.
  BrmResult FindNextPointForward(uint32_t cp, bool* found, uint32_t* index) const;
  // The last point before cp.
  BrmResult FindNextPointBackward(uint32_t cp, bool* found, uint32_t* index) const;
  // The first point after cp (n when none).
  BrmResult GetInsertionIndex(uint32_t cp, uint32_t* index) const;
  void StoreShift(uint32_t index, int32_t amount) { StoreCpShift(index, amount); }
  void GetShift(uint32_t* index, int32_t* amount) const;
  void SetLastOffset(uint32_t cp);

  BrmResult AddText(uint32_t cp, int32_t added) override;
  BrmResult RemoveText(uint32_t first, uint32_t end) override;
  BrmResult InsertAt(uint32_t index, uint32_t cp, const void* entry) override;
  BrmResult DeleteAt(uint32_t index) override;
  BrmResult UndoInsert(uint32_t index, uint32_t cp) override;
  BrmResult UndoDelete(uint32_t index, uint32_t cp, const void* entry) override;
  BrmResult UndoShift(uint32_t cp, int32_t amount) override;
  BrmResult UndoData(uint32_t index, const void* entry) override;
  BrmResult UndoOffset(uint32_t index, uint32_t cp) override;

 private:
  // The first index among the points and the final CP whose CP is at least cp (n + 1 for none).
  uint32_t FirstAtOrAfter(uint32_t cp) const;
};

}  // namespace lettrino
