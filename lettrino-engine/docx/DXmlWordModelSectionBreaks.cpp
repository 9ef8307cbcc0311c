// Section breaks after a removal of main text: a paragraph joined with the next one keeps the first
// one's section break when the second had none, so the section still ends there. The sections table
// lost that boundary with the removed mark; it gets it back at the joined paragraph's end. The last
// paragraph of the main text keeps no break of its own.
#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/DRangePlex.h"

namespace lettrino {

BrmResult DXmlWordModel::KeepSectionBreak(DXmlDomainPart* part, unsigned cp) {
  if (part == nullptr || sections == nullptr || paragraphCache == nullptr || sections->GetCount() == 0)
    return NO_ERROR;
  uint32_t end = 0;
  BrmResult rc = paragraphCache->GetRangeByOffset(cp, nullptr, &end, nullptr);
  if (rc != NO_ERROR || end == 0) return rc;
  uint32_t offset = 0, length = 0;
  rc = part->FindSectPr(end - 1, &offset, &length);
  if (rc != NO_ERROR || length == 0) return rc;
  // The last paragraph of the main text belongs to the final section, whose properties the body
  // holds: a break there would end a section before an empty one.
  DDomainManager* domains = GetDomainManager();
  if (end >= domains->StoryStart(kDomainMain) + domains->GetDomainSize()) return part->RemoveSectPr(end - 1);
  uint32_t index = 0, last = 0;
  rc = sections->GetRangeIndex(end - 1, &index);
  if (rc == NO_ERROR) rc = sections->GetRangeByIndex(index, nullptr, &last, nullptr);
  if (rc != NO_ERROR || last <= end) return rc;
  return sections->CreateNewRange(end);
}

}  // namespace lettrino
