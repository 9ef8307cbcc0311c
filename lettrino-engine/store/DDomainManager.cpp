/*
 * Treats the document as stories laid end to end in DomainType order and converts positions by
 * summing the lengths of the stories before. Lengths are read from the fib at each use, while
 * domainSize caches the current story's and is moved together with the fib's count by
 * UpdateDomainSize. The conversions and limits work on the current story, so SetCurrentDomain has
 * to come first.
 */
#include "lettrino-engine/store/DDomainManager.h"

#include "lettrino-engine/store/IFib.h"

namespace lettrino {

DDomainManager::DDomainManager(IFib* fib) : fib(fib) { domainSize = StoryLength(kDomainMain); }

uint32_t DDomainManager::StoryLength(DomainType type) const {
  if (fib == nullptr) return 0;
  int32_t length = 0;
  switch (type) {
    case kDomainMain: length = fib->GetMainTextCount(); break;
    case kDomainFootnote: length = fib->GetFootnoteTextCount(); break;
    case kDomainHeader: length = fib->GetHeaderTextCount(); break;
    case kDomainComment: length = fib->GetCommentTextCount(); break;
    case kDomainEndnote: length = fib->GetEndnoteTextCount(); break;
    case kDomainTextbox: length = fib->GetTextboxTextCount(); break;
    case kDomainHeaderTextbox: length = fib->GetHeaderTextboxTextCount(); break;
    default: break;
  }
  return static_cast<uint32_t>(length);
}

uint32_t DDomainManager::StoryStart(DomainType type) const {
  uint32_t start = 0;
  // If the first three stories hold 100, 20 and 5 characters, the third starts at 120. A type
  // beyond the last story gives the sum of all the lengths.
  for (uint32_t d = kDomainMain; d < type && d <= kDomainHeaderTextbox; ++d)
    start += StoryLength(static_cast<DomainType>(d));
  return start;
}

void DDomainManager::SetCurrentDomain(DomainType newDomain, bool* changed) {
  if (changed != nullptr) *changed = newDomain != domain;
  if (newDomain == domain) return;
  domain = newDomain;
  // A type beyond the last story has no length of its own, so domainSize keeps the previous
  // story's.
  if (domain <= kDomainHeaderTextbox) domainSize = StoryLength(domain);
}

void DDomainManager::DomainCP2DocumentCP(uint32_t storyCp, uint32_t* documentCp) const {
  if (documentCp == nullptr) return;
  *documentCp = domain > kDomainHeaderTextbox ? storyCp : storyCp + StoryStart(domain);
}

void DDomainManager::DocumentCP2DomainCP(uint32_t documentCp, uint32_t* storyCp, bool restrict) const {
  if (storyCp == nullptr) return;
  uint32_t cp = documentCp;
  if (domain <= kDomainHeaderTextbox) {
    // Signed 64-bit arithmetic lets a position before the story show as negative: with the story
    // at 120, position 100 gives -20 and becomes 0.
    const int64_t local = int64_t{documentCp} - StoryStart(domain);
    cp = local < 0 ? 0 : static_cast<uint32_t>(local);
  }
  if (restrict && cp > domainSize) cp = domainSize;
  *storyCp = cp;
}

void DDomainManager::RestrictOffset(uint32_t* cp, bool storyCp) const {
  if (cp == nullptr) return;
  uint32_t end = domainSize;
  // The limit has to be on the same scale as cp: a story of 20 characters starting at 100 limits
  // document positions to 120.
  if (!storyCp) DomainCP2DocumentCP(domainSize, &end);
  if (*cp > end) *cp = end;
}

// Turns document positions into story positions in place: for a story at 100-120, the range 90-130
// becomes 0-20.
void DDomainManager::RestrictRangeToDomain(uint32_t* start, uint32_t* end) const {
  if (end != nullptr) {
    RestrictOffset(end, false);
    DocumentCP2DomainCP(*end, end, true);
  }
  if (start != nullptr) DocumentCP2DomainCP(*start, start, true);
}

DomainType DDomainManager::GetDomain(uint32_t documentCp) const {
  uint64_t end = 0;
  for (uint32_t d = kDomainMain; d < kDomainHeaderTextbox; ++d) {
    end += StoryLength(static_cast<DomainType>(d));
    // The strict comparison gives a boundary to the following story and passes over empty ones:
    // with lengths 100, 0 and 5, position 100 lies in the third. Positions beyond the other
    // stories fall to the last.
    if (end > documentCp) return static_cast<DomainType>(d);
  }
  return kDomainHeaderTextbox;
}

// The mask has bits 0, 1, 3, 4 and 5 set, so just those type values pass.
bool DDomainManager::IsDisplayableDomain(DomainType type) { return type < 8 && ((0x3Bu >> type) & 1u) != 0; }

uint32_t DDomainManager::GetNextDomainOffset(DomainType type) const {
  if (type >= kDomainHeaderTextbox) return StoryStart(kDomainNone);
  return StoryStart(static_cast<DomainType>(type + 1));
}

void DDomainManager::UpdateDomainSize(int32_t delta) {
  if (fib != nullptr) {
    switch (domain) {
      case kDomainMain: fib->AdjustMainTextCount(delta); break;
      case kDomainFootnote: fib->AdjustFootnoteTextCount(delta); break;
      case kDomainHeader: fib->AdjustHeaderTextCount(delta); break;
      case kDomainComment: fib->AdjustCommentTextCount(delta); break;
      case kDomainEndnote: fib->AdjustEndnoteTextCount(delta); break;
      case kDomainTextbox: fib->AdjustTextboxTextCount(delta); break;
      case kDomainHeaderTextbox: fib->AdjustHeaderTextboxTextCount(delta); break;
      default: break;
    }
  }
  // A negative delta subtracts through unsigned wrap: 20 with -5 gives 15.
  domainSize += static_cast<uint32_t>(delta);
}

BrmResult DDomainManager::CheckDomainForOffset(uint32_t storyCp) const {
  // The position just after the last character counts as inside.
  return storyCp <= domainSize ? NO_ERROR : wdmErrOffsetOutsideDomain;
}

}  // namespace lettrino
