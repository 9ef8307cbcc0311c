/*
 * Adapts a point plex to bookmark positions and comment-range positions. The data kind decides
 * whether points at the edit position move, which text count gives the final CP and whether the
 * views are told of a change. First and last positions are separate objects of this class, joined
 * only by the link in each first entry, so whoever removes a last position must also call
 * UpdateLimitIndices on the first plex. While a story is read, AppendPoint and AppendEnd build the
 * ranges and DropOpenStarts then removes those never closed.
 */
#include "lettrino-engine/store/bookmarks/DBkmk.h"

#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/store/IFib.h"

namespace lettrino {

DBkmk::DBkmk() { indexLogged = true; }

BrmResult DBkmk::Load(const DataLoadParams* params, uint32_t kind) {
  BrmResult result = DPointPlex::Load(params, kind);
  const uint32_t n = GetCount();
  // Cp(n) is the final CP after n points; the repair runs only when it lies before the last point.
  if (result != NO_ERROR || n == 0 || Cp(n) >= Cp(n - 1) || GetFib() == nullptr) return result;
  const int32_t story = IsBookmarkKind() ? GetFib()->GetTotalTextCount() : GetFib()->GetMainTextCount();
  const uint32_t final = static_cast<uint32_t>(story) + 2;
  // The larger value wins. With the last point at 500, a text count of 600 gives 602, while a
  // count of 400 would give 402 and so 500 is used.
  SetLastOffset(final > Cp(n - 1) ? final : Cp(n - 1));
  return NO_ERROR;
}

bool DBkmk::IsBookmarkKind() const {
  const uint32_t kind = GetDataKind();
  return kind == 22 || kind == 23 || kind == 110 || kind == 111;
}

void DBkmk::MarkBookmarksChanged() {
  if (IsBookmarkKind() && GetDataChangeMessage() != nullptr)
    GetDataChangeMessage()->AddFlags(DDataChangeMessage::kBookmarksChanged);
}

BrmResult DBkmk::AddText(uint32_t cp, int32_t count) {
  if (!IsBookmarkKind()) return DPointPlex::AddText(cp, count);
  // Starting one position later leaves points at cp in place: with points at 5 and 8, typing three
  // characters at 5 gives 5 and 11, where comment ranges get 8 and 11. For the largest CP the
  // addition would wrap to 0 and shift every point, so it is left out.
  return cp == UINT32_MAX ? NO_ERROR : DPointPlex::AddText(cp + 1, count);
}

BrmResult DBkmk::UndoShift(uint32_t cp, int32_t amount) {
  // Bookmark points at cp are the ones typing there left in place or a removal gathered there (the
  // record's offset changes put those back): they never move with the change's shift.
  if (!IsBookmarkKind()) return DPointPlex::UndoShift(cp, amount);
  return cp == UINT32_MAX ? NO_ERROR : DPointPlex::UndoShift(cp + 1, amount);
}

BrmResult DBkmk::InsertAt(uint32_t index, uint32_t cp, const void* entry) {
  BrmResult result = DPointPlex::InsertAt(index, cp, entry);
  if (result == NO_ERROR) MarkBookmarksChanged();
  return result;
}

BrmResult DBkmk::DeleteAt(uint32_t index) {
  BrmResult result = DPointPlex::DeleteAt(index);
  if (result == NO_ERROR) MarkBookmarksChanged();
  return result;
}

BrmResult DBkmk::CheckData() {
  IFib* fib = GetFib();
  if (fib != nullptr && GetCount() > 0) {
    const int32_t story = IsBookmarkKind() ? fib->GetTotalTextCount() : fib->GetMainTextCount();
    SetLastOffset(static_cast<uint32_t>(story) + 2);
  }
  return DPointPlex::CheckData();
}

BrmResult DBkmk::AppendPoint(uint32_t cp, const void* entry) {
  uint32_t final = cp;
  // The index one past the last point reads the final CP. With a final CP of 100, a point at 40
  // appends {40, 100} and one at 120 appends {120, 120}, so the final CP never falls below the new
  // point.
  if (HasPositions()) GetPointByIndex(GetCount(), &final, nullptr);
  const uint32_t cps[2] = {cp, final > cp ? final : cp};
  return AppendRawData(1, cps, entry);
}

BrmResult DBkmk::AppendEnd(DBkmk* lastPlex, uint32_t cp, uint32_t id) {
  if (lastPlex == nullptr) return generalErrNULLPointer;
  // Links are signed 16-bit numbers, so the last plex stops at 32767 points, whose highest index
  // is 32766.
  if (id >= GetCount() || lastPlex->GetCount() >= static_cast<uint32_t>(INT16_MAX)) return wdmErrEntryIndexOutOfRange;
  BrmResult result = lastPlex->AppendPoint(cp, nullptr);
  const wdBKF closed{static_cast<int16_t>(lastPlex->GetCount() - 1), 0};
  return result == NO_ERROR ? SetPointByIndex(id, nullptr, &closed) : result;
}

BrmResult DBkmk::DropOpenStarts(DSttbf* table) {
  // Goes from the end so that a removal does not shift the entries still to be visited.
  for (uint32_t i = GetCount(); i-- > 0;) {
    wdBKF bkf;
    BrmResult result = GetPointByIndex(i, nullptr, &bkf);
    if (result != NO_ERROR) return result;
    if (bkf.ibkl != -1) continue;
    result = DeleteAt(i);
    if (result == NO_ERROR && table != nullptr && i < table->GetCount()) result = table->RemoveEntry(i, false);
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

int32_t DBkmk::LinkOf(uint32_t i, uint32_t lastCount) const {
  wdBKF bkf;
  if (GetPointByIndex(i, nullptr, &bkf) != NO_ERROR) return -1;
  return bkf.ibkl >= 0 && static_cast<uint32_t>(bkf.ibkl) < lastCount ? bkf.ibkl : -1;
}

BrmResult DBkmk::UpdateLimitIndices(uint32_t index, bool removing) {
  for (uint32_t i = 0; i < GetCount(); ++i) {
    wdBKF old;
    BrmResult result = GetPointByIndex(i, nullptr, &old);
    if (result != NO_ERROR) return result;
    // Open starts (-1) and links below index keep their value. Removing last position 2 turns
    // links 0, 2, 3 into 0, 1, 2; the link equal to index belongs to the range being removed, and
    // its first position must be deleted by the caller.
    if (old.ibkl < 0 || static_cast<uint32_t>(old.ibkl) < index) continue;
    wdBKF moved = old;
    moved.ibkl = static_cast<int16_t>(removing ? old.ibkl - 1 : old.ibkl + 1);
    result = SetPointByIndex(i, nullptr, &moved);
    if (result == NO_ERROR) result = AddDataChange(i, &old, &moved, false);
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

BrmResult DBkmk::RemoveSurroundingText(uint32_t a, uint32_t b) {
  if (GetCount() == 0 || b < a) return NO_ERROR;
  uint32_t index = 0;
  bool found = false;
  BrmResult result = FindNextPointForward(a, &found, &index);
  // No point lies at or after a, so there is nothing to move and this is not an error.
  if (result != NO_ERROR) return NO_ERROR;
  uint32_t after = index;
  // With [10, 20] and points at 10, 15, 20, 25, the loop sets the second and third to 10 and stops
  // at 25, which the shift below takes to 15. A bookmark point already at 10 is skipped without a
  // record, while a comment-range point there is logged too.
  for (; after < GetCount(); ++after) {
    uint32_t cp = 0;
    result = GetPointByIndex(after, &cp, nullptr);
    if (result != NO_ERROR) return result;
    if (cp > b) break;
    if (cp == a && IsBookmarkKind()) continue;
    // Redo sets the logged CP before the change's shift of a - b, which moves the comment-range
    // points from the removal's end on: b ends at a.
    const uint32_t logged = IsBookmarkKind() ? a : b;
    result = SetPointByIndex(after, &a, nullptr);
    if (result == NO_ERROR) result = AddOffsetChange(kOffsetChanged, after, cp, logged);
    if (result != NO_ERROR) return result;
  }
  // after is now the first point beyond b, so the points just gathered at a are not shifted a
  // second time.
  if (b > a) StoreShift(after, -static_cast<int32_t>(b - a));
  return NO_ERROR;
}

}  // namespace lettrino
