// Revisions: the tracked insertions and deletions the format model keeps in two plexes over document
// positions, found at a position, walked forwards and backwards, shown as the selection; and whether
// deleted revision text is displayed. A revision at the same position as another of the other kind
// comes first as a deletion when walking forwards and first as an insertion when walking backwards.
#include "lettrino-engine/model/DSelectionManager.h"
#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DTrackChangePlex.h"
#include "lettrino-engine/store/strings/DSttbfRMark.h"

namespace lettrino {

// Answers questions about tracked changes by looking up document positions in two plexes, one for
// insertions and one for deletions, and turns the entries found into Revision records with author
// and date. Both walks start from the selection, or from the edge of a widened current revision,
// take the best start from either plex and end in FinishRevisionWalk, which fills the record and
// widens it. They share currentRevision: GetCurrentRevision fills it when it is empty,
// ShowRevision sets it after selecting, and the walks read it so as not to find the same revision
// again. The walks do not store their result there, so stepping on needs ShowRevision between two
// walks.
DTrackChangePlex* DWordModelBase::RevisionPlex(uint32_t kind) {
  DTrackChangePlex* insertions = nullptr;
  DTrackChangePlex* deletions = nullptr;
  if (GetRevisionObjects(&insertions, &deletions, nullptr) != NO_ERROR) return nullptr;
  // Any kind but kDeletion gets the insertions, so a widened kind must not be passed: it no longer
  // tells which plex the revision came from.
  return kind == Revision::kDeletion ? deletions : insertions;
}

BrmResult DWordModelBase::FillRevision(uint32_t kind, uint32_t cp, Revision* revision) {
  DTrackChangePlex* plex = RevisionPlex(kind);
  if (plex == nullptr) return generalErrNotInitialized;
  TrackChangeRevision found{};
  BrmResult rc = plex->GetRevision(cp, &found);
  if (rc != NO_ERROR) return rc;
  revision->authorIndex = found.author;
  revision->start = found.start;
  revision->length = found.length;
  revision->kind = kind;
  revision->minute = found.when.minute;
  revision->hour = found.when.hour;
  revision->day = found.when.day;
  revision->month = found.when.month;
  revision->year = found.when.year;
  DSttbfRMark* authors = nullptr;
  rc = GetRevisionObjects(nullptr, nullptr, &authors);
  // An author index outside the table is no error: the revision is returned with its range and
  // date, and authorName stays as it was.
  if (rc != NO_ERROR || authors == nullptr || found.author < 0 ||
      static_cast<uint32_t>(found.author) >= authors->EntryCount())
    return rc;
  return authors->GetRMarkAuthor(static_cast<uint32_t>(found.author), &revision->authorName);
}

BrmResult DWordModelBase::HasTrackedChange(bool* has) {
  if (has == nullptr) return generalErrInvalidParameter;
  *has = false;
  // The insertions are asked only when there are no deletions; the first hit or error ends the
  // loop.
  for (uint32_t kind : {uint32_t{Revision::kDeletion}, uint32_t{Revision::kInsertion}}) {
    DTrackChangePlex* plex = RevisionPlex(kind);
    if (plex == nullptr) return generalErrNotInitialized;
    const BrmResult rc = plex->HasTrackedChange(has);
    if (rc != NO_ERROR || *has) return rc;
  }
  return NO_ERROR;
}

// A position without a revision is no error: the result stays cleared, with kind kNone, and
// NO_ERROR is returned, so callers must test the kind as well as the result code.
BrmResult DWordModelBase::GetRevision(DomainType story, unsigned cp, Revision* revision) {
  if (revision == nullptr) return generalErrInvalidParameter;
  ClearRevision(revision);
  unsigned documentCp = 0;
  BrmResult rc = ToDocumentPosition(story, cp, &documentCp);
  if (rc != NO_ERROR) return rc;
  // Deletions are asked first, so text that was both inserted and deleted is reported as a
  // deletion.
  for (uint32_t kind : {uint32_t{Revision::kDeletion}, uint32_t{Revision::kInsertion}}) {
    DTrackChangePlex* plex = RevisionPlex(kind);
    if (plex == nullptr) return generalErrNotInitialized;
    // A document without revisions may keep its plexes empty.
    if (plex->GetCount() == 0) continue;
    uint32_t index = 0;
    bool tracked = false;
    // The range that holds the position may be an untracked stretch between revisions, so its
    // index alone proves nothing and IsTracked decides.
    rc = plex->GetRangeIndex(documentCp, &index);
    if (rc == NO_ERROR) rc = plex->IsTracked(index, &tracked);
    if (rc != NO_ERROR) return rc;
    if (tracked) return FillRevision(kind, documentCp, revision);
  }
  return NO_ERROR;
}

BrmResult DWordModelBase::GetCurrentRevision(Revision* revision) {
  if (revision == nullptr) return generalErrInvalidParameter;
  ClearRevision(revision);
  if (selectionManager == nullptr) return generalErrNotInitialized;
  // A revision already held is returned without looking at the selection. Otherwise the lookup
  // needs exactly one selection, and its result is kept for the next call. It comes from
  // GetRevision, which does not widen, so it may be narrower than what a walk returns for the same
  // place.
  if (currentRevision.kind == Revision::kNone) {
    if (selectionManager->GetCount() != 1) return wdmErrErrNoRevision;
    const auto story = static_cast<DomainType>(selectionManager->GetStory());
    DSelection selection{};
    BrmResult rc = selectionManager->GetAt(0, &selection, true);
    if (rc != NO_ERROR) return rc;
    if (selection.IsInsertionPoint()) {
      DCharType type = kCharNothing;
      rc = GetCharType(story, selection.start, &type, nullptr);
      if (rc != NO_ERROR) return rc;
      // A caret in front of a paragraph end reports no revision, even when the paragraph mark
      // itself is tracked. A selected range that starts there is still looked up.
      if (type == kCharParagraphEnd) return wdmErrErrNoRevision;
    }
    rc = GetRevision(story, selection.Ordered().start, &currentRevision);
    if (rc != NO_ERROR) return rc;
    if (currentRevision.kind == Revision::kNone) return wdmErrErrNoRevision;
  }
  return CopyRevision(currentRevision, revision);
}

BrmResult DWordModelBase::GetDomainAndCharRangeOfRevision(const Revision& revision, DomainType* story, unsigned* start,
                                                          unsigned* end) {
  if (revision.kind == Revision::kNone) return wdmErrErrNoRevision;
  if (domainManager == nullptr) return generalErrNotInitialized;
  const DomainType holder = domainManager->GetDomain(revision.start);
  // The conversions below take no story, so the data domain is set first. It stays on the
  // revision's story afterwards, unlike in VerifyRevisionRange, which puts the former one back.
  BrmResult rc = SetDataDomain(holder);
  if (rc != NO_ERROR) return rc;
  uint32_t first = 0, last = 0;
  domainManager->DocumentCP2DomainCP(revision.start, &first, false);
  domainManager->DocumentCP2DomainCP(revision.start + revision.length, &last, false);
  if (story != nullptr) *story = holder;
  if (start != nullptr) *start = first;
  if (end != nullptr) *end = last;
  return NO_ERROR;
}

BrmResult DWordModelBase::NextTrackedStart(uint32_t kind, uint32_t from, uint32_t* start, bool* found) {
  *found = false;
  DTrackChangePlex* plex = RevisionPlex(kind);
  if (plex == nullptr) return generalErrNotInitialized;
  if (plex->GetCount() == 0) return NO_ERROR;
  const BrmResult rc = plex->GetNextTracked(from, start);
  *found = rc == NO_ERROR;
  // Finding nothing in one plex becomes success with found false, so that the walk can still take
  // a revision from the other plex.
  return rc == wdmErrErrNoRevision ? NO_ERROR : rc;
}

// A revision that starts exactly at p counts only when the current revision's kind is greater than
// the plex's; otherwise the search goes on from p - 1.
BrmResult DWordModelBase::PreviousTrackedStart(uint32_t kind, uint32_t p, uint32_t* start, bool* found) {
  *found = false;
  DTrackChangePlex* plex = RevisionPlex(kind);
  if (plex == nullptr) return generalErrNotInitialized;
  if (plex->GetCount() == 0) return NO_ERROR;
  BrmResult rc = plex->GetPreviousTracked(p, start);
  // With revisions of this kind at 12 and 20 and p at 20, the first search gives 20; when that one
  // does not count, the second search, from 19, gives 12.
  if (rc == NO_ERROR && *start == p && currentRevision.kind <= kind) {
    // Nothing lies before position 0, and p - 1 would wrap round to the largest number.
    if (p == 0) return NO_ERROR;
    rc = plex->GetPreviousTracked(p - 1, start);
  }
  *found = rc == NO_ERROR;
  return rc == wdmErrErrNoRevision ? NO_ERROR : rc;
}

// Common end of both walks. An error of the search goes through unchanged, and any failure resets
// the kind to kNone, so that a partly filled revision is not taken for a result.
BrmResult DWordModelBase::FinishRevisionWalk(BrmResult rc, bool found, uint32_t kind, uint32_t cp, Revision* revision) {
  if (rc == NO_ERROR && !found) rc = wdmErrErrNoRevision;
  if (rc == NO_ERROR) rc = FillRevision(kind, cp, revision);
  if (rc == NO_ERROR) rc = VerifyRevisionRange(revision);
  if (rc != NO_ERROR) revision->kind = Revision::kNone;
  return rc;
}

// Checks and clears the result and gives the document position to walk from. A widened current
// revision is reported apart, because its kind can no longer be compared with a plex's kind; the
// walks then step over its whole range.
BrmResult DWordModelBase::StartRevisionWalk(Revision* revision, uint32_t* selectionStart, bool* widened) {
  if (revision == nullptr) return generalErrInvalidParameter;
  ClearRevision(revision);
  if (selectionManager == nullptr || domainManager == nullptr) return generalErrNotInitialized;
  DSelection document{}, story{};
  const BrmResult rc = CombinedDocumentSelection(&document, &story);
  *selectionStart = document.start;
  *widened = currentRevision.kind == Revision::kWidened || currentRevision.kind == Revision::kWidenedField;
  return rc;
}

BrmResult DWordModelBase::GetNextRevision(Revision* revision) {
  uint32_t p = 0;
  bool widened = false;
  BrmResult rc = StartRevisionWalk(revision, &p, &widened);
  if (rc != NO_ERROR) return rc;
  // A widened revision from 40 with length 15 is left behind whole: the search goes on at 55.
  if (widened) p = currentRevision.start + currentRevision.length;
  uint32_t starts[2] = {};
  bool found[2] = {};
  const uint32_t kinds[2] = {Revision::kInsertion, Revision::kDeletion};
  for (unsigned i = 0; i < 2 && rc == NO_ERROR; ++i) {
    // This relies on kDeletion being less than kInsertion. After the deletion at 30 was shown,
    // deletions are searched from 31 but insertions still from 30, so an insertion at the same
    // place comes next.
    const bool skip = currentRevision.start == p && currentRevision.kind >= kinds[i];
    rc = NextTrackedStart(kinds[i], skip ? p + 1 : p, &starts[i], &found[i]);
  }
  // The nearer wins; at the same position the deletion.
  const unsigned winner = found[1] && (!found[0] || starts[1] <= starts[0]) ? 1 : 0;
  return FinishRevisionWalk(rc, found[0] || found[1], kinds[winner], starts[winner], revision);
}

BrmResult DWordModelBase::GetPreviousRevision(Revision* revision) {
  uint32_t p = 0;
  bool widened = false;
  BrmResult rc = StartRevisionWalk(revision, &p, &widened);
  if (rc != NO_ERROR) return rc;
  if (widened) {
    // A widened revision at the document's start has nothing before it, and the subtraction below
    // would wrap.
    if (currentRevision.start == 0) return wdmErrErrNoRevision;
    p = currentRevision.start - 1;
  }
  uint32_t starts[2] = {};
  bool found[2] = {};
  const uint32_t kinds[2] = {Revision::kDeletion, Revision::kInsertion};
  for (unsigned i = 0; i < 2 && rc == NO_ERROR; ++i) rc = PreviousTrackedStart(kinds[i], p, &starts[i], &found[i]);
  // The later wins; at the same position the insertion.
  const unsigned winner = found[1] && (!found[0] || starts[1] >= starts[0]) ? 1 : 0;
  return FinishRevisionWalk(rc, found[0] || found[1], kinds[winner], starts[winner], revision);
}

// Widens the revision to editable boundaries (a revision that starts or ends inside a field or other
// uneditable text takes it whole) and marks a revision that then covers exactly one field.
BrmResult DWordModelBase::VerifyRevisionRange(Revision* revision) {
  const DomainType before = domainManager->GetCurrentDomain();
  const DomainType story = domainManager->GetDomain(revision->start);
  BrmResult rc = SetDataDomain(story);
  if (rc != NO_ERROR) return rc;
  uint32_t s = 0;
  domainManager->DocumentCP2DomainCP(revision->start, &s, false);
  unsigned first = 0, last = 0;
  bool plain = true;
  rc = GetEditableRange(story, s, &first, &last, &plain);
  // Take uneditable text from 10 to 25 and a revision from 14 with length 4. The start moves back
  // by 4 and the length grows to 8, which keeps the end at 18. The end test then asks about
  // character 17, gets 25 and sets the length to 15.
  if (rc == NO_ERROR && !plain && first < s) {
    // The revision counts in document positions and s in story positions, so only the difference
    // is carried over.
    revision->start -= s - first;
    revision->length += s - first;
    s = first;
    revision->kind = Revision::kWidened;
  }
  // The end is exclusive, so the last character is the one asked about; an empty revision has
  // none.
  if (rc == NO_ERROR && revision->length > 0)
    rc = GetEditableRange(story, s + revision->length - 1, &first, &last, &plain);
  if (rc == NO_ERROR && !plain && last > s + revision->length) {
    revision->length = last - s;
    revision->kind = Revision::kWidened;
  }
  // Only a revision widened above can become kWidenedField; one that covered a field exactly from
  // the start keeps its own kind.
  if (rc == NO_ERROR && revision->kind == Revision::kWidened) {
    uint32_t begin = kFieldNotFound, end = kFieldNotFound;
    rc = LocateField(revision->start, nullptr, &begin, nullptr, &end, nullptr);
    // The field's end mark is the last character of the revision.
    if (rc == NO_ERROR && begin == revision->start && end != kFieldNotFound &&
        end + 1 == revision->start + revision->length)
      revision->kind = Revision::kWidenedField;
  }
  // The former domain comes back even after a failure, and the earlier error is the one returned.
  const BrmResult restored = SetDataDomain(before);
  return rc != NO_ERROR ? rc : restored;
}

// The argument must not be currentRevision itself, since selecting clears that before the copy is
// made.
BrmResult DWordModelBase::ShowRevision(const Revision& revision) {
  DomainType story = kDomainMain;
  DSelection range{};
  BrmResult rc = GetDomainAndCharRangeOfRevision(revision, &story, &range.start, &range.end);
  if (rc == NO_ERROR)
    rc = SetSelection(story, 1, &range, static_cast<SelectionSourceType>(0), true, kNoLimit, kNoLimit);
  // The new selection cleared the current revision: it is the one shown now.
  if (rc == NO_ERROR) rc = CopyRevision(revision, &currentRevision);
  // Sent last, so that anyone asking for the current revision during the broadcast gets the one
  // shown.
  if (rc == NO_ERROR) rc = BroadcastShowSelection();
  return rc;
}

// Hiding deleted text while the selection touches a revision moves the caret to the start of the main
// story first. The flag changes whatever the check found.
BrmResult DWordModelBase::SetShowTrackDeletions(bool show) {
  BrmResult rc = NO_ERROR;
  if (!show && showTrackDeletions && selectionManager != nullptr && domainManager != nullptr) {
    DSelection document{}, story{};
    rc = CombinedDocumentSelection(&document, &story);
    const auto holder = static_cast<DomainType>(selectionManager->GetStory());
    // atEnd is not filled for a caret, so the test below relies on a new Revision having kind
    // kNone.
    Revision atStart, atEnd;
    if (rc == NO_ERROR) rc = GetRevision(holder, story.start, &atStart);
    // The end is exclusive, so the last selected character is at end - 1; for a caret at 0 that
    // would wrap.
    if (rc == NO_ERROR && !story.IsInsertionPoint()) rc = GetRevision(holder, story.end - 1, &atEnd);
    if (rc == NO_ERROR && (atStart.kind != Revision::kNone || atEnd.kind != Revision::kNone)) {
      const DSelection caret{0, 0};
      rc = SetSelection(kDomainMain, 1, &caret, static_cast<SelectionSourceType>(0), true, kNoLimit, kNoLimit);
    }
  }
  if (showTrackDeletions != show) {
    showTrackDeletions = show;
    // The flag is set before the caches are cleared, so that what is worked out again uses the new
    // value. An earlier error takes precedence over one from here.
    const BrmResult cleared = ClearCachesAfterUndo();
    if (rc == NO_ERROR) rc = cleared;
  }
  return rc;
}

}  // namespace lettrino
