// Bookmarks: their names checked and made valid, added over the selection (an existing name moves),
// renamed, deleted, read back and selected. Each command is one linked change of the format kind;
// bookmarks of headers (not shown in the document) are read but never changed.
#include <string>

#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/model/DSelectionManager.h"
#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/model/WordCharacters.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/bookmarks/DBkmkMgr.h"
#include "lettrino-engine/store/strings/StringTableText.h"

namespace lettrino {

namespace model_bookmarks {

// Counted in UTF-16 units, not visible characters: a name of 40 units passes, one of 41 is refused
// by IsValidBookmarkName and cut to 40 by MakeValidBookmarkName.
constexpr size_t kBookmarkNameLimit = 40;

bool BookmarkInHeaders(DomainType story) { return story == kDomainHeader || story == kDomainHeaderTextbox; }

// Stricter than the word test it calls: a character reported as a joiner is refused here, so
// MakeValidBookmarkName turns it into an underscore.
bool BookmarkNameCharacter(char16_t c) {
  bool joiner = false;
  return IsValidWordCharacter(c, &joiner) && !joiner;
}

// Tested on the first character only; digits further on are left to BookmarkNameCharacter.
bool BookmarkDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace model_bookmarks

using namespace model_bookmarks;

// The two answers are independent: used is looked up even for a name that is not valid. A null
// used skips the lookup, which is how MakeValidBookmarkName calls it.
BrmResult DWordModelBase::IsValidBookmarkName(const VString* name, bool* valid, bool* used) {
  if (name == nullptr || valid == nullptr) return generalErrNULLPointer;
  *valid = false;
  if (used != nullptr) *used = false;
  std::u16string units;
  BrmResult rc = StringTableUnits(*name, &units);
  if (rc != NO_ERROR) return rc;
  *valid = !units.empty() && units.size() <= kBookmarkNameLimit && !BookmarkDigit(units[0]);
  for (char16_t c : units) *valid = *valid && BookmarkNameCharacter(c);
  if (used == nullptr) return NO_ERROR;
  DBkmkMgr* manager = nullptr;
  rc = GetBookmarkManagerPointer(&manager);
  // With no bookmark manager or an empty name there is nothing to look up, and used stays false.
  if (rc != NO_ERROR || manager == nullptr || units.empty()) return rc;
  uint32_t index = 0;
  rc = manager->GetBookmarkIndexByName(*name, &index);
  *used = rc == NO_ERROR;
  // A name that is not found is an ordinary answer, so that code becomes NO_ERROR; other lookup
  // errors go back to the caller.
  return rc == wdmErrBookmarkNameNotFound ? NO_ERROR : rc;
}

// A valid name is left as it is. Otherwise the steps replace characters and never insert into a
// non-empty name, so the length limit still holds at the end: 2024, refused only for its leading
// digit, becomes a024.
BrmResult DWordModelBase::MakeValidBookmarkName(VString* name) {
  if (name == nullptr) return generalErrNULLPointer;
  bool valid = false;
  BrmResult rc = IsValidBookmarkName(name, &valid, nullptr);
  if (rc != NO_ERROR || valid) return rc;
  std::u16string units;
  rc = StringTableUnits(*name, &units);
  if (rc != NO_ERROR) return rc;
  if (units.size() > kBookmarkNameLimit) units.resize(kBookmarkNameLimit);
  // Besides giving an empty name some text, this guarantees that units[0] exists for the digit
  // test below.
  if (units.empty()) units = u"a";
  for (char16_t& c : units)
    if (!BookmarkNameCharacter(c)) c = u'_';
  if (BookmarkDigit(units[0])) units[0] = u'a';
  return StringTableSetUnits(units, name);
}

// A missing manager counts as zero bookmarks without an error, whereas the calls that take an
// index answer it with wdmErrEntryIndexOutOfRange.
BrmResult DWordModelBase::GetNumBookmarks(unsigned* count) {
  if (count == nullptr) return generalErrNULLPointer;
  *count = 0;
  DBkmkMgr* manager = nullptr;
  BrmResult rc = GetBookmarkManagerPointer(&manager);
  if (rc == NO_ERROR && manager != nullptr) *count = manager->GetCount();
  return rc;
}

// The flags are required by the other overload and dropped here. Its range lookup still runs, so
// an error from that is returned here too.
BrmResult DWordModelBase::GetBookmarkName(unsigned index, VString* name) {
  unsigned flags = 0;
  return GetBookmarkName(index, name, &flags);
}

BrmResult DWordModelBase::GetBookmarkName(unsigned index, VString* name, unsigned* flags) {
  if (name == nullptr || flags == nullptr) return generalErrNULLPointer;
  *flags = 0;
  name->Clear();
  DBkmkMgr* manager = nullptr;
  BrmResult rc = GetBookmarkManagerPointer(&manager);
  if (rc != NO_ERROR) return rc;
  if (manager == nullptr) return wdmErrEntryIndexOutOfRange;
  rc = manager->GetBookmarkName(index, name);
  std::u16string units;
  if (rc == NO_ERROR) rc = StringTableUnits(*name, &units);
  if (rc != NO_ERROR) return rc;
  // MakeValidBookmarkName can itself produce such a name, when the first character was refused and
  // replaced.
  if (!units.empty() && units[0] == u'_') *flags |= kBookmarkHidden;
  if (units.empty()) *flags |= kBookmarkEmptyName;
  DomainType story = kDomainMain;
  unsigned start = 0, end = 0;
  // Needed only for the story, but it also switches the data domain to that story. If it fails,
  // name is already filled in.
  rc = GetBookmarkRange(index, &story, &start, &end);
  if (rc == NO_ERROR && BookmarkInHeaders(story)) *flags |= kBookmarkNotShown;
  return rc;
}

// The manager's positions are document positions; the story is taken from the first one and both
// are then converted to positions in it. The data domain stays set to that story on return, so a
// caller that works in another story has to set its own again.
BrmResult DWordModelBase::GetBookmarkRange(unsigned index, DomainType* story, unsigned* start, unsigned* end) {
  if (story == nullptr || start == nullptr || end == nullptr) return generalErrNULLPointer;
  DBkmkMgr* manager = nullptr;
  BrmResult rc = GetBookmarkManagerPointer(&manager);
  if (rc != NO_ERROR) return rc;
  if (manager == nullptr || domainManager == nullptr) return wdmErrEntryIndexOutOfRange;
  uint32_t first = 0, last = 0;
  rc = manager->GetBookmarkRange(index, &first, &last);
  if (rc != NO_ERROR) return rc;
  *story = domainManager->GetDomain(first);
  // Must come before the conversions, which are given no story of their own.
  rc = SetDataDomain(*story);
  if (rc != NO_ERROR) return rc;
  domainManager->DocumentCP2DomainCP(first, start, true);
  domainManager->DocumentCP2DomainCP(last, end, true);
  // A range whose end falls before its start collapses to an insertion point: 12 to 9 becomes 12
  // to 12.
  if (*end < *start) *end = *start;
  return NO_ERROR;
}

// Bookmarks of headers are not turned away here, unlike in RenameBookmark and DeleteBookmark.
BrmResult DWordModelBase::SelectBookmark(unsigned index) {
  DomainType story = kDomainMain;
  DSelection range{};
  BrmResult rc = GetBookmarkRange(index, &story, &range.start, &range.end);
  if (rc != NO_ERROR) return rc;
  return SetSelection(story, 1, &range, static_cast<SelectionSourceType>(0), true, kFieldNotFound, kFieldNotFound);
}

BrmResult DWordModelBase::AddBookmark(const VString* name) {
  if (name == nullptr) return generalErrNULLPointer;
  if (selectionManager == nullptr || changeLog == nullptr || domainManager == nullptr)
    return generalErrNotInitialized;
  VString valid;
  // The correction works on a copy, as the caller's name is const.
  BrmResult rc = valid.Copy(*name);
  if (rc == NO_ERROR) rc = MakeValidBookmarkName(&valid);
  DSelection first{};
  // Only the first selection gets the bookmark, even when there are several.
  if (rc == NO_ERROR) rc = selectionManager->GetAt(0, &first, true);
  const auto story = static_cast<DomainType>(selectionManager->GetStory());
  if (rc == NO_ERROR) rc = SetDataDomain(story);
  if (rc != NO_ERROR) return rc;
  DSelection range = first;
  // A range that reaches the end of the story gives up its last position: in a story of size 50,
  // 10 to 50 becomes 10 to 49. An insertion point is left alone, since shortening it would put its
  // end before its start.
  if (!first.IsInsertionPoint() && first.end >= domainManager->GetDomainSize()) --range.end;
  const DSelection document = DocumentRangeOf(range);
  DBkmkMgr* manager = nullptr;
  rc = GetBookmarkManagerPointer(&manager);
  if (rc == NO_ERROR && manager == nullptr) rc = generalErrNotInitialized;
  if (rc == NO_ERROR) rc = ConditionallyEndLinkedChange();
  if (rc == NO_ERROR) rc = StartLinkedChange(kChangeFormat, true);
  uint32_t existing = 0;
  // Kept apart from rc because not finding the name is the normal case for a new bookmark. After
  // an earlier failure the manager may be null, so it is not called and lookup just takes over rc.
  const BrmResult lookup = rc == NO_ERROR ? manager->GetBookmarkIndexByName(valid, &existing) : rc;
  if (lookup != NO_ERROR && lookup != wdmErrBookmarkNameNotFound) rc = lookup;
  // Moving a bookmark is a deletion followed by an addition, with LinkChange between them to keep
  // both in one command.
  if (rc == NO_ERROR && lookup == NO_ERROR) {
    changeLog->FormatText(DGenericChange::kNoTextbox, document.start, document.end);
    rc = DeleteBookmarkInternal(existing);
    if (rc == NO_ERROR) rc = LinkChange(kChangeFormat);
  }
  if (rc == NO_ERROR) {
    changeLog->FormatText(DGenericChange::kNoTextbox, document.start, document.end);
    rc = AddBookmarkInternal(document.start, document.end, &valid);
  }
  if (rc == NO_ERROR) rc = EndLinkedChange();
  if (rc != NO_ERROR) return rc;
  // Reports the selection as it was, not the range shortened above.
  return FinishBookmarkEdit(story, first);
}

// Another bookmark that already has the corrected name is deleted, so the name passes to the one
// at index.
BrmResult DWordModelBase::RenameBookmark(unsigned index, const VString* name) {
  if (name == nullptr) return generalErrNULLPointer;
  if (changeLog == nullptr) return generalErrNotInitialized;
  DomainType story = kDomainMain;
  DSelection range{};
  BrmResult rc = GetBookmarkRange(index, &story, &range.start, &range.end);
  // A bookmark in a header ends the command with NO_ERROR and nothing changed, so success does not
  // prove that the name was set.
  if (rc != NO_ERROR || BookmarkInHeaders(story)) return rc;
  VString valid;
  rc = valid.Copy(*name);
  if (rc == NO_ERROR) rc = MakeValidBookmarkName(&valid);
  DBkmkMgr* manager = nullptr;
  if (rc == NO_ERROR) rc = GetBookmarkManagerPointer(&manager);
  if (rc == NO_ERROR && manager == nullptr) rc = generalErrNotInitialized;
  if (rc == NO_ERROR) rc = ConditionallyEndLinkedChange();
  if (rc == NO_ERROR) rc = StartLinkedChange(kChangeFormat, true);
  const DSelection document = DocumentRangeOf(range);
  uint32_t other = 0;
  const BrmResult lookup = rc == NO_ERROR ? manager->GetBookmarkIndexByName(valid, &other) : rc;
  if (lookup != NO_ERROR && lookup != wdmErrBookmarkNameNotFound) rc = lookup;
  // A bookmark may be given the name it already has; without the index comparison it would delete
  // itself here.
  if (rc == NO_ERROR && lookup == NO_ERROR && other != index) {
    changeLog->FormatText(DGenericChange::kNoTextbox, document.start, document.end);
    rc = DeleteBookmarkInternal(other);
    if (rc == NO_ERROR) rc = LinkChange(kChangeFormat);
    // Deleting a lower entry moves the later ones down by one: with index 5 and other 2, the
    // bookmark to rename is now at 4; with other 7 it stays at 5.
    if (other < index) --index;
  }
  if (rc == NO_ERROR) rc = RenameBookmarkInternal(index, &valid);
  if (rc == NO_ERROR) changeLog->FormatText(DGenericChange::kNoTextbox, document.start, document.end);
  if (rc == NO_ERROR) rc = EndLinkedChange();
  if (rc != NO_ERROR) return rc;
  return FinishBookmarkEdit(story, range);
}

BrmResult DWordModelBase::DeleteBookmark(unsigned index) {
  if (changeLog == nullptr) return generalErrNotInitialized;
  DomainType story = kDomainMain;
  DSelection range{};
  // The range is read before the deletion, because afterwards index no longer leads to this
  // bookmark and both the change log and the views still need its positions.
  BrmResult rc = GetBookmarkRange(index, &story, &range.start, &range.end);
  if (rc != NO_ERROR || BookmarkInHeaders(story)) return rc;
  const DSelection document = DocumentRangeOf(range);
  rc = ConditionallyEndLinkedChange();
  if (rc == NO_ERROR) rc = StartLinkedChange(kChangeFormat, true);
  if (rc == NO_ERROR) rc = DeleteBookmarkInternal(index);
  if (rc == NO_ERROR) changeLog->FormatText(DGenericChange::kNoTextbox, document.start, document.end);
  if (rc == NO_ERROR) rc = EndLinkedChange();
  if (rc != NO_ERROR) return rc;
  return FinishBookmarkEdit(story, range);
}

// The views hear of a bookmark command over the range it touched (story positions).
BrmResult DWordModelBase::FinishBookmarkEdit(DomainType story, const DSelection& range) {
  dataChangeMessage->SetKind(kChangeFormat);
  // AddBookmark passes the selection as it stands, whose start may lie after its end.
  const DSelection ordered = range.Ordered();
  BrmResult rc =
      dataChangeMessage->StoreInitialSelection(story, DGenericChange::kNoTextbox, ordered.start, ordered.end);
  // The callers have already ended their linked change, so an error from here means that the views
  // were not told, not that the bookmark was left unchanged.
  return rc == NO_ERROR ? BroadcastDataChange() : rc;
}

}  // namespace lettrino
