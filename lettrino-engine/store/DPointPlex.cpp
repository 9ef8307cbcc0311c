/*
 * Handles a plex whose entries each sit at a single CP, with one final CP closing the list.
 * Lookups and text edits go through one binary search over the CPs as they read with the pending
 * shift, so the CPs must stay in ascending order. Text edits delete the points inside removed text
 * and store a shift for those behind it. RemoveText logs its deletions itself, apart from
 * DeleteAt, which the undo path shares.
 */
#include "lettrino-engine/store/DPointPlex.h"

#include <vector>

namespace lettrino {

// The final CP is searched too, so the result runs from 0 to n + 1, where n + 1 means that no CP
// reaches cp. A plex without positions returns 1, which is above its count of 0 and reads the same
// way. Among equal CPs the first wins.
uint32_t DPointPlex::FirstAtOrAfter(uint32_t cp) const {
  if (GetCount() == 0 && !HasPositions()) return 1;
  uint32_t low = 0;
  uint32_t high = GetCount() + 1;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (Cp(middle) < cp) low = middle + 1;
    else high = middle;
  }
  return low;
}

BrmResult DPointPlex::GetPointByIndex(uint32_t index, uint32_t* cp, void* entry) const {
  if (index > GetCount() || !HasPositions()) return wdmErrEntryIndexOutOfRange;
  if (cp != nullptr) *cp = Cp(index);
  if (entry != nullptr && index < GetCount()) ReadEntry(index, entry);
  return NO_ERROR;
}

BrmResult DPointPlex::SetPointByIndex(uint32_t index, const uint32_t* cp, const void* entry) {
  if (index > GetCount() || !HasPositions()) return wdmErrEntryIndexOutOfRange;
  // The pending shift has to be applied before a raw CP is written, or it would later move the new
  // value as well.
  ShiftOffsets();
  if (cp != nullptr) SetRawCp(index, *cp);
  if (entry != nullptr && index < GetCount()) WriteEntry(index, entry);
  return NO_ERROR;
}

// Gives the point at cp or the next one, and past the last point that last point. With points 5
// and 9 and final CP 20, cp 7 and cp 12 both give index 1 with found false, while cp 20 is out of
// range.
BrmResult DPointPlex::GetPointIndex(uint32_t cp, bool* found, uint32_t* index) const {
  const uint32_t n = GetCount();
  if (n == 0 || (cp > Cp(n - 1) && cp >= Cp(n))) return wdmErrEntryIndexOutOfRange;
  const uint32_t at = FirstAtOrAfter(cp);
  const uint32_t last = at < n ? at : n - 1;
  if (found != nullptr) *found = Cp(last) == cp;
  if (index != nullptr) *index = last;
  return NO_ERROR;
}

BrmResult DPointPlex::GetPointByOffset(uint32_t cp, uint32_t* pointCp, void* entry) const {
  uint32_t index = 0;
  BrmResult result = GetPointIndex(cp, nullptr, &index);
  return result == NO_ERROR ? GetPointByIndex(index, pointCp, entry) : result;
}

// Index n is a valid answer here and stands for the final CP, which has no entry.
BrmResult DPointPlex::FindNextPointForward(uint32_t cp, bool* found, uint32_t* index) const {
  const uint32_t at = FirstAtOrAfter(cp);
  if (at > GetCount()) return wdmErrEntryIndexOutOfRange;
  if (found != nullptr) *found = Cp(at) == cp;
  if (index != nullptr) *index = at;
  return NO_ERROR;
}

// Looks strictly before cp, and found tells that such a point exists, not that cp was hit.
BrmResult DPointPlex::FindNextPointBackward(uint32_t cp, bool* found, uint32_t* index) const {
  uint32_t at = FirstAtOrAfter(cp);
  if (at > GetCount()) at = GetCount();
  const bool any = at > 0;
  if (found != nullptr) *found = any;
  if (index != nullptr) *index = any ? at - 1 : 0;
  return NO_ERROR;
}

BrmResult DPointPlex::GetInsertionIndex(uint32_t cp, uint32_t* index) const {
  if (index == nullptr) return generalErrNULLPointer;
  // Searching for cp + 1 puts a new point behind those already at cp.
  uint32_t at = GetCount() == 0 ? 0 : FirstAtOrAfter(cp + 1);
  *index = at > GetCount() ? GetCount() : at;
  return NO_ERROR;
}

