/*
 * Keeps n entries as consecutive ranges over n + 1 CPs, so the end of one range is the start of
 * the next. Lookups by CP go through one binary search, and the edits, shifts and undo steps find
 * their place with it too. Text insertion only stores a pending shift; the calls that insert or
 * remove boundaries for a text edit first settle it with ShiftOffsets. Edits that the change log
 * must be able to take back hand it the index, CP and entry, and the Undo methods apply the
 * reverse without logging again.
 */
#include "lettrino-engine/store/DRangePlex.h"

#include <cstring>
#include <vector>

namespace lettrino {

// Binary search for the first CP above cp, then one step back. Among equal CPs the last wins, so
// an empty range is never the one found: with CPs 0, 5, 5, 9 and cp 5 the result is 2.
uint32_t DRangePlex::LastBoundaryAtOrBefore(uint32_t cp) const {
  const uint32_t n = GetCount();
  uint32_t low = 0;
  uint32_t high = n + 1;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (Cp(middle) <= cp) low = middle + 1;
    else high = middle;
  }
  return low == 0 ? n + 1 : low - 1;
}

BrmResult DRangePlex::GetRangeIndex(uint32_t cp, uint32_t* index) const {
  const uint32_t n = GetCount();
  if (n == 0) return wdmErrEntryIndexOutOfRange;
  const uint32_t at = LastBoundaryAtOrBefore(cp);
  // Covers both misses at once: n means cp is at or beyond the final CP, n + 1 means it lies
  // before CP 0.
  if (at >= n) return wdmErrEntryIndexOutOfRange;
  if (index != nullptr) *index = at;
  return NO_ERROR;
}

BrmResult DRangePlex::GetRangeByIndex(uint32_t index, uint32_t* first, uint32_t* end, void* entry) const {
  if (index >= GetCount()) return wdmErrEntryIndexOutOfRange;
  if (first != nullptr) *first = Cp(index);
  if (end != nullptr) *end = Cp(index + 1);
  if (entry != nullptr) ReadEntry(index, entry);
  return NO_ERROR;
}

BrmResult DRangePlex::SetRangeByIndex(uint32_t index, const uint32_t* first, const uint32_t* end, const void* entry) {
  if (index >= GetCount()) return wdmErrEntryIndexOutOfRange;
  if (first != nullptr) SetRawCp(index, *first);
  // The end is stored as CP index + 1, so setting it also moves the start of the following range.
  // The order of the CPs is not checked here, and the binary search depends on it.
  if (end != nullptr) SetRawCp(index + 1, *end);
  if (entry != nullptr) WriteEntry(index, entry);
  return NO_ERROR;
}

BrmResult DRangePlex::GetRangeByOffset(uint32_t cp, uint32_t* first, uint32_t* end, void* entry) const {
  uint32_t index = 0;
  BrmResult result = GetRangeIndex(cp, &index);
  return result == NO_ERROR ? GetRangeByIndex(index, first, end, entry) : result;
}

BrmResult DRangePlex::SetRangeByOffset(uint32_t cp, const uint32_t* first, const uint32_t* end, const void* entry) {
  uint32_t index = 0;
  BrmResult result = GetRangeIndex(cp, &index);
  return result == NO_ERROR ? SetRangeByIndex(index, first, end, entry) : result;
}

BrmResult DRangePlex::EditRangeData(uint32_t index, uint32_t cp, const void* entry, bool afterShift) {
  if (index == kAnyRange && cp == kAnyRange) return NO_ERROR;
  if (entry == nullptr) return generalErrNULLPointer;
  BrmResult result = index == kAnyRange ? GetRangeIndex(cp, &index) : NO_ERROR;
  // The extra byte keeps data() a usable pointer when entries have size 0.
  std::vector<uint8_t> old(GetMemorySize() + 1, 0);
  if (result == NO_ERROR) result = GetRangeByIndex(index, nullptr, nullptr, old.data());
  // An identical entry returns before anything is written, so it leaves no change in the log.
  if (result != NO_ERROR || std::memcmp(old.data(), entry, GetMemorySize()) == 0) return result;
  result = SetRangeByIndex(index, nullptr, nullptr, entry);
  return result == NO_ERROR ? AddDataChange(index, old.data(), entry, afterShift) : result;
}

