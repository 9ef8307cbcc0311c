// The tracked changes a story scan reads: a w:ins or w:del element around runs marks their characters
// as inserted or deleted by its author at its date, and one in a paragraph mark's or a row's properties
// that mark.
// Nested elements of one kind count as the outermost one; an element without an identifier or an
// author marks no revision; an end tag without a start closes nothing.
#include <cstring>
#include <utility>

#include "lettrino-engine/docx-parts/WordPropertyReaders.h"
#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/store/DTrackChangePlex.h"
#include "lettrino-engine/store/strings/DSttbfRMark.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace domain_part_revisions {

// The author index of a w:ins or w:del: found in or added to the author table when the element has
// both an identifier and an author; otherwise the range it marks is no revision.
BrmResult RevisionAuthor(ParseDataObjects* objects, const TrackedElement& element, int32_t* author) {
  *author = kUntrackedAuthor;
  if (element.identifier == nullptr || element.author == nullptr || objects->authors == nullptr) return NO_ERROR;
  VString name;
  uint32_t index = 0;
  BrmResult result =
      name.SetString(element.author, static_cast<unsigned>(std::strlen(element.author)), VString::kEncodingUTF8);
  if (result == NO_ERROR) result = objects->authors->SetRMarkAuthor(name, &index);
  if (result == NO_ERROR) *author = static_cast<int32_t>(index);
  return result;
}

}  // namespace domain_part_revisions

using domain_part_revisions::RevisionAuthor;

BrmResult DXmlDomainPart::HandleTrackedChange(ParseDataObjects* objects, const DXMLTokenizerItem& item, uint32_t cp) {
  if (objects == nullptr) return generalErrInvalidParameter;
  DTrackChangePlex* plex = XmlItemIs(item, "w:ins") ? objects->insertions : objects->deletions;
  if (plex == nullptr || item.type == xmlItemEmptyElementTag) return NO_ERROR;
  if (item.type == xmlItemEndTag) return plex->HandleEnd(cp);
  if (item.type != xmlItemStartTag) return NO_ERROR;
  TrackedElement element;
  int32_t author = kUntrackedAuthor;
  BrmResult result = ParseTrackedElement(item, &element);
  if (result == NO_ERROR) result = RevisionAuthor(objects, element, &author);
  if (result == NO_ERROR) plex->HandleStart(cp, author, author == kUntrackedAuthor ? 0 : element.date);
  FreeTrackedElement(&element);
  return result;
}

BrmResult DXmlDomainPart::ReadRowRevisions(TrackedElement* insertion, TrackedElement* deletion) {
  DXMLTokenizerItem item;
  for (;;) {
    BrmResult result = ReadItem(&item);
    if (result != NO_ERROR) return result;
    if (item.type == xmlItemEndTag && XmlItemIs(item, "w:trPr")) return NO_ERROR;
    if (item.type == xmlItemEmptyElementTag && XmlItemIs(item, "w:ins")) result = ParseTrackedElement(item, insertion);
    if (item.type == xmlItemEmptyElementTag && XmlItemIs(item, "w:del")) result = ParseTrackedElement(item, deletion);
    if (item.type == xmlItemStartTag) {
      unsigned skippedStart = 0, skippedEnd = 0;
      result = tokenizer.SkipElement(&skippedStart, &skippedEnd);
    }
    if (result != NO_ERROR) return result;
  }
}

BrmResult DXmlDomainPart::AddMarkRevisions(ParseDataObjects* objects, uint32_t cp, const TrackedElement& insertion,
                                           const TrackedElement& deletion) {
  if (objects == nullptr) return generalErrInvalidParameter;
  BrmResult result = NO_ERROR;
  const std::pair<DTrackChangePlex*, const TrackedElement*> marks[] = {{objects->insertions, &insertion},
                                                                       {objects->deletions, &deletion}};
  for (const auto& mark : marks) {
    int32_t author = kUntrackedAuthor;
    if (result == NO_ERROR && mark.first != nullptr) result = RevisionAuthor(objects, *mark.second, &author);
    if (result != NO_ERROR || author == kUntrackedAuthor) continue;
    mark.first->HandleStart(cp, author, mark.second->date);
    result = mark.first->HandleEnd(cp + 1);
  }
  return result;
}

}  // namespace lettrino
