// A deletion that joins two paragraphs whose marks differ (paragraph properties or the mark's run
// properties) changes how the first one looks: the redraw reaches over whole paragraphs. The joined
// paragraph itself keeps the first one's properties and list data through the story part's join.
#include <cstring>

#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/docx-story/XmlEditBuffer.h"
#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DLvc.h"

namespace lettrino {

BrmResult DXmlWordModel::CheckParaMerge(DXmlDomainPart* part, unsigned documentStart, unsigned documentEnd) {
  if (part == nullptr || paragraphCache == nullptr) return generalErrNotInitialized;
  // A selection reaching the story's end has no later paragraph to join.
  DDomainManager* domains = GetDomainManager();
  const DomainType story = domains->GetCurrentDomain();
  if (documentEnd >= domains->StoryStart(story) + domains->GetDomainSize()) return NO_ERROR;
  uint32_t firstEnd = 0, secondEnd = 0;
  BrmResult rc = paragraphCache->GetRangeByOffset(documentStart, nullptr, &firstEnd, nullptr);
  if (rc == NO_ERROR) rc = paragraphCache->GetRangeByOffset(documentEnd, nullptr, &secondEnd, nullptr);
  if (rc != NO_ERROR || firstEnd == secondEnd || firstEnd == 0 || secondEnd == 0) return rc;
  XmlFragment first, second;
  rc = part->GetPpr(firstEnd - 1, &first.data, &first.length, false, false);
  if (rc == NO_ERROR) rc = part->GetPpr(secondEnd - 1, &second.data, &second.length, false, false);
  if (rc != NO_ERROR) return rc;
  if (first.length == second.length && (first.length == 0 || std::memcmp(first.data, second.data, first.length) == 0))
    return NO_ERROR;
  SetRedrawRangeUpParagraphExtension(true);
  SetRedrawRangeDownParagraphExtension(true);
  return NO_ERROR;
}

}  // namespace lettrino