void DPointPlex::GetShift(uint32_t* index, int32_t* amount) const {
  if (index != nullptr) *index = GetPendingIndex();
  if (amount != nullptr) *amount = GetPendingAmount();
}

void DPointPlex::SetLastOffset(uint32_t cp) {
  if (GetCount() > 0) SetPointByIndex(GetCount(), &cp, nullptr);
}

BrmResult DPointPlex::AddText(uint32_t cp, int32_t added) {
  if (!HasPositions()) return NO_ERROR;
  // A point exactly at cp moves with the text behind it.
  const uint32_t at = FirstAtOrAfter(cp);
  if (at <= GetCount()) StoreShift(at, added);
  return NO_ERROR;
}

// With points 5, 9, 14 and final CP 20, removing 8 to 12 deletes the point at 9, then shifts from
// index 1 by -4, leaving 5, 10 and 16.
BrmResult DPointPlex::RemoveText(uint32_t first, uint32_t end) {
  if (GetCount() == 0 || end <= first) return NO_ERROR;
  uint32_t at = FirstAtOrAfter(end);
  if (at > GetCount()) at = GetCount();
  // The extra byte keeps the buffer pointer usable when entries have no data.
  std::vector<uint8_t> entry(GetMemorySize() + 1, 0);
  BrmResult result = NO_ERROR;
  // Going from back to front keeps the lower indexes valid, and at ends on the first CP behind the
  // removed text.
  while (result == NO_ERROR && at > 0 && Cp(at - 1) >= first) {
    --at;
    const uint32_t cp = Cp(at);
    ReadEntry(at, entry.data());
    result = DeleteAt(at);
    if (result == NO_ERROR) result = AddDeleteChange(at, cp, entry.data());
  }
  if (result != NO_ERROR) return result;
  if (GetCount() == 0) return Clear();
  StoreShift(at, -static_cast<int32_t>(end - first));
  return NO_ERROR;
}

BrmResult DPointPlex::InsertAt(uint32_t index, uint32_t cp, const void* entry) {
  if (index > GetCount()) return wdmErrEntryIndexOutOfRange;
  return InsertRaw(index, cp, index, entry);
}

BrmResult DPointPlex::DeleteAt(uint32_t index) {
  if (index >= GetCount()) return wdmErrEntryIndexOutOfRange;
  EraseRaw(index, index);
  return NO_ERROR;
}

BrmResult DPointPlex::UndoInsert(uint32_t index, uint32_t cp) {
  uint32_t at = index;
  // Without a logged index the point is looked up by its CP, which must match exactly.
  if (index == kNotSet) {
    bool found = false;
    BrmResult result = GetPointIndex(cp, &found, &at);
    if (result != NO_ERROR) return result;
    if (!found) return wdmErrEntryIndexOutOfRange;
  }
  BrmResult result = DeleteAt(at);
  return result == NO_ERROR && GetCount() == 0 ? Clear() : result;
}

BrmResult DPointPlex::UndoDelete(uint32_t index, uint32_t cp, const void* entry) {
  // Removing the last point clears the plex, so its starting CPs must be back before a point can
  // go in.
  if (GetCount() == 0) {
    BrmResult result = UnClear();
    if (result != NO_ERROR) return result;
  }
  // A kind that starts with no CPs gets its final CP from the point itself.
  if (!HasPositions()) return AppendRawData(1, std::vector<uint32_t>{cp, cp + 1}.data(), entry);
  uint32_t at = index;
  if (index == kNotSet) {
    at = FirstAtOrAfter(cp);
    if (at > GetCount()) at = GetCount();
  }
  return InsertAt(at, cp, entry);
}

BrmResult DPointPlex::UndoShift(uint32_t cp, int32_t amount) {
  if (!HasPositions()) return NO_ERROR;
  // An older pending shift is settled first, and the replayed one is applied at once. The amount
  // is used with the sign it comes with.
  ShiftOffsets();
  const uint32_t at = FirstAtOrAfter(cp);
  if (at > GetCount()) return NO_ERROR;
  StoreShift(at, amount);
  ShiftOffsets();
  return NO_ERROR;
}

BrmResult DPointPlex::UndoData(uint32_t index, const void* entry) { return SetPointByIndex(index, nullptr, entry); }

BrmResult DPointPlex::UndoOffset(uint32_t index, uint32_t cp) { return SetPointByIndex(index, &cp, nullptr); }

}  // namespace lettrino
