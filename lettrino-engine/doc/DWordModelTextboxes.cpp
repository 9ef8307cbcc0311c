// Floating shapes and text boxes: the kind of the shape anchored at a position, and the text box's
// range of the text-box story (or of the header text-box story), found by a position in it, by the
// shape id of its box or by the box's anchor.
#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/sections/DHdd.h"
#include "lettrino-engine/store/sections/DSed.h"
#include "lettrino-engine/store/shapes/DShapeMgr.h"

namespace lettrino {

BrmResult DWordModel::GetShapeInformation(DomainType story, unsigned cp, DShapeType* type) {
  if (type == nullptr) return generalErrInvalidParameter;
  if (shapes == nullptr) return generalErrNotInitialized;
  const BrmResult rc = SetDataDomain(story);
  return rc == NO_ERROR ? shapes->GetShapeType(story, cp, type, nullptr) : rc;
}

bool DWordModel::HasShapeAt(DomainType story, uint32_t documentCp) const {
  if (shapes == nullptr || (story != kDomainMain && story != kDomainHeader)) return false;
  const uint32_t cp = documentCp - GetDomainManager()->StoryStart(story);
  bool exists = false;
  return shapes->CheckForShape(story, cp, &exists) == NO_ERROR && exists;
}

// The text box anchored at cp of the main story lies in the text-box story; of any other story, in
// the header text-box story.
BrmResult DWordModel::GetTextboxRange(DomainType story, unsigned cp, unsigned* start, unsigned* end) {
  if (shapes == nullptr) return generalErrNotInitialized;
  const DomainType boxes = story == kDomainMain ? kDomainTextbox : kDomainHeaderTextbox;
  const DomainType anchors = story == kDomainMain ? kDomainMain : kDomainHeader;
  const BrmResult rc = SetDataDomain(boxes);
  if (rc != NO_ERROR) return rc;
  uint32_t first = 0, last = 0;
  const BrmResult found = shapes->GetTextboxRangeByMarker(anchors, cp, &first, &last);
  if (found != NO_ERROR) return found;
  if (start != nullptr) *start = first;
  if (end != nullptr) *end = last;
  return NO_ERROR;
}

BrmResult DWordModel::GetTextboxRangeByOffset(DomainType story, unsigned cp, unsigned* start, unsigned* end) {
  if (shapes == nullptr) return generalErrNotInitialized;
  const BrmResult rc = SetDataDomain(story);
  return rc == NO_ERROR ? shapes->GetTextboxRangeByOffset(story, cp, start, end) : rc;
}

BrmResult DWordModel::GetTextboxIDByOffset(DomainType story, unsigned cp, int* id) {
  if (id == nullptr) return generalErrInvalidParameter;
  if (shapes == nullptr) return generalErrNotInitialized;
  const BrmResult rc = SetDataDomain(story);
  return rc == NO_ERROR ? shapes->GetTextboxIDByOffset(story, cp, id) : rc;
}

BrmResult DWordModel::GetTextboxRangeByID(DomainType story, int id, unsigned* start, unsigned* end) {
  if (shapes == nullptr) return generalErrNotInitialized;
  const BrmResult rc = SetDataDomain(story);
  return rc == NO_ERROR ? shapes->GetTextboxRangeByID(story, id, start, end) : rc;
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
    return shapes != nullptr ? shapes->GetStoryPlex(story) : nullptr;
  return NoteTextsOf(story);
}

}  // namespace lettrino
