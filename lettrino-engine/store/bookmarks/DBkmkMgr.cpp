/*
 * Keeps a document's bookmarks in three parallel structures and changes them together. A
 * bookmark's index selects its first position and its name, while the link stored with the first
 * position leads to its last position, because last positions are sorted on their own. Each edit
 * therefore has to renumber links as well as insert or delete entries, and then log what it did in
 * each plex. Load comes first, since it also stores the domain manager and text box helper that
 * text removal consults. The data-object operations are passed to the three structures in one
 * fixed order.
 */
#include "lettrino-engine/store/bookmarks/DBkmkMgr.h"

#include <algorithm>
#include <vector>

#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/bookmarks/ITextBoxBoundsHelper.h"
#include "lettrino-engine/store/strings/StringTableText.h"

namespace lettrino {

// Runs operation on the three structures through their common base and stops at the first error,
// so a failure leaves the later ones untouched and its code is what the caller gets.
template <typename Operation>
BrmResult DBkmkMgr::ForEach(Operation operation) {
  BrmResult result = operation(static_cast<DDataObject&>(first));
  if (result == NO_ERROR) result = operation(static_cast<DDataObject&>(last));
  if (result == NO_ERROR) result = operation(static_cast<DDataObject&>(names));
  return result;
}

BrmResult DBkmkMgr::Load(const DataLoadParams* params, ITextBoxBoundsHelper* helper, const Kinds& kinds) {
  if (params == nullptr) return generalErrNULLPointer;
  domains = params->domainManager;
  textBoxes = helper;
  BrmResult result = first.Load(params, kinds.first);
  if (result == NO_ERROR) result = last.Load(params, kinds.last);
  if (result == NO_ERROR) result = names.Load(params, kinds.names);
  return result;
}

// A binary search for the first element not below value, so with duplicates the lowest index is
// given: in {2, 4, 4, 9} the value 4 gives true and 1, while 5 gives false and 3. A null pointer
// gives false and leaves index unwritten, so callers must initialise it.
bool DBkmkMgr::GetInsertionIndex(const uint32_t* sorted, uint32_t count, uint32_t value, uint32_t* index) {
  if (sorted == nullptr || index == nullptr) return false;
  const uint32_t* at = std::lower_bound(sorted, sorted + count, value);
  *index = static_cast<uint32_t>(at - sorted);
  return at != sorted + count && *at == value;
}

BrmResult DBkmkMgr::GetBookmarkRange(uint32_t i, uint32_t* firstCp, uint32_t* lastCp) const {
  if (firstCp == nullptr || lastCp == nullptr) return generalErrInvalidParameter;
  if (i >= GetCount()) return wdmErrEntryIndexOutOfRange;
  BrmResult result = first.GetPointByIndex(i, firstCp, nullptr);
  if (result != NO_ERROR) return result;
  // LinkOf gets the number of last positions so that it can tell a link outside them; a negative
  // result means there is no last position to read.
  const int32_t link = first.LinkOf(i, last.GetCount());
  if (link < 0) {
    *lastCp = *firstCp;
    return NO_ERROR;
  }
  return last.GetPointByIndex(static_cast<uint32_t>(link), lastCp, nullptr);
}

BrmResult DBkmkMgr::GetBookmarkName(uint32_t i, VString* name) const {
  if (i >= GetCount()) return wdmErrEntryIndexOutOfRange;
  return names.GetBookmarkName(i, name);
}

BrmResult DBkmkMgr::GetBookmarkIndexByName(const VString& name, uint32_t* index) const {
  return names.GetBookmarkIndexByName(name, index);
}

BrmResult DBkmkMgr::AddBookmark(uint32_t firstCp, uint32_t lastCp, const VString& name) {
  std::u16string units;
  BrmResult result = StringTableUnits(name, &units);
  if (result != NO_ERROR) return result;
  // The length is counted in UTF-16 units. All argument checks come before the first structure is
  // created, so a refused call changes nothing.
  if (firstCp > lastCp || units.size() > DSttbfBkmk::kMaxNameLength) return generalErrInvalidParameter;
  // The link is stored as int16_t in wdBKF, so the count is held below 32767 to keep the new link
  // representable.
  if (GetCount() >= INT16_MAX) return generalErrInvalidParameter;
  uint32_t i1 = 0;
  uint32_t i2 = 0;
  // Each structure a document lacks (or a damaged one lost) is created; those present stay.
  result = names.Create(true);
  if (result == NO_ERROR) result = first.Create();
  if (result == NO_ERROR) result = last.Create();
  if (result != NO_ERROR) return result;
  // Both insertion points are found before anything moves, because the link written with the first
  // position is the index the last position is about to get.
  result = first.GetInsertionIndex(firstCp, &i1);
  if (result == NO_ERROR) result = last.GetInsertionIndex(lastCp, &i2);
  // Existing links at or above i2 move up before the new entry goes in, so its own link isn't
  // raised too. With one bookmark 0-27 linked to 0, adding 0-0 gives i2 = 0: the old link becomes
  // 1 and the new one is 0.
  if (result == NO_ERROR) result = first.UpdateLimitIndices(i2, false);
  const wdBKF bkf{static_cast<int16_t>(i2), 0};
  if (result == NO_ERROR) result = first.InsertAt(i1, firstCp, &bkf);
  if (result == NO_ERROR) result = last.InsertAt(i2, lastCp, nullptr);
  if (result == NO_ERROR) result = names.InsertEntry(i1, name, true);
  // The plex records follow the edits and carry the position and link that were inserted. The name
  // table gets true in InsertEntry, where the unlogged raw append passes false.
  if (result == NO_ERROR) result = first.AddInsertChange(i1, firstCp, &bkf);
  if (result == NO_ERROR) result = last.AddInsertChange(i2, lastCp, nullptr);
  return result;
}

BrmResult DBkmkMgr::RenameBookmark(uint32_t i, const VString& name) {
  // The name table is checked separately because a damaged document can hold fewer names than
  // first positions.
  if (i >= GetCount() || i >= names.GetCount()) return wdmErrEntryIndexOutOfRange;
  std::u16string units;
  BrmResult result = StringTableUnits(name, &units);
  if (result != NO_ERROR) return result;
  if (units.size() > DSttbfBkmk::kMaxNameLength) return generalErrInvalidParameter;
  // A rename is a removal and an insertion at the same index, so positions and links stay as they
  // are. The new name was checked above, so one that is too long doesn't cost the old one.
  result = names.RemoveEntry(i, true);
  return result == NO_ERROR ? names.InsertEntry(i, name, true) : result;
}

// Takes out first position i, its name and, unless link is negative, last position link. Positions
// are read before the deletions because the log records need them afterwards. The caller must have
// adjusted the other links already.
BrmResult DBkmkMgr::DeletePair(uint32_t i, int32_t link) {
  uint32_t firstCp = 0;
  wdBKF bkf;
  BrmResult result = first.GetPointByIndex(i, &firstCp, &bkf);
  uint32_t lastCp = 0;
  if (result == NO_ERROR && link >= 0) result = last.GetPointByIndex(static_cast<uint32_t>(link), &lastCp, nullptr);
  if (result == NO_ERROR) result = first.DeleteAt(i);
  if (result == NO_ERROR && link >= 0) result = last.DeleteAt(static_cast<uint32_t>(link));
  if (result == NO_ERROR && i < names.GetCount()) result = names.RemoveEntry(i, true);
  if (result == NO_ERROR) result = first.AddDeleteChange(i, firstCp, &bkf);
  if (result == NO_ERROR && link >= 0) result = last.AddDeleteChange(static_cast<uint32_t>(link), lastCp, nullptr);
  return result;
}

// Clears each structure only when it has no entries left, so last positions or names that belong
// to no bookmark survive the removal of the final one.
BrmResult DBkmkMgr::ClearAll() {
  BrmResult result = first.GetCount() == 0 ? first.Clear() : NO_ERROR;
  if (result == NO_ERROR && last.GetCount() == 0) result = last.Clear();
  if (result == NO_ERROR && names.GetCount() == 0) result = names.Clear();
  return result;
}

BrmResult DBkmkMgr::RemoveBookmark(uint32_t i) {
  if (i >= GetCount()) return wdmErrEntryIndexOutOfRange;
  // The link is read first, since UpdateLimitIndices rewrites the links and DeletePair still needs
  // the index of the last position.
  const int32_t link = first.LinkOf(i, last.GetCount());
  BrmResult result = link >= 0 ? first.UpdateLimitIndices(static_cast<uint32_t>(link), true) : NO_ERROR;
  if (result == NO_ERROR) result = DeletePair(i, link);
  return result == NO_ERROR ? ClearAll() : result;
}

BrmResult DBkmkMgr::AddText(uint32_t cp, int32_t count) {
  BrmResult result = first.AddText(cp, count);
  return result == NO_ERROR ? last.AddText(cp, count) : result;
}

// Tells whether cp is the first CP of its story or, in a text box story, of its text box. If a box
// covers story CPs 40 to 55, only 40 counts. Without a domain manager only CP 0 does, and without
// a helper the boxes aren't looked at.
bool DBkmkMgr::AtStoryStart(uint32_t cp) const {
  if (domains == nullptr) return cp == 0;
  const DomainType story = domains->GetDomain(cp);
  const DomainType current = domains->GetCurrentDomain();
  // The conversion to a story CP works on the domain manager's current domain, which other code
  // shares, so it is switched for the call and then put back.
  domains->SetCurrentDomain(story, nullptr);
  uint32_t storyCp = 0;
  domains->DocumentCP2DomainCP(cp, &storyCp, false);
  domains->SetCurrentDomain(current, nullptr);
  if (storyCp == 0) return true;
  if ((story != kDomainTextbox && story != kDomainHeaderTextbox) || textBoxes == nullptr) return false;
  uint32_t boxFirst = 0;
  uint32_t boxLast = 0;
  return textBoxes->GetTextboxRangeByOffset(story, storyCp, &boxFirst, &boxLast) == NO_ERROR && boxFirst == storyCp;
}

BrmResult DBkmkMgr::RemoveText(uint32_t a, uint32_t b) {
  if (GetCount() == 0 || b <= a) return NO_ERROR;
  const bool storyStart = AtStoryStart(a);
  std::vector<uint32_t> gone;
  std::vector<uint32_t> goneLinks;
  uint32_t from = 0;
  bool found = false;
  BrmResult result = first.FindNextPointForward(a, &found, &from);
  // A failed search isn't reported: the loop finds no candidates, nothing is deleted and the
  // positions are still shifted below.
  if (result != NO_ERROR) from = GetCount();
  for (uint32_t i = from; i < GetCount(); ++i) {
    uint32_t g = 0;
    uint32_t h = 0;
    result = GetBookmarkRange(i, &g, &h);
    if (result != NO_ERROR) return result;
    // First positions are in ascending order, so no later bookmark can start inside the range
    // either.
    if (g > b) break;
    const bool empty = g == h;
    // With a = 10 and b = 20, bookmark 10-20 goes, as does the empty 15-15. The empty 20-20 stays,
    // and the empty 10-10 goes only if 10 starts a story or text box.
    if (g >= a && ((h <= b && !empty) || (empty && a < g && h < b) || (empty && g == a && storyStart))) {
      gone.push_back(i);
      const int32_t link = first.LinkOf(i, last.GetCount());
      if (link >= 0) goneLinks.push_back(static_cast<uint32_t>(link));
    }
  }
  if (!gone.empty()) {
    // The links were collected in first-position order. Both the search below and the deletion
    // from the back need them ascending.
    std::sort(goneLinks.begin(), goneLinks.end());
    for (uint32_t i = 0; i < GetCount(); ++i) {
      wdBKF old;
      result = first.GetPointByIndex(i, nullptr, &old);
      if (result != NO_ERROR) return result;
      if (old.ibkl < 0) continue;
      // Stays 0 when goneLinks is empty, since data() may then be null and the search writes
      // nothing.
      uint32_t below = 0;
      if (GetInsertionIndex(goneLinks.data(), static_cast<uint32_t>(goneLinks.size()), static_cast<uint32_t>(old.ibkl),
                            &below) || below == 0)
        continue;
      // A surviving link drops by the number of deleted last positions below it: with links 1 and
      // 3 deleted, link 4 becomes 2. The old and new records are both logged so that undo can
      // restore the link.
      wdBKF lowered = old;
      lowered.ibkl = static_cast<int16_t>(old.ibkl - static_cast<int32_t>(below));
      result = first.SetPointByIndex(i, nullptr, &lowered);
      if (result == NO_ERROR) result = first.AddDataChange(i, &old, &lowered, false);
      if (result != NO_ERROR) return result;
    }
    // The first entries (with their names) from the last, then the last entries from the last.
    for (size_t k = gone.size(); k-- > 0;) {
      // Going from the highest index down keeps the remaining indices in gone valid.
      uint32_t cp = 0;
      wdBKF bkf;
      result = first.GetPointByIndex(gone[k], &cp, &bkf);
      if (result == NO_ERROR) result = first.DeleteAt(gone[k]);
      if (result == NO_ERROR && gone[k] < names.GetCount()) result = names.RemoveEntry(gone[k], true);
      if (result == NO_ERROR) result = first.AddDeleteChange(gone[k], cp, &bkf);
      if (result != NO_ERROR) return result;
    }
    for (size_t k = goneLinks.size(); k-- > 0;) {
      uint32_t cp = 0;
      result = last.GetPointByIndex(goneLinks[k], &cp, nullptr);
      if (result == NO_ERROR) result = last.DeleteAt(goneLinks[k]);
      if (result == NO_ERROR) result = last.AddDeleteChange(goneLinks[k], cp, nullptr);
      if (result != NO_ERROR) return result;
    }
  }
  if (GetCount() == 0) return ClearAll();
  // Survivors are only moved now, because the tests above compare against positions from before
  // the removal.
  result = first.RemoveSurroundingText(a, b);
  return result == NO_ERROR ? last.RemoveSurroundingText(a, b) : result;
}

BrmResult DBkmkMgr::AppendRawBookmarkStart(uint32_t cp, const VString& name) {
  // A link of -1 marks a start whose end hasn't been read. The name is added at the end, as the
  // start is, so that the two indices agree.
  const wdBKF open{-1, 0};
  BrmResult result = names.GetCount() == 0 ? names.Create(true) : NO_ERROR;
  if (result == NO_ERROR) result = names.InsertEntry(names.GetCount(), name, false);
  return result == NO_ERROR ? first.AppendPoint(cp, &open) : result;
}

BrmResult DBkmkMgr::AppendRawBookmarkEnd(uint32_t cp, uint32_t id) { return first.AppendEnd(&last, cp, id); }

// Both plexes take the final CP before the open starts are dropped; the name table is handed over
// so that their names go with them.
BrmResult DBkmkMgr::SetLastOffset(uint32_t cp) {
  first.SetLastOffset(cp);
  last.SetLastOffset(cp);
  return first.DropOpenStarts(&names);
}

BrmResult DBkmkMgr::UnLoad(bool remove) {
  return ForEach([remove](DDataObject& object) { return object.UnLoad(remove); });
}
BrmResult DBkmkMgr::Flush() {
  return ForEach([](DDataObject& object) { return object.Flush(); });
}
BrmResult DBkmkMgr::CheckData() {
  return ForEach([](DDataObject& object) { return object.CheckData(); });
}
// Each structure logs its own changes, so a change has to be opened and closed on all three for
// undo and redo to move them together.
BrmResult DBkmkMgr::StartChange() {
  return ForEach([](DDataObject& object) { return object.StartChange(); });
}
BrmResult DBkmkMgr::EndChange() {
  return ForEach([](DDataObject& object) { return object.EndChange(); });
}
BrmResult DBkmkMgr::Undo() {
  return ForEach([](DDataObject& object) { return object.Undo(); });
}
BrmResult DBkmkMgr::Redo() {
  return ForEach([](DDataObject& object) { return object.Redo(); });
}
BrmResult DBkmkMgr::FlushChangeFile() {
  return ForEach([](DDataObject& object) { return object.FlushChangeFile(); });
}
BrmResult DBkmkMgr::ResetChangeFile() {
  return ForEach([](DDataObject& object) { return object.ResetChangeFile(); });
}
BrmResult DBkmkMgr::TruncateChangeFile() {
  return ForEach([](DDataObject& object) { return object.TruncateChangeFile(); });
}
BrmResult DBkmkMgr::ShiftDataPosition(unsigned position, int delta, const IBrmShiftStream* stream) {
  return ForEach([=](DDataObject& object) { return object.ShiftDataPosition(position, delta, stream); });
}

}  // namespace lettrino
