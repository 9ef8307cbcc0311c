// Table rows of a .docx document at model level: the paragraph-level cache gives a row's bounds, the
// story part its cell boundaries from the row's XML at the row end mark.
#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"

namespace lettrino {

BrmResult DXmlWordModel::GetRowFormat(unsigned cp, unsigned depth, unsigned* start, unsigned* end, wdSmallTAP* tap) {
  if (paragraphCache == nullptr || GetDomainManager() == nullptr) return generalErrNotInitialized;
  uint32_t first = 0, last = 0;
  BrmResult rc = paragraphCache->GetRowBounds(cp, depth, &first, &last);
  if (rc != NO_ERROR) return rc;
  if (last <= first) return wdmErrEntryIndexOutOfRange;
  if (tap != nullptr) {
    DXmlDomainPart* part = GetDomainPart(GetDomainManager()->GetCurrentDomain());
    rc = part != nullptr ? part->GetRowFormat(last - 1, tap) : generalErrNotInitialized;
    if (rc != NO_ERROR) return rc;
  }
  if (start != nullptr) *start = first;
  if (end != nullptr) *end = last;
  return NO_ERROR;
}

}  // namespace lettrino
