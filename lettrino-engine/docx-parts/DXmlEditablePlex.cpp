/*
 * Keeps the flags that say which stretches of the document may be edited in place, on top of the
 * range plex's boundaries and entries. Ranges come from a stored plex, which is checked after
 * loading, from a story scan that appends them in order, or from marking a stretch of an existing
 * plex. Text edits go through the base class with corrections where a boundary would give text the
 * wrong flag. The base class keeps one shift pending, so the editing methods apply it with
 * ShiftOffsets before they read positions. The shift an edit leaves is logged, and undo and redo
 * replay it from there.
 */
#include "lettrino-engine/docx-parts/DXmlEditablePlex.h"

#include <climits>

#include "lettrino-engine/store/DFib.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "platform/core/DByteView.h"

namespace lettrino {

DXmlEditablePlex::DXmlEditablePlex() { LoadStored(kKind, nullptr, 0); }

BrmResult DXmlEditablePlex::Load(const DataLoadParams* params, uint32_t kind) {
  if (params == nullptr || kind != kKind) return generalErrInvalidParameter;
  return LoadChecked(params->FileInformation(), params);
}

BrmResult DXmlEditablePlex::LoadChecked(IFib* block, const DataLoadParams* params) {
  // A range left open by an earlier scan would make the next start look nested, and its CP would
  // not be noted.
  depth = 0;
  BrmResult result = LoadFrom(block, params, kKind);
  if (result == NO_ERROR) result = CheckRanges();
  if (result != NO_ERROR) Clear();
  return result;
}

// Range i runs from Cp(i) to Cp(i + 1), so the last pass reads the closing boundary. Equal
// neighbours pass as an empty range, and so does a plex without ranges.
BrmResult DXmlEditablePlex::CheckRanges() const {
  for (uint32_t i = 0; i < GetCount(); ++i) {
    const uint16_t flag = FlagOf(i);
    if (Cp(i) > Cp(i + 1) || (flag != kEditable && flag != kNotEditable)) return wdmErrUnknown;
  }
  return NO_ERROR;
}

uint16_t DXmlEditablePlex::FlagOf(uint32_t index) const {
  // The answer when the lookup writes no flag.
  uint16_t flag = kEditable;
  GetRangeByIndex(index, nullptr, nullptr, &flag);
  return flag;
}

// --- the story scan -----------------------------------------------------------------------------

void DXmlEditablePlex::StartNonEditableRange(uint32_t cp) {
  // Inner starts only raise the depth; openStart stays that of the outermost range.
  if (depth++ == 0) openStart = cp;
}

// Starts at 5 and 8 with ends at 10 and 12 record nothing at 10; at 12, an empty plex gets
// boundaries 0, 5, 12 with flags 1, 0.
BrmResult DXmlEditablePlex::EndNonEditableRange(uint32_t cp) {
  // Depth 0 is tested first, so an end without a start can't wrap the unsigned counter.
  if (depth == 0 || --depth > 0) return NO_ERROR;
  const uint32_t recorded = HasPositions() ? Cp(GetCount()) : 0;
  // A start inside what is recorded already (not strictly nested calls) counts from its end.
  const uint32_t start = openStart > recorded ? openStart : recorded;
  // With 12 recorded, a range from 7 to 10 now starts at 12 and has nothing left to add.
  if (start >= cp) return NO_ERROR;
  if (start > recorded) {
    const uint32_t cps[3] = {recorded, start, cp};
    const uint16_t flags[2] = {kEditable, kNotEditable};
    return AppendRawData(2, cps, flags);
  }
  const uint32_t cps[2] = {start, cp};
  return AppendRawData(1, cps, &kNotEditable);
}

// --- marking a range ----------------------------------------------------------------------------

BrmResult DXmlEditablePlex::CreateNonEditableRange(uint32_t first, uint32_t end) {
  if (first > end) return generalErrInvalidParameter;
  if (first == end) return NO_ERROR;
  // The positions compared below must include the pending shift.
  ShiftOffsets();
  uint32_t start = 0;
  BrmResult result = GetRangeByOffset(first, &start, nullptr, nullptr);
  if (result == NO_ERROR && start < first) result = CreateNewRange(first);
  uint32_t lastEnd = 0;
  // Looks up the last CP inside the stretch; end itself may already belong to the next range.
  // Marking [5, 12) in one range [0, 20) splits at 5 and then at 12.
  if (result == NO_ERROR) result = GetRangeByOffset(end - 1, nullptr, &lastEnd, nullptr);
  // The split copies the flag of the range it splits to the part from end on.
  if (result == NO_ERROR && lastEnd > end) result = CreateNewRange(end);
  if (result != NO_ERROR) return result;
  uint32_t after = 0;
  const bool rangeAfter = GetRangeIndex(end, &after) == NO_ERROR;
  // Read before the loop, because each deleted boundary renumbers the ranges behind it.
  const uint16_t afterFlag = rangeAfter ? FlagOf(after) : kEditable;
  uint32_t index = 0;
  result = GetRangeIndex(first, &index);
  // Removes the boundaries inside the stretch. The index stays put, since the next boundary moves
  // into index + 1: with 0, 5, 8, 12, 20 and [5, 12) marked, 8 goes and 12 ends the loop.
  while (result == NO_ERROR && Cp(index + 1) < end) {
    // Flag and CP are taken before the deletion, as the undo entry needs both.
    const uint16_t removed = FlagOf(index);
    const uint32_t cp = Cp(index + 1);
    result = DeleteAt(index + 1);
    if (result == NO_ERROR) result = AddDeleteChange(index + 1, cp, &removed);
  }
  if (result == NO_ERROR) result = EditRangeData(index, kAnyRange, &kNotEditable, false);
  if (result == NO_ERROR && rangeAfter) result = EditRangeData(index + 1, kAnyRange, &afterFlag, false);
  return result;
}

// --- text edits -----------------------------------------------------------------------------------

BrmResult DXmlEditablePlex::AddText(uint32_t cp, int32_t added) {
  ShiftOffsets();
  uint32_t index = 0;
  const bool inside = GetRangeIndex(cp, &index) == NO_ERROR;
  const bool locked = inside && FlagOf(index) == kNotEditable;
  const uint32_t start = inside ? Cp(index) : 0;
  uint32_t before = 0;
  // True only at the first CP of a non-editable range that follows an editable one. The insertion
  // is then passed on as one CP earlier: with ranges [0, 5) and [5, 9), three characters typed at
  // 5 give [0, 8) and [8, 12).
  const bool joins = locked && cp > 0 && GetRangeIndex(cp - 1, &before) == NO_ERROR && FlagOf(before) == kEditable;
  BrmResult result = DRangePlex::AddText(joins ? cp - 1 : cp, added);
  // Logged ahead of the split below, so the entries stand in the order the changes were made.
  if (result == NO_ERROR) result = LogPendingShift();
  if (result != NO_ERROR || joins || !locked || cp != start || added <= 0) return result;
  // Typed at the start of a non-editable range with nothing editable before it: a range of its own.
  result = CreateNewRange(start + static_cast<uint32_t>(added));
  // Three characters typed at 0 before a non-editable [0, 4) leave [0, 3) editable and [3, 7) not.
  return result == NO_ERROR ? EditRangeData(index, kAnyRange, &kEditable, true) : result;
}

BrmResult DXmlEditablePlex::RemoveText(uint32_t first, uint32_t end) {
  ShiftOffsets();
  uint32_t index = 0;
  // The last range has none after it whose flag could replace its own.
  if (end > first && GetRangeIndex(first, &index) == NO_ERROR && index + 1 < GetCount()) {
    // Removing from inside a range to its end or beyond: the range keeps its flag for the text before
    // the removal (otherwise the merge would hand it the flag of the range after).
    const uint32_t start = Cp(index);
    const uint32_t rangeEnd = Cp(index + 1);
    if (start < first && end >= rangeEnd) {
      // Removing [6, 14) from ranges [0, 10) and [10, 20) first pulls the boundary from 10 to 6,
      // with the old value logged. The removal then lies wholly in the second range, and [0, 6)
      // keeps its flag.
      BrmResult result = AddOffsetChange(kOffsetChanged, index + 1, rangeEnd, first);
      if (result == NO_ERROR) result = SetRangeByIndex(index + 1, &first, nullptr, nullptr);
      if (result != NO_ERROR) return result;
    }
  }
  BrmResult result = DRangePlex::RemoveText(first, end);
  return result == NO_ERROR ? LogPendingShift() : result;
}

// --- the journal of shifts ------------------------------------------------------------------------

BrmResult DXmlEditablePlex::LogPendingShift() {
  if (GetPendingIndex() == kNotSet) return NO_ERROR;
  uint8_t payload[8] = {};
  DByteWriter writer(payload, sizeof payload);
  // ReplayShift reads the same layout: boundary index at 0, amount at 4, a negative amount as its
  // 32-bit two's complement.
  writer.Put32(0, GetPendingIndex());
  writer.Put32(4, static_cast<uint32_t>(GetPendingAmount()));
  return AddReservedChange(payload);
}

BrmResult DXmlEditablePlex::ReplayShift(const ChangeEntry& change, bool undo) {
  // Must come before StoreCpShift, so that a shift still pending is applied first.
  ShiftOffsets();
  const DByteView view(change.reserved, sizeof change.reserved);
  const uint32_t index = view.U32(0);
  const auto logged = static_cast<int32_t>(view.U32(4));
  // INT32_MIN can't be negated in 32 bits. An index equal to the count is valid and names the
  // closing boundary.
  if (!HasPositions() || index > GetCount() || logged == 0 || logged == INT32_MIN) return wdmErrUnknown;
  const int32_t amount = undo ? -logged : logged;
  const int64_t moved = int64_t{Cp(index)} + amount;
  // All boundaries from index on move by the same amount, so checking the first against its
  // predecessor and the last against the 32-bit limit covers those between.
  if (moved < 0 || (index > 0 && moved < int64_t{Cp(index - 1)}) || int64_t{Cp(GetCount())} + amount > UINT32_MAX)
    return wdmErrUnknown;
  StoreCpShift(index, amount);
  // Applied at once, so that the next entry replayed finds final positions.
  ShiftOffsets();
  return NO_ERROR;
}

BrmResult DXmlEditablePlex::UndoChange(const ChangeEntry& change) {
  return change.type == kReserved ? ReplayShift(change, true) : DRangePlex::UndoChange(change);
}

BrmResult DXmlEditablePlex::RedoChange(const ChangeEntry& change) {
  return change.type == kReserved ? ReplayShift(change, false) : DRangePlex::RedoChange(change);
}

BrmResult DXmlEditablePlex::UndoShift(uint32_t, int32_t) { return NO_ERROR; }

}  // namespace lettrino
