/*
 * Keeps one entry per paragraph in a range plex and overrides the plex's edits so that list-start
 * flags and the data-change message stay in step with them. Reads go through Entry, which corrects
 * entries with a level above the maximum, and ReportedEnd, which hides the slack after the last
 * paragraph. The overrides that store, insert or delete an entry note touched lists on the story's
 * last data change before they call the base class. Removing text logs the paragraph boundaries
 * from last to first, and only then erases entries and stores the shift.
 */
#include "lettrino-engine/store/DLvc.h"

#include <algorithm>

#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DFib.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "platform/core/VFile.h"

namespace lettrino {

namespace {

DomainType LvcStory(const DDomainManager* domains) {
  return domains != nullptr ? domains->GetCurrentDomain() : kDomainMain;
}

}  // namespace

// The correction is made in the returned copy and the stored bytes stay as they are, so RemoveText
// reads the raw entry separately for its log. An index past the end gives a default entry and no
// error.
LvcEntry DLvc::Entry(uint32_t index) const {
  LvcEntry entry;
  if (index < GetCount()) ReadEntry(index, &entry);
  if (entry.Level() > LvcEntry::kMaxLevel) {
    entry.lfo = 0;
    entry.lsid = 0;
    entry.SetLevel(0);
    entry.Set(LvcEntry::kListStart, false);
  }
  return entry;
}

// Only the last range of this kind is shortened: with a last stored position of 102 it ends at
// 100. Below 2 the result is 0, so that the unsigned subtraction cannot wrap.
uint32_t DLvc::ReportedEnd(uint32_t index) const {
  const uint32_t end = Cp(index + 1);
  if (GetDataKind() != kKind || index + 1 != GetCount()) return end;
  return end >= kFinalSlack ? end - kFinalSlack : 0;
}

BrmResult DLvc::GetRangeByIndex(uint32_t index, uint32_t* first, uint32_t* end, void* entry) const {
  if (index >= GetCount()) return wdmErrEntryIndexOutOfRange;
  if (first != nullptr) *first = Cp(index);
  if (end != nullptr) *end = ReportedEnd(index);
  if (entry != nullptr) *static_cast<LvcEntry*>(entry) = Entry(index);
  return NO_ERROR;
}

void DLvc::NoteListTouched() const {
  DDataChangeMessage* message = GetDataChangeMessage();
  if (message != nullptr) message->AddFlagForDomain(LvcStory(GetDomainManager()), DataChange::kListParagraphs);
}

// Widens the story's last data change to the depth; without widenOnly an unset range starts there.
void DLvc::NoteDepth(uint8_t depth, bool widenOnly) const {
  DDataChangeMessage* message = GetDataChangeMessage();
  DataChange* record = nullptr;
  if (message == nullptr || message->GetLastDataChangeForDomain(LvcStory(GetDomainManager()), &record) != NO_ERROR ||
      record == nullptr)
    return;
  if (record->lowestDepth == kPositionNotSet) {
    if (widenOnly) return;
    record->lowestDepth = record->highestDepth = depth;
    return;
  }
  // For a depth of 3 a range of 1 to 2 becomes 1 to 3. The ends are tested separately, so an unset
  // highest depth stays unset.
  record->lowestDepth = std::min<uint32_t>(record->lowestDepth, depth);
  if (record->highestDepth != kPositionNotSet) record->highestDepth = std::max<uint32_t>(record->highestDepth, depth);
}

BrmResult DLvc::SetRangeByIndex(uint32_t index, const uint32_t* first, const uint32_t* end, const void* entry) {
  if (index >= GetCount()) return wdmErrEntryIndexOutOfRange;
  if (GetDataChangeMessage() != nullptr && entry != nullptr) {
    // The old entry has to be read before the base class overwrites it: a paragraph that leaves a
    // list touches that list as much as one that joins it.
    const LvcEntry old = Entry(index);
    const auto* replacement = static_cast<const LvcEntry*>(entry);
    if (old.InList() || replacement->InList()) NoteListTouched();
    if (old.depth != replacement->depth) NoteDepth(replacement->depth, true);
  }
  return DRangePlex::SetRangeByIndex(index, first, end, entry);
}

BrmResult DLvc::InsertAt(uint32_t index, uint32_t cp, const void* entry) {
  if (GetDataChangeMessage() != nullptr && entry != nullptr) {
    const auto* inserted = static_cast<const LvcEntry*>(entry);
    if (inserted->InList()) NoteListTouched();
    NoteDepth(inserted->depth, false);
  }
  return DRangePlex::InsertAt(index, cp, entry);
}

BrmResult DLvc::DeleteAt(uint32_t index) {
  // The entry that goes with position index is the one before it, the pairing RemoveText also
  // logs. So index 0 has no entry to look at, and an index equal to the count is allowed.
  if (index >= 1 && index <= GetCount() && Entry(index - 1).InList()) NoteListTouched();
  return DRangePlex::DeleteAt(index);
}

BrmResult DLvc::SearchBackwardForListStart(uint32_t lsid, uint32_t index, bool startOnly, uint32_t* found) const {
  if (found == nullptr) return generalErrNULLPointer;
  *found = kNone;
  if (GetCount() == 0) return NO_ERROR;
  // The search includes index itself, clamped to the last paragraph. The counter starts one higher
  // and drops in the test, so the unsigned loop handles paragraph 0 and then stops.
  for (uint32_t i = std::min(index, GetCount() - 1) + 1; i-- > 0;) {
    const LvcEntry entry = Entry(i);
    if (entry.InList() && entry.lsid == lsid && (!startOnly || entry.Has(LvcEntry::kListStart))) {
      *found = i;
      return NO_ERROR;
    }
  }
  return NO_ERROR;
}

BrmResult DLvc::SearchForwardForListStart(uint32_t lsid, uint32_t index, uint32_t* found) const {
  if (found == nullptr) return generalErrNULLPointer;
  *found = kNone;
  for (uint32_t i = index; i < GetCount(); ++i) {
    const LvcEntry entry = Entry(i);
    if (entry.InList() && entry.lsid == lsid && entry.Has(LvcEntry::kListStart)) {
      *found = i;
      return NO_ERROR;
    }
  }
  return NO_ERROR;
}

BrmResult DLvc::SetNewListStart(uint32_t lsid, uint32_t index, uint32_t bias, bool log, bool afterShift) {
  for (uint32_t i = index; i < GetCount(); ++i) {
    const LvcEntry old = Entry(i);
    if (!old.InList() || old.lsid != lsid) continue;
    LvcEntry started = old;
    started.Set(LvcEntry::kListStart, true);
    BrmResult result = SetRangeByIndex(i, nullptr, nullptr, &started);
    // RemoveText calls this while paragraphs it has logged as deleted are still in the array, so
    // the logged index must be lower by their number: paragraph 5 with a bias of 2 is logged as 3.
    if (result == NO_ERROR && log && i >= bias) result = AddDataChange(i - bias, &old, &started, afterShift);
    return result;
  }
  return NO_ERROR;
}

BrmResult DLvc::EditRangeData(uint32_t index, uint32_t cp, const void* entry, bool afterShift) {
  if (index == kAnyRange && cp == kAnyRange) return NO_ERROR;
  if (entry == nullptr) return generalErrNULLPointer;
  // A given index wins over cp; cp is looked up only when index is kAnyRange.
  BrmResult result = index == kAnyRange ? GetRangeIndex(cp, &index) : NO_ERROR;
  if (result == NO_ERROR && index >= GetCount()) result = wdmErrEntryIndexOutOfRange;
  if (result != NO_ERROR) return result;
  const LvcEntry old = Entry(index);
  const auto* replacement = static_cast<const LvcEntry*>(entry);
  // A changed lfo can move the paragraph to another list, so the flags of both lists are put right
  // before the entry is stored. If paragraphs 3, 5 and 9 share a list and its start, 3, leaves,
  // then 5 gets the flag. If 3 joins a list as its start and 5 was the start so far, 5 loses it.
  if (old.lfo != replacement->lfo) {
    if (old.InList() && old.Has(LvcEntry::kListStart))
      result = SetNewListStart(old.lsid, index + 1, 0, true, afterShift);
    uint32_t later = kNone;
    if (result == NO_ERROR && replacement->InList() && replacement->Has(LvcEntry::kListStart))
      result = SearchForwardForListStart(replacement->lsid, index + 1, &later);
    if (result == NO_ERROR && later != kNone) {
      LvcEntry cleared = Entry(later);
      cleared.Set(LvcEntry::kListStart, false);
      result = DRangePlex::EditRangeData(later, kAnyRange, &cleared, afterShift);
    }
  }
  return result == NO_ERROR ? DRangePlex::EditRangeData(index, cp, entry, afterShift) : result;
}

// The entry is read before the paragraph is split, and its flags are then shared out: the list
// start and kSectionBreakAlone stay with the first half, the cell end with the second. Otherwise a
// list could have two starts.
BrmResult DLvc::CreateNewRange(uint32_t cp) {
  ShiftOffsets();
  uint32_t paragraph = 0;
  BrmResult result = GetRangeIndex(cp, &paragraph);
  if (result != NO_ERROR) return result;
  const LvcEntry entry = Entry(paragraph);
  result = DRangePlex::CreateNewRange(cp);
  if (result == NO_ERROR && (entry.Has(LvcEntry::kListStart) || entry.Has(LvcEntry::kSectionBreakAlone))) {
    LvcEntry copy = entry;
    copy.Set(LvcEntry::kListStart, false);
    copy.Set(LvcEntry::kSectionBreakAlone, false);
    result = SetRangeByIndex(paragraph + 1, nullptr, nullptr, &copy);
    if (result == NO_ERROR) result = AddDataChange(paragraph + 1, &entry, &copy, true);
  }
  if (result == NO_ERROR && entry.Has(LvcEntry::kCellEnd)) {
    LvcEntry first = Entry(paragraph);
    const LvcEntry before = first;
    first.Set(LvcEntry::kCellEnd, false);
    result = SetRangeByIndex(paragraph, nullptr, nullptr, &first);
    if (result == NO_ERROR) result = AddDataChange(paragraph, &before, &first, true);
  }
  return result;
}

BrmResult DLvc::RemovePendingInsertChange(uint32_t cp, bool* pending) {
  if (pending == nullptr) return generalErrNULLPointer;
  *pending = false;
  DChangeFile& changes = Changes();
  VFile* file = changes.File();
  if (changes.EntryCount() == 0 || !changes.IsOpen()) return NO_ERROR;
  // The reads below move the file position back, so the exits that find no matching insert return
  // to this end.
  unsigned end = 0;
  BrmResult result = file->Tell(&end);
  if (result != NO_ERROR) return result;
  ChangeEntry last;
  result = ReadChangeBackward(&last);
  uint32_t removed = 1;
  // A data entry made after the shift may follow the insert. It is stepped over, and on a match
  // both entries go; if it is the only entry, there is no insert to find.
  if (result == NO_ERROR && last.type == kDataAfterShift) {
    if (changes.EntryCount() == 1) return file->Seek(end);
    removed = 2;
    result = ReadChangeBackward(&last);
  }
  if (result != NO_ERROR) return result;
  if (last.type != kInserted || last.cp != cp) return file->Seek(end);
  *pending = true;
  // Here the position stays where the last read put it, in front of the entries to drop, and
  // Truncate follows.
  result = changes.ForgetEntries(removed);
  return result == NO_ERROR ? changes.Truncate() : result;
}

BrmResult DLvc::DeleteEntries(uint32_t first, uint32_t last) {
  if (first > last || last >= GetCount()) return wdmErrEntryIndexOutOfRange;
  if (first < last) ShiftOffsets();
  // Each step drops a position and the entry before it. For first 2 and last 4 these are entries 3
  // and 2, so the old entry 4 ends at index 2. Going downwards keeps the remaining indexes valid.
  for (uint32_t boundary = last; boundary > first; --boundary) EraseRaw(boundary, boundary - 1);
  return NO_ERROR;
}

// With paragraphs 0-10, 10-20 and 20-30, removing 5 to 20 gives a = 0 and b = 2: boundaries 2 and
// 1 go, the third paragraph's entry survives, and a shift of -15 is stored. An end that lies in no
// paragraph counts as the last one.
BrmResult DLvc::RemoveText(uint32_t start, uint32_t end) {
  if (GetCount() == 0 || end <= start) return NO_ERROR;
  uint32_t a = 0;
  uint32_t b = 0;
  if (GetRangeIndex(start, &a) != NO_ERROR) return NO_ERROR;
  if (GetRangeIndex(end, &b) != NO_ERROR) b = GetCount() - 1;
  // Text removed inside one paragraph only moves the positions after it: the pending shift stays.
  if (b > a) ShiftOffsets();
  BrmResult result = NO_ERROR;
  for (uint32_t boundary = b; result == NO_ERROR && boundary > a; --boundary) {
    const uint32_t g = boundary - 1;
    const LvcEntry entry = Entry(g);
    // Decisions use the corrected entry, but the log gets the bytes as they are stored.
    LvcEntry stored;
    ReadEntry(g, &stored);
    const uint32_t cp = Cp(boundary);
    bool pending = false;
    result = RemovePendingInsertChange(cp, &pending);
    // The new start is sought from b on, because the paragraphs before it are going too; b -
    // boundary counts the boundaries this loop has already handled. For a boundary inserted within
    // the same change, neither the deletion nor the flag's move is logged.
    if (result == NO_ERROR && entry.Has(LvcEntry::kListStart))
      result = SetNewListStart(entry.lsid, b, b - boundary, !pending, false);
    if (result == NO_ERROR && entry.InList()) NoteListTouched();
    if (result == NO_ERROR && !pending) result = AddDeleteChange(boundary, cp, &stored);
  }
  if (result == NO_ERROR) result = DeleteEntries(a, b);
  if (result == NO_ERROR) StoreShift(a, -static_cast<int32_t>(end - start));
  return result;
}

// limitEnd is exclusive, hence the minus one below. Equal limits mean a single paragraph, and a
// limit that cannot be found widens the walk to the first or last paragraph. The last two tests
// stretch the span to include the paragraph at cp, where the callers start.
bool DLvc::WalkLimits(uint32_t cp, uint32_t limitStart, uint32_t limitEnd, uint32_t* p, uint32_t* low,
                      uint32_t* high) const {
  if (GetRangeIndex(cp, p) != NO_ERROR) return false;
  *low = 0;
  *high = GetCount() - 1;
  if (limitStart != kNotSet && GetRangeIndex(limitStart, low) != NO_ERROR) *low = 0;
  if (limitEnd != kNotSet) {
    if (limitEnd == limitStart) *high = *low;
    else if (limitEnd == 0 || GetRangeIndex(limitEnd - 1, high) != NO_ERROR) *high = GetCount() - 1;
  }
  if (*low > *p) *low = *p;
  if (*high < *p) *high = *p;
  return true;
}

// Deeper paragraphs are taken in: with depths 0, 1, 2, 1, 0 and cp in the middle one, depth 1
// gives the three in the middle. The depth of the paragraph at cp is not tested.
BrmResult DLvc::GetTableBounds(uint32_t cp, uint32_t depth, uint32_t limitStart, uint32_t limitEnd, uint32_t* start,
                               uint32_t* end) const {
  uint32_t p = 0, low = 0, high = 0;
  if (!WalkLimits(cp, limitStart, limitEnd, &p, &low, &high)) return wdmErrEntryIndexOutOfRange;
  uint32_t first = p;
  while (first > low && Entry(first - 1).depth >= depth) --first;
  uint32_t last = p;
  while (last < high && Entry(last + 1).depth >= depth) ++last;
  if (start != nullptr) *start = Cp(first);
  if (end != nullptr) *end = ReportedEnd(last);
  return NO_ERROR;
}

// Only neighbours of exactly the same depth count, so in depths 1, 2, 1 the middle paragraph
// stands alone.
BrmResult DLvc::GetTextBounds(uint32_t cp, uint32_t limitStart, uint32_t limitEnd, uint32_t* start,
                              uint32_t* end) const {
  uint32_t p = 0, low = 0, high = 0;
  if (!WalkLimits(cp, limitStart, limitEnd, &p, &low, &high)) return wdmErrEntryIndexOutOfRange;
  const uint8_t depth = Entry(p).depth;
  uint32_t first = p;
  while (first > low && Entry(first - 1).depth == depth) --first;
  uint32_t last = p;
  while (last < high && Entry(last + 1).depth == depth) ++last;
  if (start != nullptr) *start = Cp(first);
  if (end != nullptr) *end = ReportedEnd(last);
  return NO_ERROR;
}

BrmResult DLvc::GetRowBounds(uint32_t cp, uint32_t depth, uint32_t* start, uint32_t* end) const {
  uint32_t p = 0;
  BrmResult result = GetRangeIndex(cp, &p);
  if (result != NO_ERROR) return result;
  uint32_t first = p;
  while (first > 0) {
    const LvcEntry before = Entry(first - 1);
    // A row end at this depth closes the row before, and a shallower paragraph lies outside the
    // table. Row ends of nested tables are deeper and are walked over.
    if (before.depth < depth || (before.depth == depth && before.Has(LvcEntry::kRowEnd))) break;
    --first;
  }
  uint32_t last = p;
  while (last + 1 < GetCount()) {
    const LvcEntry entry = Entry(last);
    // The row-end paragraph belongs to its row, so the walk stops on it, not before it.
    if (entry.depth == depth && entry.Has(LvcEntry::kRowEnd)) break;
    ++last;
  }
  if (start != nullptr) *start = Cp(first);
  if (end != nullptr) *end = ReportedEnd(last);
  return NO_ERROR;
}

int DLvc::CompareByLfo(const unsigned short& a, const unsigned short& b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Adds to what the list already holds, which has to be in CompareByLfo order for the binary search
// to work.
BrmResult DLvc::CountUniqueLfoEntries(DList<unsigned short>* overrides) const {
  if (overrides == nullptr) return generalErrNULLPointer;
  unsigned short previous = 0;
  for (uint32_t i = 0; i < GetCount(); ++i) {
    const unsigned short lfo = Entry(i).lfo;
    // For 3, 3, 0, 3, 5 only the first 3 and the 5 are looked up, since a 0 does not reset
    // previous.
    if (lfo == 0 || lfo == previous) continue;
    previous = lfo;
    uint32_t at = 0;
    if (overrides->BinarySearch(CompareByLfo, lfo, &at)) continue;
    BrmResult result = overrides->AddItem(lfo, CompareByLfo);
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

BrmResult DLvc::AdjustDataChangeForUndo() {
  DDataChangeMessage* message = GetDataChangeMessage();
  DDomainManager* domains = GetDomainManager();
  DataChange* record = nullptr;
  if (message == nullptr || message->GetLastDataChangeForDomain(LvcStory(domains), &record) != NO_ERROR ||
      record == nullptr)
    return NO_ERROR;
  if (record->lowestDepth == kPositionNotSet && record->highestDepth == kPositionNotSet) return NO_ERROR;
  uint32_t cp = record->postEnd;
  if (cp == kPositionNotSet) return NO_ERROR;
  // Steps back to the character before the end, so that its paragraph gives the depth and not the
  // one after. The position is the story's own and is converted before the paragraph lookup.
  if (cp != 0) --cp;
  if (domains != nullptr) domains->DomainCP2DocumentCP(cp, &cp);
  uint32_t paragraph = 0;
  if (GetRangeIndex(cp, &paragraph) != NO_ERROR) return NO_ERROR;
  const uint8_t depth = Entry(paragraph).depth;
  if (record->lowestDepth != kPositionNotSet) record->lowestDepth = std::min<uint32_t>(record->lowestDepth, depth);
  if (record->highestDepth != kPositionNotSet) record->highestDepth = std::max<uint32_t>(record->highestDepth, depth);
  return NO_ERROR;
}

BrmResult DLvc::PrepareForUpgrade(const DataLoadParams* params, uint32_t kind) {
  if (params == nullptr || params->fib == nullptr || params->tableStream == nullptr) return generalErrInvalidParameter;
  const uint32_t position = params->fib->GetDataPos(kind);
  const uint32_t length = params->fib->GetDataLength(kind);
  unsigned size = 0;
  BrmResult result = params->tableStream->GetSize(&size);
  if (result != NO_ERROR) return result;
  // The 64-bit sum cannot wrap, so a huge position or length is still seen to pass the stream's
  // end.
  if (uint64_t{position} + length > size) return wdmErrUnknown;
  if (length > 0) result = params->tableStream->RemoveSpace(position, length);
  if (result == NO_ERROR) params->fib->SetDataLength(kind, 0);
  // The entries in memory go even when removing the bytes failed, while the recorded length
  // becomes 0 only on success.
  Clear();
  return result;
}

}  // namespace lettrino