BrmResult DRangePlex::CreateNewRange(uint32_t cp) {
  // The new CP is given in current positions, so a pending shift has to be settled before it is
  // put among the stored ones.
  ShiftOffsets();
  uint32_t index = 0;
  BrmResult result = GetRangeIndex(cp, &index);
  std::vector<uint8_t> entry(GetMemorySize() + 1, 0);
  if (result == NO_ERROR) result = GetRangeByIndex(index, nullptr, nullptr, entry.data());
  // With CPs 0, 10, 20 and cp 4, range 0 is found and 4 becomes CP 1, giving 0, 4, 10, 20. The
  // copy goes in as entry 0, before the equal original. A cp on a range's start gives an empty
  // range in front of it.
  if (result == NO_ERROR) result = InsertAt(index + 1, cp, entry.data());
  return result == NO_ERROR ? AddInsertChange(index + 1, cp, entry.data()) : result;
}

BrmResult DRangePlex::CheckData() {
  const uint32_t n = GetCount();
  const uint32_t kind = GetDataKind();
  if (kind == 55 || kind == 90) {
    // For these kinds a first range that is empty or reversed clears the whole plex, whatever
    // ranges follow.
    if (n == 0 || Cp(0) >= Cp(1)) return Clear();
    return NO_ERROR;
  }
  if ((kind == 3 || kind == 5 || kind == 47) && n > 0) {
    // The final CP is recomputed from the start of the last range, not from its old value: a last
    // range starting at 40 ends at 43.
    const uint32_t end = Cp(n - 1) + 3;
    return SetRangeByIndex(n - 1, nullptr, &end, nullptr);
  }
  return NO_ERROR;
}

// A boundary exactly at cp stays, so text added there joins the range that starts at it: with CPs
// 0, 10, 20, adding 5 at 10 gives 0, 10, 25. A cp at or beyond the final CP moves nothing.
uint32_t DRangePlex::ShiftStart(uint32_t cp) const {
  const uint32_t n = GetCount();
  if (n == 0) return n + 1;
  const uint32_t at = LastBoundaryAtOrBefore(cp);
  if (at == n + 1) return 0;  // before the first range: every boundary moves
  return at < n ? at + 1 : n + 1;
}

BrmResult DRangePlex::AddText(uint32_t cp, int32_t added) {
  const uint32_t from = ShiftStart(cp);
  if (from <= GetCount()) StoreCpShift(from, added);
  return NO_ERROR;
}

// Deletes the boundaries from the highest down, so the indexes still to be visited stay valid.
// With CPs 0, 10, 20, 30, entries A, B, C and [5, 25) removed, boundaries 20 and 10 go together
// with B and A; C remains, and the shift by -20 leaves CPs 0, 10.
BrmResult DRangePlex::RemoveText(uint32_t first, uint32_t end) {
  const uint32_t n = GetCount();
  if (n == 0 || end <= first || first >= Cp(n)) return NO_ERROR;
  ShiftOffsets();
  // Boundaries inside (first, end] go, each merging the range before it into the range after it.
  uint32_t last = LastBoundaryAtOrBefore(end);
  if (last == n + 1) return NO_ERROR;  // all of it lies before the first range
  // The final CP closes the array and is not merged away, so the loop starts at the last range's
  // start at most.
  if (last >= n) last = n - 1;
  BrmResult result = NO_ERROR;
  std::vector<uint8_t> entry(GetMemorySize() + 1, 0);
  uint32_t boundary = last;
  for (; result == NO_ERROR && boundary >= 1 && Cp(boundary) > first; --boundary) {
    const uint32_t cp = Cp(boundary);
    // The entry must be copied before DeleteAt, which removes it; the log needs it to restore the
    // range.
    ReadEntry(boundary - 1, entry.data());
    result = DeleteAt(boundary);
    if (result == NO_ERROR) result = AddDeleteChange(boundary, cp, entry.data());
  }
  if (result != NO_ERROR) return result;
  // The first CP and the final one stay; inside the removed text they move to its start.
  const uint32_t shifted = Cp(boundary) > first ? boundary : boundary + 1;
  // GetCount is read after the deletions, so this visits CP 0 and the final CP as they are now.
  for (uint32_t index : {uint32_t{0}, GetCount()}) {
    const uint32_t cp = Cp(index);
    if (cp <= first || cp >= end || index < shifted) continue;
    result = AddOffsetChange(kOffsetChanged, index, cp, end);
    if (result != NO_ERROR) return result;
    // Set to end, not first, because the shift below still takes off the removed length: a final
    // CP of 20 with [5, 25) removed becomes 25, then 5.
    SetRawCp(index, end);
  }
  StoreCpShift(shifted, -static_cast<int32_t>(end - first));
  return NO_ERROR;
}

