// Table structure edits of a .docx document: tables, rows and columns are not inserted into or deleted
// from packages; each command tells the user it is unavailable rather than doing nothing in silence. A
// row's vertical merges are written into its cells' properties. Which edit commands apply is the base
// model's answer.
#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/host/Unavailable.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DLvc.h"

namespace lettrino {

BrmResult DXmlWordModel::InsertTable(unsigned, unsigned) { return Unavailable(GetPlatformExtender()); }

BrmResult DXmlWordModel::InsertRows(ltn_insertion_location_type) { return Unavailable(GetPlatformExtender()); }

BrmResult DXmlWordModel::InsertColumns(ltn_insertion_location_type) { return Unavailable(GetPlatformExtender()); }

BrmResult DXmlWordModel::DeleteColumns() { return Unavailable(GetPlatformExtender()); }

// The row holding cp at that depth: its cells' merge states go to the XML of its end mark.
BrmResult DXmlWordModel::UpdateRowFormat(wdSmallTAP* tap, unsigned cp, unsigned depth) {
  if (tap == nullptr) return generalErrNULLPointer;
  if (paragraphCache == nullptr || GetDomainManager() == nullptr) return generalErrNotInitialized;
  uint32_t first = 0, last = 0;
  BrmResult rc = paragraphCache->GetRowBounds(cp, depth, &first, &last);
  if (rc != NO_ERROR) return rc;
  if (last <= first) return wdmErrEntryIndexOutOfRange;
  DXmlDomainPart* part = GetDomainPart(GetDomainManager()->GetCurrentDomain());
  if (part == nullptr) return generalErrNotInitialized;
  rc = part->UpdateRowFormat(last - 1, tap);
  if (rc == NO_ERROR) part->ClearCache();
  return rc;
}

BrmResult DXmlWordModel::IsEditTypePossible(ltn_conditional_edit_type type, bool* possible) {
  return EditTypePossible(type, possible);
}

}  // namespace lettrino
