// The formats of story positions: the story is made current, the position mapped into the document,
// the format model asked, and the range mapped back into the story.
#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/store/DDomainManager.h"

namespace lettrino {

// Accepts cp from 0 to the story's size minus one; cp equal to the size already gives
// wdmErrOffsetOutsideDomain. SetDataDomain has to come first, because the size and the mapping are
// asked of the current domain without naming a story. documentCp is written on success alone.
BrmResult DWordModelBase::ToDocumentPosition(DomainType story, unsigned cp, unsigned* documentCp) {
  BrmResult rc = SetDataDomain(story);
  if (rc != NO_ERROR) return rc;
  if (domainManager == nullptr) return generalErrNotInitialized;
  if (cp >= domainManager->GetDomainSize()) return wdmErrOffsetOutsideDomain;
  domainManager->DomainCP2DocumentCP(cp, documentCp);
  return NO_ERROR;
}

void DWordModelBase::ToStoryRange(DomainType story, unsigned* start, unsigned* end) {
  domainManager->SetCurrentDomain(story, nullptr);
  domainManager->RestrictRangeToDomain(start, end);
}

// start and end may be null, and are written only once every step has succeeded.
BrmResult DWordModelBase::GetCharacterFormat(DomainType story, unsigned cp, unsigned* start, unsigned* end,
                                             wdSmallCHP* chp) {
  unsigned documentCp = 0, first = 0, last = 0;
  BrmResult rc = ToDocumentPosition(story, cp, &documentCp);
  if (rc == NO_ERROR) rc = GetCharacterFormat(documentCp, &first, &last, chp);
  if (rc != NO_ERROR) return rc;
  ToStoryRange(story, &first, &last);
  if (start != nullptr) *start = first;
  if (end != nullptr) *end = last;
  return NO_ERROR;
}

// Follows the same three steps as the character version, with the same rule for null or failed
// output.
BrmResult DWordModelBase::GetParagraphFormat(DomainType story, unsigned cp, unsigned* start, unsigned* end,
                                             wdSmallPAP* pap) {
  unsigned documentCp = 0, first = 0, last = 0;
  BrmResult rc = ToDocumentPosition(story, cp, &documentCp);
  if (rc == NO_ERROR) rc = GetParagraphFormat(documentCp, &first, &last, pap);
  if (rc != NO_ERROR) return rc;
  ToStoryRange(story, &first, &last);
  if (start != nullptr) *start = first;
  if (end != nullptr) *end = last;
  return NO_ERROR;
}

}  // namespace lettrino
