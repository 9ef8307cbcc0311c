// The tracked changes a story scan reads: a w:ins or w:del element around runs marks their characters
// as inserted or deleted by its author at its date. Nested elements of one kind count as one revision;
// an end tag without a start closes nothing.
#include <cstring>

#include "lettrino-engine/docx-parts/WordPropertyReaders.h"
#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/store/DTrackChangePlex.h"
#include "lettrino-engine/store/strings/DSttbfRMark.h"
#include "platform/core/VString.h"

namespace lettrino {

BrmResult DXmlDomainPart::HandleTrackedChange(ParseDataObjects* objects, const DXMLTokenizerItem& item, uint32_t cp) {
  if (objects == nullptr) return generalErrInvalidParameter;
  DTrackChangePlex* plex = XmlItemIs(item, "w:ins") ? objects->insertions : objects->deletions;
  if (plex == nullptr || item.type == xmlItemEmptyElementTag) return NO_ERROR;
  if (item.type == xmlItemEndTag) return plex->HandleEnd(cp);
  if (item.type != xmlItemStartTag) return NO_ERROR;
  TrackedElement element;
  BrmResult result = ParseTrackedElement(item, &element);
  VString name;
  if (result == NO_ERROR && element.author != nullptr && element.author[0] != '\0')
    result = name.SetString(element.author, static_cast<unsigned>(std::strlen(element.author)), VString::kEncodingUTF8);
  else if (result == NO_ERROR)
    result = name.SetString(kUnknownRevisionAuthor, sizeof kUnknownRevisionAuthor - 1, VString::kEncodingUTF8);
  uint32_t author = 0;
  if (result == NO_ERROR && objects->authors != nullptr) result = objects->authors->SetRMarkAuthor(name, &author);
  if (result == NO_ERROR) plex->HandleStart(cp, static_cast<int32_t>(author), element.date);
  FreeTrackedElement(&element);
  return result;
}

}  // namespace lettrino
