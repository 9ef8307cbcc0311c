// Text boxes: each box shows one range of the text-box story (or of the header text-box story),
// found by a position in it or by the shape id of the box.
#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/doc/TextboxStories.h"
#include "lettrino-engine/store/sections/DHdd.h"
#include "lettrino-engine/store/sections/DSed.h"

namespace lettrino {

BrmResult DWordModel::GetTextboxRangeByOffset(DomainType story, unsigned cp, unsigned* start, unsigned* end) {
  if (textboxes == nullptr) return generalErrNotInitialized;
  const BrmResult rc = SetDataDomain(story);
  return rc == NO_ERROR ? textboxes->RangeByOffset(story, cp, start, end) : rc;
}

BrmResult DWordModel::GetTextboxIDByOffset(DomainType story, unsigned cp, int* id) {
  if (id == nullptr) return generalErrInvalidParameter;
  if (textboxes == nullptr) return generalErrNotInitialized;
  const BrmResult rc = SetDataDomain(story);
  return rc == NO_ERROR ? textboxes->IdByOffset(story, cp, id) : rc;
}

BrmResult DWordModel::GetTextboxRangeByID(DomainType story, int id, unsigned* start, unsigned* end) {
  if (textboxes == nullptr) return generalErrNotInitialized;
  const BrmResult rc = SetDataDomain(story);
  return rc == NO_ERROR ? textboxes->RangeById(story, id, start, end) : rc;
}

// A box exists when its range holds more than its closing mark.
BrmResult DWordModel::DoesTextboxExist(DomainType story, int id, bool* exists) {
  if (exists == nullptr) return generalErrInvalidParameter;
  unsigned start = 0, end = 0;
  const BrmResult rc = GetTextboxRangeByID(story, id, &start, &end);
  if (rc == NO_ERROR) *exists = start < end;
  return rc;
}

// The entries of a story, for the checks of its edits.
const DRangePlex* DWordModel::GetEntryRanges(DomainType story) const {
  if (story == kDomainMain) return sections;
  if (story == kDomainHeader) return headerStories;
  if (story == kDomainTextbox || story == kDomainHeaderTextbox)
    return textboxes != nullptr ? textboxes->PlexOf(story) : nullptr;
  return NoteTextsOf(story);
}

}  // namespace lettrino
