// Locating the field around a position through the field marks of its story's field plex: forward
// for the separator and end at the field's own depth, backward for the begin when the position is
// not on it.
#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DPointPlex.h"

namespace lettrino {

namespace word_model_fields {

constexpr uint8_t kMarkBegin = 0x13;
constexpr uint8_t kMarkSeparator = 0x14;
constexpr uint8_t kMarkEnd = 0x15;
// Tested in the second byte of an end mark, whereas the mark's kind is the low five bits of the
// first byte.
constexpr uint8_t kNestedBit = 0x40;
// Fields inside fields deeper than this are not followed further out.
constexpr unsigned kMaxFieldNesting = 64;

}  // namespace word_model_fields

using namespace word_model_fields;

// Takes and reports document positions but searches in story positions. The result is all or
// nothing: without both a begin and an end every value is kFieldNotFound, still with NO_ERROR if
// no call failed. Any output pointer may be null.
BrmResult DWordModelBase::LocateField(uint32_t cp, uint32_t* type, uint32_t* begin, uint32_t* separator, uint32_t* end,
                                      bool* nested) {
  uint32_t found[4] = {kFieldNotFound, kFieldNotFound, kFieldNotFound, kFieldNotFound};  // type, begin, sep, end
  bool isNested = false;
  BrmResult rc = domainManager != nullptr ? NO_ERROR : generalErrNotInitialized;
  DomainType story = kDomainMain;
  uint32_t storyCp = 0;
  DPointPlex* plex = nullptr;
  if (rc == NO_ERROR) {
    story = domainManager->GetDomain(cp);
    domainManager->SetCurrentDomain(story, nullptr);
    domainManager->DocumentCP2DomainCP(cp, &storyCp, false);
    rc = GetFieldPlex(story, &plex);
  }
  const uint32_t count = plex != nullptr ? plex->GetCount() : 0;
  uint32_t first = count;
  bool at = false;
  // A failed search counts as no mark at or after the position; the forward loop is then skipped,
  // no end is found and the result is cleared.
  if (rc == NO_ERROR && count > 0 && plex->FindNextPointForward(storyCp, &at, &first) != NO_ERROR) first = count;
  uint32_t depth = 0;
  // Begins met on the way raise depth and their ends lower it, so inner marks are passed over.
  // With begins at 10 and 14 and ends at 18 and 30, position 12 skips 14 to 18 and takes 30 as its
  // end.
  for (uint32_t i = first; rc == NO_ERROR && i < count; ++i) {
    uint32_t point = 0;
    uint8_t fld[2] = {};
    rc = plex->GetPointByIndex(i, &point, fld);
    const uint8_t mark = fld[0] & 0x1F;
    if (rc != NO_ERROR) break;
    if (mark == kMarkBegin && i == first && point == storyCp) {
      found[0] = fld[1];
      found[1] = point;
    } else if (mark == kMarkBegin) {
      ++depth;
    } else if (mark == kMarkEnd && depth > 0) {
      --depth;
    } else if (mark == kMarkEnd) {
      found[3] = point;
      isNested = (fld[1] & kNestedBit) != 0;
      break;
    } else if (mark == kMarkSeparator && depth == 0) {
      found[2] = point;
    }
  }
  depth = 0;
  // Runs only if the position was not on the begin itself. Depth now counts ends, and from
  // position 12 the first mark met is the begin at 10.
  for (uint32_t i = first; rc == NO_ERROR && found[1] == kFieldNotFound && i > 0; --i) {
    uint32_t point = 0;
    uint8_t fld[2] = {};
    rc = plex->GetPointByIndex(i - 1, &point, fld);
    const uint8_t mark = fld[0] & 0x1F;
    if (rc != NO_ERROR) break;
    if (mark == kMarkSeparator && depth == 0) {
      // A separator already found ahead of the position is kept.
      if (found[2] == kFieldNotFound) found[2] = point;
    } else if (mark == kMarkEnd) {
      // An end without the nested bit closes a field that lies in no other, so nothing before it
      // can enclose the position.
      if ((fld[1] & kNestedBit) == 0) break;
      ++depth;
    } else if (mark == kMarkBegin && depth > 0) {
      --depth;
    } else if (mark == kMarkBegin) {
      found[0] = fld[1];
      found[1] = point;
    }
  }
  if (rc != NO_ERROR || found[1] == kFieldNotFound || found[3] == kFieldNotFound) {
    for (uint32_t& value : found) value = kFieldNotFound;
    isNested = false;
  } else {
    domainManager->SetCurrentDomain(story, nullptr);
    // Starts at 1 because slot 0 holds the type, not a position. A field without a separator keeps
    // kFieldNotFound there.
    for (unsigned k = 1; k < 4; ++k) {
      if (found[k] != kFieldNotFound) domainManager->DomainCP2DocumentCP(found[k], &found[k]);
    }
  }
  if (type != nullptr) *type = found[0];
  if (begin != nullptr) *begin = found[1];
  if (separator != nullptr) *separator = found[2];
  if (end != nullptr) *end = found[3];
  if (nested != nullptr) *nested = isNested;
  return rc;
}

// Every step moves before the begin found last, so the walk ends.
BrmResult DWordModelBase::OutermostFieldRange(DomainType story, uint32_t cp, unsigned* start, unsigned* end) {
  BrmResult rc = SetDataDomain(story);
  if (rc != NO_ERROR) return rc;
  const uint32_t storyStart = domainManager->StoryStart(story);
  const uint32_t storySize = domainManager->GetDomainSize();
  uint32_t begin = kFieldNotFound, fieldEnd = kFieldNotFound, around = storyStart + cp;
  // Starts true so that the first lookup runs; after that LocateField decides whether to go
  // further out. From 16, inside 14 to 18 within 10 to 30, the second lookup starts at 13 and
  // finds the outer field.
  bool nested = true;
  for (unsigned depth = 0; nested && depth < kMaxFieldNesting; ++depth) {
    uint32_t b = kFieldNotFound, e = kFieldNotFound;
    rc = LocateField(around, nullptr, &b, nullptr, &e, &nested);
    if (rc != NO_ERROR) return rc;
    // Stopping here keeps the last field found, if there was one.
    if (b == kFieldNotFound || e == kFieldNotFound || (begin != kFieldNotFound && b >= begin)) break;
    begin = b;
    fieldEnd = e;
    // One step before the story's first position would leave the story, or wrap around at 0.
    if (b <= storyStart) break;
    around = b - 1;
  }
  // LocateField changes the current domain, so the story is set again.
  rc = SetDataDomain(story);
  // The outputs are written only for a field lying wholly inside the story, with end one past the
  // end mark; otherwise they keep the caller's values and rc can still be NO_ERROR.
  if (rc == NO_ERROR && begin != kFieldNotFound && begin >= storyStart && fieldEnd >= begin &&
      fieldEnd - storyStart < storySize) {
    *start = begin - storyStart;
    *end = fieldEnd - storyStart + 1;
  }
  return rc;
}

}  // namespace lettrino
