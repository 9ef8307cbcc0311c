/*
 * Keeps six position tables in step with the document's text. Loading, undo, flushing and the
 * other data-object calls run over all six in one fixed order, while text edits go only to the
 * tables of the edited story and then, in document positions, to the main anchors. Lookups by
 * position or shape id read the two range tables and leave out each box's closing mark.
 */
#include "lettrino-engine/doc/TextboxStories.h"

namespace lettrino {

// Loads in the same order as Each visits the plexes and stops at the first failure, leaving the
// later ones unloaded.
BrmResult TextboxStories::Load(const DataLoadParams* params) {
  BrmResult rc = mainAnchors.Load(params, kMainAnchorKind);
  if (rc == NO_ERROR) rc = headerAnchors.Load(params, kHeaderAnchorKind);
  if (rc == NO_ERROR) rc = main.Load(params, kMainKind);
  if (rc == NO_ERROR) rc = header.Load(params, kHeaderKind);
  if (rc == NO_ERROR) rc = mainBreaks.Load(params, kMainBreakKind);
  if (rc == NO_ERROR) rc = headerBreaks.Load(params, kHeaderBreakKind);
  return rc;
}

// Works in two position systems. For 3 characters at cp 10 of the header text-box story, with
// documentCp 510, header and headerBreaks move at 10 and mainAnchors at 510. A story with no table
// of its own here still moves the main anchors.
BrmResult TextboxStories::AddText(DomainType story, uint32_t cp, uint32_t documentCp, int32_t count) {
  BrmResult rc = NO_ERROR;
  // Returns at once, because the common last step would move the main anchors a second time for
  // the same edit.
  if (story == kDomainMain) return mainAnchors.AddText(cp, count);
  if (story == kDomainHeader) rc = headerAnchors.AddText(cp, count);
  if (story == kDomainTextbox) {
    rc = main.AddText(cp, count);
    if (rc == NO_ERROR) rc = mainBreaks.AddText(cp, count);
  }
  if (story == kDomainHeaderTextbox) {
    rc = header.AddText(cp, count);
    if (rc == NO_ERROR) rc = headerBreaks.AddText(cp, count);
  }
  return rc == NO_ERROR ? mainAnchors.AddText(documentCp, count) : rc;
}

BrmResult TextboxStories::RemoveText(DomainType story, uint32_t first, uint32_t end, uint32_t documentFirst,
                                     uint32_t documentEnd) {
  BrmResult rc = NO_ERROR;
  if (story == kDomainMain) return mainAnchors.RemoveText(first, end);
  if (story == kDomainHeader) rc = headerAnchors.RemoveText(first, end);
  if (story == kDomainTextbox) {
    rc = main.RemoveText(first, end);
    // The ranges and their break table cover the same story, so both must take the same edit or
    // their positions drift apart.
    if (rc == NO_ERROR) rc = mainBreaks.RemoveText(first, end);
  }
  if (story == kDomainHeaderTextbox) {
    rc = header.RemoveText(first, end);
    if (rc == NO_ERROR) rc = headerBreaks.RemoveText(first, end);
  }
  return rc == NO_ERROR ? mainAnchors.RemoveText(documentFirst, documentEnd) : rc;
}

const DRangePlex* TextboxStories::PlexOf(DomainType story) const {
  if (story == kDomainTextbox) return &main;
  if (story == kDomainHeaderTextbox) return &header;
  return nullptr;
}

BrmResult TextboxStories::RangeByOffset(DomainType story, uint32_t cp, uint32_t* start, uint32_t* end) const {
  const DRangePlex* plex = PlexOf(story);
  if (plex == nullptr) return wdmErrEntryIndexOutOfRange;
  uint32_t first = 0, last = 0;
  const BrmResult rc = plex->GetRangeByOffset(cp, &first, &last, nullptr);
  if (rc != NO_ERROR) return rc;
  if (start != nullptr) *start = first;
  // Drops the closing mark: a stored range of 10 to 25 is reported as 10 to 24. An empty range is
  // left alone, so end never falls below start, nor wraps below zero when both are 0.
  if (end != nullptr) *end = last > first ? last - 1 : last;
  return NO_ERROR;
}

BrmResult TextboxStories::IdByOffset(DomainType story, uint32_t cp, int32_t* id) const {
  if (id == nullptr) return generalErrInvalidParameter;
  const DRangePlex* plex = PlexOf(story);
  if (plex == nullptr) return wdmErrEntryIndexOutOfRange;
  wdFTXBXS entry;
  const BrmResult rc = plex->GetRangeByOffset(cp, nullptr, nullptr, &entry);
  if (rc == NO_ERROR) *id = entry.lid;
  return rc;
}

// A linear scan, as the plex is ordered by position and not by shape id; the first entry with the
// id wins. An unknown id is not an error: the outputs become 0 and the result is NO_ERROR, unlike
// a position lookup that finds no range.
BrmResult TextboxStories::RangeById(DomainType story, int32_t id, uint32_t* start, uint32_t* end) const {
  const DRangePlex* plex = PlexOf(story);
  if (plex == nullptr) return wdmErrEntryIndexOutOfRange;
  uint32_t first = 0, last = 0;
  for (uint32_t i = 0; i < plex->GetCount(); ++i) {
    wdFTXBXS entry;
    uint32_t from = 0, to = 0;
    const BrmResult rc = plex->GetRangeByIndex(i, &from, &to, &entry);
    if (rc != NO_ERROR) return rc;
    // Ids of zero or less match nothing, even if an entry stores that value, so they also give the
    // empty range.
    if (entry.lid != id || id <= 0) continue;
    first = from;
    last = to > from ? to - 1 : to;
    break;
  }
  if (start != nullptr) *start = first;
  if (end != nullptr) *end = last;
  return NO_ERROR;
}

// Runs the operation on each plex until one fails; the rest are then skipped and that error is
// returned. The casts give the braced list a single element type, which the loop needs to deduce
// it from two different classes.
template <typename Operation>
BrmResult TextboxStories::Each(Operation operation) {
  BrmResult rc = NO_ERROR;
  for (DPlex* plex : {static_cast<DPlex*>(&mainAnchors), static_cast<DPlex*>(&headerAnchors),
                      static_cast<DPlex*>(&main), static_cast<DPlex*>(&header), static_cast<DPlex*>(&mainBreaks),
                      static_cast<DPlex*>(&headerBreaks)}) {
    if (rc == NO_ERROR) rc = operation(*plex);
  }
  return rc;
}

// Every plex is unloaded; the first failure is the answer.
BrmResult TextboxStories::UnLoad(bool remove) {
  BrmResult first = NO_ERROR;
  // The lambda reports success whatever happened, because Each would otherwise skip the plexes
  // after a failed one and leave them loaded. The real error is kept in first.
  Each([&](DPlex& plex) {
    const BrmResult rc = plex.UnLoad(remove);
    if (first == NO_ERROR) first = rc;
    return NO_ERROR;
  });
  return first;
}
BrmResult TextboxStories::Flush() {
  return Each([](DPlex& plex) { return plex.Flush(); });
}
BrmResult TextboxStories::CheckData() {
  return Each([](DPlex& plex) { return plex.CheckData(); });
}
BrmResult TextboxStories::StartChange() {
  return Each([](DPlex& plex) { return plex.StartChange(); });
}
BrmResult TextboxStories::EndChange() {
  return Each([](DPlex& plex) { return plex.EndChange(); });
}
BrmResult TextboxStories::Undo() {
  return Each([](DPlex& plex) { return plex.Undo(); });
}
BrmResult TextboxStories::Redo() {
  return Each([](DPlex& plex) { return plex.Redo(); });
}
BrmResult TextboxStories::FlushChangeFile() {
  return Each([](DPlex& plex) { return plex.FlushChangeFile(); });
}
BrmResult TextboxStories::ResetChangeFile() {
  return Each([](DPlex& plex) { return plex.ResetChangeFile(); });
}
BrmResult TextboxStories::TruncateChangeFile() {
  return Each([](DPlex& plex) { return plex.TruncateChangeFile(); });
}
BrmResult TextboxStories::ShiftDataPosition(unsigned position, int delta, const IBrmShiftStream* stream) {
  return Each([&](DPlex& plex) { return plex.ShiftDataPosition(position, delta, stream); });
}

}  // namespace lettrino
