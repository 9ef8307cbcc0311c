#include "lettrino-engine/doc/TextboxStories.h"

namespace lettrino {

BrmResult TextboxStories::Load(const DataLoadParams* params) {
  BrmResult rc = main.Load(params, kMainKind);
  if (rc == NO_ERROR) rc = header.Load(params, kHeaderKind);
  return rc;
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

BrmResult TextboxStories::RangeById(DomainType story, int32_t id, uint32_t* start, uint32_t* end) const {
  const DRangePlex* plex = PlexOf(story);
  if (plex == nullptr) return wdmErrEntryIndexOutOfRange;
  uint32_t first = 0, last = 0;
  for (uint32_t i = 0; i < plex->GetCount(); ++i) {
    wdFTXBXS entry;
    uint32_t from = 0, to = 0;
    const BrmResult rc = plex->GetRangeByIndex(i, &from, &to, &entry);
    if (rc != NO_ERROR) return rc;
    if (entry.lid != id || id <= 0) continue;
    first = from;
    last = to > from ? to - 1 : to;
    break;
  }
  if (start != nullptr) *start = first;
  if (end != nullptr) *end = last;
  return NO_ERROR;
}

template <typename Operation>
BrmResult TextboxStories::Each(Operation operation) {
  BrmResult rc = operation(main);
  if (rc == NO_ERROR) rc = operation(header);
  return rc;
}

BrmResult TextboxStories::UnLoad(bool remove) {
  const BrmResult first = main.UnLoad(remove);
  const BrmResult second = header.UnLoad(remove);
  return first != NO_ERROR ? first : second;
}
BrmResult TextboxStories::Flush() {
  return Each([](DRangePlex& plex) { return plex.Flush(); });
}
BrmResult TextboxStories::CheckData() {
  return Each([](DRangePlex& plex) { return plex.CheckData(); });
}
BrmResult TextboxStories::StartChange() {
  return Each([](DRangePlex& plex) { return plex.StartChange(); });
}
BrmResult TextboxStories::EndChange() {
  return Each([](DRangePlex& plex) { return plex.EndChange(); });
}
BrmResult TextboxStories::Undo() {
  return Each([](DRangePlex& plex) { return plex.Undo(); });
}
BrmResult TextboxStories::Redo() {
  return Each([](DRangePlex& plex) { return plex.Redo(); });
}
BrmResult TextboxStories::FlushChangeFile() {
  return Each([](DRangePlex& plex) { return plex.FlushChangeFile(); });
}
BrmResult TextboxStories::ResetChangeFile() {
  return Each([](DRangePlex& plex) { return plex.ResetChangeFile(); });
}
BrmResult TextboxStories::TruncateChangeFile() {
  return Each([](DRangePlex& plex) { return plex.TruncateChangeFile(); });
}
BrmResult TextboxStories::ShiftDataPosition(unsigned position, int delta, const IBrmShiftStream* stream) {
  return Each([&](DRangePlex& plex) { return plex.ShiftDataPosition(position, delta, stream); });
}

}  // namespace lettrino
