// The section properties of the binary model: the section holding a main-document position, its
// range, and its properties expanded from the section's property exceptions; the header descriptors
// of sections that went with their breaks.
#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/store/sections/DHdd.h"
#include "lettrino-engine/store/sections/DSed.h"
#include "lettrino-engine/store/sprm/ApplySprm.h"

namespace lettrino {

BrmResult DWordModel::GetSectionProperties(unsigned cp, unsigned* start, unsigned* end, wdSmallSEP* sep) {
  if (sections == nullptr) return generalErrNotInitialized;
  uint32_t index = 0, first = 0, last = 0;
  wdSED sed;
  BrmResult rc = sections->GetRangeIndex(cp, &index);
  if (rc == NO_ERROR) rc = sections->GetSection(index, &first, &last, &sed);
  if (rc != NO_ERROR) return rc;
  if (start != nullptr) *start = first;
  if (end != nullptr) *end = last;
  if (sep == nullptr) return NO_ERROR;
  *sep = wdSmallSEP();
  if (sed.fcSepx == DSed::kNoSepx) return NO_ERROR;
  uint8_t grpprl[DSed::kMaxSepxSize];
  uint16_t size = 0;
  rc = sections->GetGrpprlByOffset(sed.fcSepx, &size, grpprl, sizeof grpprl);
  if (rc == NO_ERROR && size > 1) rc = ApplyGrpprl(&sprmInfo, grpprl, size, nullptr, nullptr, nullptr, sep);
  return rc;
}

BrmResult DWordModel::RemoveSectionHeaders(uint32_t block, uint32_t count, uint32_t removed) {
  if (headerStories == nullptr) return generalErrNotInitialized;
  return headerStories->RemoveSectionHeaders(block, count, removed);
}

}  // namespace lettrino
