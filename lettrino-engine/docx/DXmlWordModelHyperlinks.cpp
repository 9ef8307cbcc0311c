// Hyperlinks of a word package. A new link is a HYPERLINK field written around a story range (its
// code, with the address, between the begin mark and the separator; the range becomes its result),
// registered in the story's field plex and, in the main text, kept from editing in place; with the
// look asked, its result is blue and single-underlined. Taking a link away keeps the result text:
// the field code and the three marks go (a w:hyperlink element is unwrapped), and the link look goes
// from text that still has it. Every step is a part of the linked change the base model opened.
#include "lettrino-engine/docx-parts/DXmlEditablePlex.h"
#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/fields/DFld.h"

namespace lettrino {

namespace xml_word_hyperlinks {

constexpr uint8_t kLinkField = 88;

}  // namespace xml_word_hyperlinks

using namespace xml_word_hyperlinks;

BrmResult DXmlWordModel::InsertHyperlinkInternal(unsigned start, unsigned end, const VString& address, bool look) {
  DDomainManager* domains = GetDomainManager();
  if (domains == nullptr || GetChangeLog() == nullptr || currentField == nullptr) return generalErrNotInitialized;
  if (start > end) return generalErrInvalidParameter;
  insertionFormatCp = kNoInsertionFormat;
  unsigned begin = 0, separator = 0, fieldEnd = 0;
  BrmResult rc = InsertHyperlinkText(start, end, address, &begin, &separator, &fieldEnd);
  if (rc == NO_ERROR) rc = LinkChange(kChangeHyperlink);
  if (rc == NO_ERROR) rc = currentField->AddField(kLinkField, begin, separator, fieldEnd);
  // The non-editable ranges hold the main text only (the scan records no other story's fields).
  const DSelection marks = DocumentRangeOf({begin, fieldEnd + 1});
  if (rc == NO_ERROR && editableRanges != nullptr && domains->GetCurrentDomain() == kDomainMain)
    rc = editableRanges->CreateNonEditableRange(marks.start, marks.end);
  if (rc != NO_ERROR || !look) return rc;
  return ApplyLinkLook({separator + 1, fieldEnd});
}

// The field marks [first, end) (document CPs; story CPs from storyFirst) went from the story XML:
// the story, the paragraph-level cache and every position table follow.
BrmResult DXmlWordModel::ForgetRemovedFieldMarks(DomainType story, int textboxId, unsigned first, unsigned end,
                                                 unsigned storyFirst) {
  GetDomainManager()->UpdateDomainSize(-static_cast<int32_t>(end - first));
  BrmResult rc = paragraphCache->RemoveText(first, end);
  if (rc == NO_ERROR)
    rc = UpdateObjectsAfterTextRemoval(story, textboxId, first, end, storyFirst, storyFirst + end - first);
  return rc;
}

BrmResult DXmlWordModel::RemoveHyperlinkInternal(unsigned fieldPosition, bool resetLook, unsigned* removed) {
  DDomainManager* domains = GetDomainManager();
  if (domains == nullptr || GetChangeLog() == nullptr || paragraphCache == nullptr) return generalErrNotInitialized;
  insertionFormatCp = kNoInsertionFormat;
  const DomainType story = domains->GetCurrentDomain();
  DXmlDomainPart* part = GetDomainPart(story);
  if (part == nullptr) return generalErrNotInitialized;
  uint32_t at = 0;
  domains->DomainCP2DocumentCP(fieldPosition, &at);
  uint32_t begin = kFieldNotFound, separator = kFieldNotFound, end = kFieldNotFound;
  BrmResult rc = LocateField(at, nullptr, &begin, &separator, &end, nullptr);
  if (rc != NO_ERROR) return rc;
  if (begin == kFieldNotFound || separator == kFieldNotFound || end == kFieldNotFound) return wdmErrUnknown;
  const unsigned removedCount = separator - begin + 2;
  if (begin + 1 < separator) {
    const DSelection code = StoryRangeOf({begin + 1, separator});
    rc = RemoveText(begin + 1, separator, code.start, code.end, DGenericChange::kNoTextbox, nullptr, kEditInternal);
    if (rc == NO_ERROR) rc = LinkChange(kChangeHyperlink);
    if (rc == NO_ERROR) rc = LocateField(at, nullptr, &begin, &separator, &end, nullptr);
    ClearDataCaches();
    if (rc == NO_ERROR && (separator == kFieldNotFound || end == kFieldNotFound)) rc = wdmErrUnknown;
    if (rc != NO_ERROR) return rc;
  }
  const DSelection marks = StoryRangeOf({begin, end});
  int textboxId = DGenericChange::kNoTextbox;
  if (story == kDomainTextbox) rc = GetTextboxIDByOffset(story, marks.end, &textboxId);
  if (rc == NO_ERROR) rc = part->RemoveFieldChars(begin, separator, end);
  if (rc == NO_ERROR) rc = ForgetRemovedFieldMarks(story, textboxId, end, end + 1, marks.end);
  if (rc == NO_ERROR) rc = LinkChange(kChangeHyperlink);
  if (rc == NO_ERROR) rc = ForgetRemovedFieldMarks(story, textboxId, begin, separator + 1, marks.start);
  ClearDataCaches();
  const unsigned resultLength = end - separator - 1;
  if (rc == NO_ERROR && resultLength > 0 && editableRanges != nullptr && story == kDomainMain) {
    const uint16_t editable = DXmlEditablePlex::kEditable;
    rc = editableRanges->EditRangeData(DRangePlex::kAnyRange, begin, &editable, false);
  }
  if (rc == NO_ERROR && resetLook) rc = ResetLinkLook(story, {begin, begin + resultLength});
  if (rc == NO_ERROR && removed != nullptr) *removed = removedCount;
  return rc;
}

}  // namespace lettrino