BrmResult DRangePlex::InsertAt(uint32_t index, uint32_t cp, const void* entry) {
  // Index 0 is refused because the entry goes in at index - 1; n + 1 is allowed and adds a new
  // final CP.
  if (index == 0 || index > GetCount() + 1 || !HasPositions()) return wdmErrEntryIndexOutOfRange;
  return InsertRaw(index, cp, index - 1, entry);
}

BrmResult DRangePlex::DeleteAt(uint32_t index) {
  if (index == 0 || index > GetCount()) return wdmErrEntryIndexOutOfRange;
  EraseRaw(index, index - 1);
  return NO_ERROR;
}

BrmResult DRangePlex::UndoInsert(uint32_t index, uint32_t cp) {
  uint32_t at = index;
  // Without a logged index the boundary is found by its CP, which must match exactly; a nearby
  // boundary is not taken instead.
  if (index == kNotSet) {
    at = LastBoundaryAtOrBefore(cp);
    if (at > GetCount() || Cp(at) != cp) return wdmErrEntryIndexOutOfRange;
  }
  BrmResult result = DeleteAt(at);
  // A plex left without ranges is cleared, the state from which UndoDelete starts with UnClear.
  return result == NO_ERROR && GetCount() == 0 ? Clear() : result;
}

BrmResult DRangePlex::UndoDelete(uint32_t index, uint32_t cp, const void* entry) {
  if (GetCount() == 0) {
    BrmResult result = UnClear();
    if (result != NO_ERROR) return result;
    // With no positions to insert between, one range is built with both of its CPs, and cp + 1
    // serves as its end.
    if (!HasPositions()) return AppendRawData(1, std::vector<uint32_t>{cp, cp + 1}.data(), entry);
    return InsertAt(1, cp, entry);
  }
  uint32_t at = index;
  if (index == kNotSet) {
    at = LastBoundaryAtOrBefore(cp);
    // The CP goes behind the last boundary at or before it, which keeps the order; one before CP 0
    // still goes in as CP 1, since InsertAt refuses index 0.
    at = at > GetCount() ? 1 : at + 1;
  }
  return InsertAt(at, cp, entry);
}

BrmResult DRangePlex::UndoShift(uint32_t cp, int32_t amount) {
  // Any pending shift is settled before this one is stored, and this one right after, so nothing
  // stays pending as it does after AddText.
  ShiftOffsets();
  const uint32_t from = ShiftStart(cp);
  if (from > GetCount()) return NO_ERROR;
  StoreCpShift(from, amount);
  ShiftOffsets();
  return NO_ERROR;
}

BrmResult DRangePlex::UndoData(uint32_t index, const void* entry) {
  return SetRangeByIndex(index, nullptr, nullptr, entry);
}

BrmResult DRangePlex::UndoOffset(uint32_t index, uint32_t cp) {
  // Index n is valid here, unlike for entries, because the final CP can be logged as moved too.
  if (index > GetCount() || !HasPositions()) return wdmErrEntryIndexOutOfRange;
  SetRawCp(index, cp);
  return NO_ERROR;
}

}  // namespace lettrino
