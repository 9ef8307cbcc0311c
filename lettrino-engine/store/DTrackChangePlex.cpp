/*
 * Keeps the tracked-change runs of a document as a range plex whose entries hold an author and a
 * date. Loading goes through the base class and then CheckStoredRanges, and a plex that fails
 * either is cleared. While the plex is built, the builder gathers marks and hands finished ranges
 * back through AppendRange, and the searches read the same ranges through GetRange and FindRange.
 * Edits adjust range boundaries around the base class's own text handling. Between StartChange and
 * EndChange each pending CP shift is logged before it is applied, so that undo and redo can replay
 * it.
 */
#include "lettrino-engine/store/DTrackChangePlex.h"

#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/IFib.h"

namespace lettrino {

namespace track_change_plex {

constexpr TrackChangeEntry kUntracked = {kUntrackedAuthor, 0};
constexpr uint32_t kEmptyPlexSize = 8;

}  // namespace track_change_plex

using namespace track_change_plex;

// --- loading and building ---------------------------------------------------------------------

BrmResult DTrackChangePlex::Load(const DataLoadParams* params, uint32_t kind) {
  if (params == nullptr || kind != trackKind) return generalErrInvalidParameter;
  return LoadFrom(params->FileInformation(), params);
}

BrmResult DTrackChangePlex::LoadFrom(IFib* block, const DataLoadParams* params) {
  BrmResult result = DRangePlex::LoadFrom(block, params, trackKind);
  if (result == NO_ERROR) result = CheckStoredRanges();
  if (result != NO_ERROR) Clear();
  return result;
}

BrmResult DTrackChangePlex::LoadStored(const uint8_t* bytes, size_t size) {
  BrmResult result = DRangePlex::LoadStored(trackKind, bytes, size);
  if (result == NO_ERROR) result = CheckStoredRanges();
  if (result != NO_ERROR) Clear();
  return result;
}

BrmResult DTrackChangePlex::CheckStoredRanges() const {
  const uint32_t n = GetCount();
  if (n == 0) return NO_ERROR;
  // The runs must cover the document from its first character, so a plex that starts later is
  // rejected.
  if (Cp(0) != 0) return wdmErrUnknown;
  for (uint32_t i = 0; i < n; ++i) {
    TrackChangeEntry entry{};
    ReadEntry(i, &entry);
    // Reading Cp(i + 1) is in bounds for the last i too, because n ranges have n + 1 CPs. Equal
    // neighbours pass, so an empty range is allowed.
    if (Cp(i + 1) < Cp(i) || entry.author < kUntrackedAuthor) return wdmErrUnknown;
  }
  IFib* block = GetFib();
  // Without a file information block there is no text count to compare with, and the checks above
  // have to do.
  if (block == nullptr) return NO_ERROR;
  // The count is widened to 64 bits so that adding 1 cannot overflow. With a total of 100 the last
  // CP may be 101 at most.
  const int64_t total = block->GetTotalTextCount();
  return total >= 0 && Cp(n) <= total + 1 ? NO_ERROR : wdmErrUnknown;
}

BrmResult DTrackChangePlex::CreateBinaryPlex(IFib* block, const DataLoadParams* params) {
  if (block == nullptr || params == nullptr || params->tableStream == nullptr) return generalErrInvalidParameter;
  DStream* stream = params->tableStream;
  uint32_t position = 0;
  // The block comes zero-filled: CP 0 and nothing after it.
  BrmResult result = stream->RequestSpace(kEmptyPlexSize, false, false, &position);
  if (result != NO_ERROR) return result;
  // Position and length must be recorded before LoadFrom, which finds the plex through the block.
  // If the space request fails, the block is left unchanged.
  block->SetDataPos(trackKind, position);
  block->SetDataLength(trackKind, kEmptyPlexSize);
  return LoadFrom(block, params);
}

int32_t DTrackChangePlex::HandleStart(uint32_t cp, int32_t author, uint32_t dateTime) {
  return builder.HandleStart(cp, author, dateTime);
}

// The plex passes itself as the range list, so what the builder finishes is stored through
// AppendRange.
BrmResult DTrackChangePlex::HandleEnd(uint32_t cp) { return builder.HandleEnd(*this, cp); }

BrmResult DTrackChangePlex::AddClosingRange(uint32_t end) {
  const uint32_t n = GetCount();
  const uint32_t last = n > 0 ? Cp(n) : 0;
  // With a last range ending at 40 and end 101, the range 40 to 101 is added; an empty plex gets 0
  // to 101. The test of n lets an empty plex take a closing range even when end is 0.
  if (n > 0 && last >= end) return NO_ERROR;
  return AppendRange(TrackChangeRange{last, end, kUntrackedAuthor, 0});
}

void DTrackChangePlex::SetTrackChanges(bool on, int32_t author) {
  tracking = on;
  trackingAuthor = on ? author : kUntrackedAuthor;
}

BrmResult DTrackChangePlex::GetRange(uint32_t index, TrackChangeRange* range) {
  TrackChangeEntry entry{};
  // When the lookup fails, author and date come out as 0 from the zeroed entry, and 0 is a valid
  // author index. Callers must look at the result before the range.
  BrmResult result = GetRangeByIndex(index, &range->first, &range->end, &entry);
  range->author = entry.author;
  range->dateTime = entry.dateTime;
  return result;
}

BrmResult DTrackChangePlex::FindRange(uint32_t cp, uint32_t* index) { return GetRangeIndex(cp, index); }

BrmResult DTrackChangePlex::AppendRange(const TrackChangeRange& range) {
  const uint32_t cps[] = {range.first, range.end};
  const TrackChangeEntry entry = {range.author, range.dateTime};
  return AppendRawData(1, cps, &entry);
}

// --- searches ---------------------------------------------------------------------------------

BrmResult DTrackChangePlex::IsTracked(uint32_t index, bool* tracked) { return IsTrackedRange(*this, index, tracked); }

// The namespace prefix is needed here and in the searches below that share a name with a free
// function: inside the class the member hides it.
BrmResult DTrackChangePlex::HasTrackedChange(bool* has) { return lettrino::HasTrackedChange(*this, has); }

BrmResult DTrackChangePlex::FindNextTracked(uint32_t index, uint32_t* found) {
  return FindNextTrackedRange(*this, index, found);
}

BrmResult DTrackChangePlex::FindPreviousTracked(uint32_t index, uint32_t* found) {
  return FindPreviousTrackedRange(*this, index, found);
}

BrmResult DTrackChangePlex::GetNextTracked(uint32_t cp, uint32_t* next) {
  return lettrino::GetNextTracked(*this, cp, next);
}

BrmResult DTrackChangePlex::GetPreviousTracked(uint32_t cp, uint32_t* previous) {
  return lettrino::GetPreviousTracked(*this, cp, previous);
}

BrmResult DTrackChangePlex::GetRevisionStartCp(uint32_t cp, uint32_t* start) {
  return lettrino::GetRevisionStartCp(*this, cp, start);
}

BrmResult DTrackChangePlex::GetRevisionEndCp(uint32_t cp, uint32_t* end) {
  return lettrino::GetRevisionEndCp(*this, cp, end);
}

BrmResult DTrackChangePlex::GetRevision(uint32_t cp, TrackChangeRevision* revision) {
  return GetTrackedRevision(*this, cp, revision);
}

// --- edits ------------------------------------------------------------------------------------

BrmResult DTrackChangePlex::AddText(uint32_t cp, int32_t count) {
  uint32_t index = 0;
  uint32_t start = 0;
  TrackChangeEntry entry{};
  // A count that adds nothing, or a CP that no range holds, needs no cutting and is left to the
  // base class.
  if (count <= 0 || GetRangeIndex(cp, &index) != NO_ERROR) return DRangePlex::AddText(cp, count);
  GetRangeByIndex(index, &start, nullptr, &entry);
  // Typing right after untracked text widens it rather than the revision that follows.
  if (entry.author != kUntrackedAuthor && cp > 0) {
    TrackChangeEntry before{};
    GetRangeByOffset(cp - 1, nullptr, nullptr, &before);
    // An untracked character just before means that cp is the first of its revision. With
    // untracked 0 to 10 and a revision 10 to 20, typing 3 characters at 10 is passed on as
    // position 9, giving 0 to 13 and 13 to 23.
    if (before.author == kUntrackedAuthor) return DRangePlex::AddText(cp - 1, count);
  }
  BrmResult result = DRangePlex::AddText(cp, count);
  if (result != NO_ERROR || entry.author == kUntrackedAuthor) return result;
  // The new text is cut out of the revision it landed in.
  result = CreateNewRange(cp + static_cast<uint32_t>(count));
  // Typing 3 characters at 14 in a revision 10 to 20 first widens it to 10 to 23; the cuts at 17
  // and 14 then isolate 14 to 17, which becomes untracked. When cp is the range's start, a
  // boundary already stands there and one cut is enough.
  if (result == NO_ERROR && cp != start) result = CreateNewRange(cp);
  return result == NO_ERROR ? EditRangeData(kAnyRange, cp, &kUntracked, true) : result;
}

BrmResult DTrackChangePlex::RemoveText(uint32_t first, uint32_t end) {
  uint32_t index = 0;
  uint32_t start = 0;
  uint32_t rangeEnd = 0;
  // The last range is left out because the step below moves the start of the range after it.
  if (end > first && GetRangeIndex(first, &index) == NO_ERROR && index + 1 < GetCount()) {
    GetRangeByIndex(index, &start, &rangeEnd, nullptr);
    // The next range starts where the removal does, so that the part of this range before the
    // removal keeps its own entry when the ranges inside are merged away.
    if (first > start && end >= rangeEnd) {
      // Removing 15 to 25 from a revision 10 to 20 moves the next range's start from 20 to 15. The
      // old and new positions are logged first, so a failure to log returns with the boundary
      // still in place.
      BrmResult result = AddOffsetChange(kOffsetChanged, index + 1, rangeEnd, first);
      if (result == NO_ERROR) result = SetRangeByIndex(index + 1, &first, nullptr, nullptr);
      if (result != NO_ERROR) return result;
    }
  }
  return DRangePlex::RemoveText(first, end);
}

// --- shifts, undo and redo --------------------------------------------------------------------

BrmResult DTrackChangePlex::StartChange() {
  changing = true;
  shiftLogResult = NO_ERROR;
  return DRangePlex::StartChange();
}

BrmResult DTrackChangePlex::EndChange() {
  // The pending shift must be applied while changing is still true; otherwise the last shift of
  // the change would never reach the log.
  ShiftOffsets();
  changing = false;
  const BrmResult result = DRangePlex::EndChange();
  return shiftLogResult != NO_ERROR ? shiftLogResult : result;
}

void DTrackChangePlex::ShiftOffsets() {
  const uint32_t index = GetPendingIndex();
  // Index and amount are read before the base class applies the shift. Outside a change, or with
  // nothing pending, no entry is written.
  if (changing && index != kNotSet) {
    const BrmResult result = SaveShiftToChangeFile(index, GetPendingAmount());
    if (shiftLogResult == NO_ERROR) shiftLogResult = result;
  }
  DRangePlex::ShiftOffsets();
}

BrmResult DTrackChangePlex::SaveShiftToChangeFile(uint32_t index, int32_t amount) {
  uint8_t payload[8];
  // The amount is logged as its unsigned bit pattern, low byte first. Index 5 with amount -3 gives
  // the bytes 05 00 00 00 FD FF FF FF.
  const auto raw = static_cast<uint32_t>(amount);
  for (int i = 0; i < 4; ++i) {
    payload[i] = static_cast<uint8_t>(index >> (8 * i));
    payload[4 + i] = static_cast<uint8_t>(raw >> (8 * i));
  }
  return AddReservedChange(payload);
}

BrmResult DTrackChangePlex::ReplayShift(const ChangeEntry& change, bool undo) {
  uint32_t index = 0;
  uint32_t raw = 0;
  for (int i = 0; i < 4; ++i) {
    index |= uint32_t{change.reserved[i]} << (8 * i);
    raw |= uint32_t{change.reserved[4 + i]} << (8 * i);
  }
  const auto amount = static_cast<int32_t>(raw);
  // An index equal to the range count is valid, since it names the closing CP.
  if (!HasPositions() || index > GetCount()) return wdmErrUnknown;
  // A shift still pending is applied first so that it does not mix with the replayed one, which is
  // then applied at once for the next entry to find settled CPs. The base version is called by
  // name because the override could log the replay as a new shift.
  DRangePlex::ShiftOffsets();
  StoreCpShift(index, undo ? -amount : amount);
  DRangePlex::ShiftOffsets();
  return NO_ERROR;
}

BrmResult DTrackChangePlex::UndoChange(const ChangeEntry& change) {
  return change.type == kReserved ? ReplayShift(change, true) : DRangePlex::UndoChange(change);
}

BrmResult DTrackChangePlex::RedoChange(const ChangeEntry& change) {
  return change.type == kReserved ? ReplayShift(change, false) : DRangePlex::RedoChange(change);
}

BrmResult DTrackChangePlex::UndoShift(uint32_t cp, int32_t amount) {
  // With a change file the reserved entries have already reversed the shifts, and doing it here
  // again would move the CPs twice.
  return HasChangeFile() ? NO_ERROR : DRangePlex::UndoShift(cp, amount);
}

}  // namespace lettrino
