/*
 * Keeps the comment references in step with three companions: the first positions, the last
 * positions and the table, where first position i and table entry i belong together. Lifecycle and
 * change-file calls go to the references first and then to the companions in a fixed order,
 * stopping at the first failure. Text edits reach the range positions only while UpdateBookmarks
 * allows it. Removing text deletes the references inside it one by one, each with its comment text
 * and range, before the remaining positions shift. Load must come first, and SetTextPlex before
 * any reference is deleted.
 */
#include "lettrino-engine/store/bookmarks/DAndRef.h"

#include <new>

#include "lettrino-engine/model/DeleteMessages.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DRangePlex.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "package/messages/DListenerManager.h"
#include "package/messages/MessageTypes.h"

namespace lettrino {

DAndRef::DAndRef() { indexLogged = true; }

// The caller's own operation has already run when this is entered, as its result is the argument.
// The casts to the common base let one lambda serve both the plexes and the table.
template <typename Operation>
BrmResult DAndRef::WithRanges(BrmResult own, Operation operation) {
  BrmResult result = own;
  if (result == NO_ERROR) result = operation(static_cast<DDataObject&>(rangeFirst));
  if (result == NO_ERROR) result = operation(static_cast<DDataObject&>(rangeLast));
  if (result == NO_ERROR) result = operation(static_cast<DDataObject&>(table));
  return result;
}

BrmResult DAndRef::Load(const DataLoadParams* params, uint32_t kind, const RangeKinds& kinds) {
  BrmResult result = DPointPlex::Load(params, kind);
  if (result != NO_ERROR) return result;
  listeners = params->listenerManager;
  result = rangeFirst.Load(params, kinds.first);
  if (result == NO_ERROR) result = rangeLast.Load(params, kinds.last);
  if (result == NO_ERROR) result = table.Load(params, kinds.table);
  // Set only when all three companions loaded; otherwise UpdateBookmarks answers false and edits
  // leave the ranges alone.
  rangesLoaded = result == NO_ERROR;
  return result;
}

bool DAndRef::UpdateBookmarks(bool relaxed) const {
  if (!rangesLoaded) return false;
  // Undo and Redo ask relaxed, because they may have to put ranges back into a plex that is empty
  // now.
  if (!relaxed && rangeFirst.GetCount() == 0) return false;
  const DDomainManager* domains = GetDomainManager();
  return domains == nullptr || domains->GetCurrentDomain() == kDomainMain;
}

BrmResult DAndRef::FindBookmark(uint32_t tag, uint32_t* index) const { return table.FindTag(tag, index); }

// Does nothing while a first position remains. The last positions and the table are cleared only
// if they are empty as well.
BrmResult DAndRef::ClearRangesWhenEmpty() {
  if (rangeFirst.GetCount() > 0) return NO_ERROR;
  BrmResult result = rangeFirst.Clear();
  if (result == NO_ERROR && rangeLast.GetCount() == 0) result = rangeLast.Clear();
  if (result == NO_ERROR && table.GetCount() == 0) result = table.Clear();
  return result;
}

BrmResult DAndRef::RemoveAssociatedBookmark(const wdATRD& reference) {
  if (reference.lTagBkmk == -1) return NO_ERROR;
  uint32_t i = kNotSet;
  BrmResult result = FindBookmark(static_cast<uint32_t>(reference.lTagBkmk), &i);
  // A tag that is not found returns the search's own result. An index beyond the first positions
  // is treated the same way, since the table may be longer than the plex.
  if (result != NO_ERROR || i == kNotSet || i >= rangeFirst.GetCount()) return result;
  uint32_t firstCp = 0;
  wdBKF bkf;
  // The position and entry are read before anything changes, because the delete record below needs
  // the original values, including the link.
  result = rangeFirst.GetPointByIndex(i, &firstCp, &bkf);
  // A link that leads outside the last positions comes back as -1; then the steps on the last plex
  // are skipped and only the first position and its table entry go.
  const int32_t link = rangeFirst.LinkOf(i, rangeLast.GetCount());
  uint32_t lastCp = 0;
  if (result == NO_ERROR && link >= 0) result = rangeLast.GetPointByIndex(static_cast<uint32_t>(link), &lastCp, nullptr);
  // Links at or above the removed last position move down by one. With links 0, 1, 2 and range 1
  // removed they become 0, 0, 1, and deleting first position 1 leaves 0, 1, which matches the
  // shortened last plex.
  if (result == NO_ERROR && link >= 0) result = rangeFirst.UpdateLimitIndices(static_cast<uint32_t>(link), true);
  if (result == NO_ERROR) result = rangeFirst.DeleteAt(i);
  if (result == NO_ERROR) result = rangeFirst.AddDeleteChange(i, firstCp, &bkf);
  if (result == NO_ERROR && link >= 0) result = rangeLast.DeleteAt(static_cast<uint32_t>(link));
  if (result == NO_ERROR && link >= 0) result = rangeLast.AddDeleteChange(static_cast<uint32_t>(link), lastCp, nullptr);
  if (result == NO_ERROR && i < table.GetCount()) result = table.RemoveEntry(i, true);
  return result == NO_ERROR ? ClearRangesWhenEmpty() : result;
}

BrmResult DAndRef::AppendRawCommentStart(uint32_t cp) {
  // The link -1 marks a range without an end until AppendRawCommentEnd sets it.
  const wdBKF open{-1, 0};
  BrmResult result = table.GetCount() == 0 ? table.Create(true) : NO_ERROR;
  const uint32_t index = table.GetCount();
  // The tag equals the entry's index, which is the id that the matching end passes later; this
  // holds as long as nothing is dropped between start and end.
  if (result == NO_ERROR) result = table.InsertAtnbkmk(index, wdATNBKMK{1, index, 255}, false);
  return result == NO_ERROR ? rangeFirst.AppendPoint(cp, &open) : result;
}

BrmResult DAndRef::AppendRawCommentEnd(uint32_t cp, uint32_t id) { return rangeFirst.AppendEnd(&rangeLast, cp, id); }

BrmResult DAndRef::SetLastOffset(uint32_t cp) {
  DPointPlex::SetLastOffset(cp);
  rangeFirst.SetLastOffset(cp);
  rangeLast.SetLastOffset(cp);
  // Dropping starts makes indexes and tags differ: if start 1 of 0, 1, 2 has no end, tags 0 and 2
  // remain at indexes 0 and 1. Ranges must therefore be looked up by tag from here on.
  return rangeFirst.DropOpenStarts(&table);
}

BrmResult DAndRef::DeleteAt(uint32_t index) {
  if (index >= GetCount()) return wdmErrEntryIndexOutOfRange;
  if (textPlex == nullptr) return generalErrNotInitialized;
  uint32_t first = 0;
  uint32_t end = 0;
  // Reference i owns text range i of the comment story, so the range has to be read while the
  // indexes still agree.
  BrmResult result = textPlex->GetRangeByIndex(index, &first, &end, nullptr);
  if (result != NO_ERROR) return result;
  auto* message = new (std::nothrow) DDeleteMessage(kDomainComment, first, end);
  if (message == nullptr) return wdmErrMemoryError;
  // Announced before the reference is deleted: if a listener fails, the reference stays. The
  // deletion itself is not logged here; RemoveText adds that record.
  result = listeners != nullptr ? listeners->BroadcastMessage(kChannelDeletion, message) : NO_ERROR;
  message->Release();
  return result == NO_ERROR ? DPointPlex::DeleteAt(index) : result;
}

BrmResult DAndRef::AddText(uint32_t cp, int32_t count) {
  BrmResult result = DPointPlex::AddText(cp, count);
  if (result != NO_ERROR || !UpdateBookmarks(false)) return result;
  result = rangeFirst.AddText(cp, count);
  return result == NO_ERROR ? rangeLast.AddText(cp, count) : result;
}

BrmResult DAndRef::RemoveText(uint32_t a, uint32_t b) {
  if (b <= a) return NO_ERROR;
  // Taken once before the loop, so every deleted reference is handled alike even when the ranges
  // run out on the way.
  const bool ranges = UpdateBookmarks(false);
  BrmResult result = NO_ERROR;
  if (GetCount() > 0) {
    uint32_t at = 0;
    bool found = false;
    result = FindNextPointForward(b, &found, &at);
    // A failed search is taken to mean that no reference lies at or after b, so the loop starts
    // from the end.
    if (result != NO_ERROR) at = GetCount();
    result = NO_ERROR;
    // Walks backwards so that the lower indexes stay valid. With references at 5, 12, 15, 30 and
    // [10, 20) removed, it starts at index 3, deletes 15 and 12 and stops at 5; index 1 is then
    // the reference at 30, which shifts to 20.
    while (result == NO_ERROR && at > 0) {
      uint32_t cp = 0;
      wdATRD reference;
      result = GetPointByIndex(at - 1, &cp, &reference);
      if (result != NO_ERROR || cp < a) break;
      --at;
      result = DeleteAt(at);
      if (result == NO_ERROR) result = AddDeleteChange(at, cp, &reference);
      if (result == NO_ERROR && ranges) result = RemoveAssociatedBookmark(reference);
    }
    if (result != NO_ERROR) return result;
    if (GetCount() == 0) result = Clear();
    else StoreShift(at, -static_cast<int32_t>(b - a));
  }
  // Asked again because the loop may have removed the last range, which leaves nothing to move.
  if (result != NO_ERROR || !UpdateBookmarks(false)) return result;
  // Last positions inside the removed text are gathered at a too, so that none points past it.
  result = rangeFirst.RemoveSurroundingText(a, b);
  return result == NO_ERROR ? rangeLast.RemoveSurroundingText(a, b) : result;
}

BrmResult DAndRef::UnLoad(bool remove) {
  return WithRanges(DPointPlex::UnLoad(remove), [remove](DDataObject& object) { return object.UnLoad(remove); });
}
BrmResult DAndRef::Flush() {
  return WithRanges(DPointPlex::Flush(), [](DDataObject& object) { return object.Flush(); });
}
BrmResult DAndRef::CheckData() {
  return WithRanges(DPointPlex::CheckData(), [](DDataObject& object) { return object.CheckData(); });
}
BrmResult DAndRef::StartChange() {
  return WithRanges(DPointPlex::StartChange(), [](DDataObject& object) { return object.StartChange(); });
}
BrmResult DAndRef::EndChange() {
  return WithRanges(DPointPlex::EndChange(), [](DDataObject& object) { return object.EndChange(); });
}
BrmResult DAndRef::Undo() {
  // Decided before the references are undone, so the answer reflects the state that the change was
  // left in.
  const bool ranges = UpdateBookmarks(true);
  BrmResult result = DPointPlex::Undo();
  return ranges ? WithRanges(result, [](DDataObject& object) { return object.Undo(); }) : result;
}
BrmResult DAndRef::Redo() {
  const bool ranges = UpdateBookmarks(true);
  BrmResult result = DPointPlex::Redo();
  return ranges ? WithRanges(result, [](DDataObject& object) { return object.Redo(); }) : result;
}
BrmResult DAndRef::FlushChangeFile() {
  return WithRanges(DPointPlex::FlushChangeFile(), [](DDataObject& object) { return object.FlushChangeFile(); });
}
BrmResult DAndRef::ResetChangeFile() {
  return WithRanges(DPointPlex::ResetChangeFile(), [](DDataObject& object) { return object.ResetChangeFile(); });
}
BrmResult DAndRef::TruncateChangeFile() {
  return WithRanges(DPointPlex::TruncateChangeFile(), [](DDataObject& object) { return object.TruncateChangeFile(); });
}
BrmResult DAndRef::ShiftDataPosition(unsigned position, int delta, const IBrmShiftStream* stream) {
  return WithRanges(DPointPlex::ShiftDataPosition(position, delta, stream),
                    [=](DDataObject& object) { return object.ShiftDataPosition(position, delta, stream); });
}

}  // namespace lettrino
