// Text boxes of a .docx document: each anchor (a character 8 of the main text) owns one range of the
// text boxes story, the n-th anchor the n-th range; a range's entry holds the box's identifier (its
// anchor ordinal) in its fifth 32-bit word. The closing range after the last box has none.
#include <vector>

#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DRangePlex.h"
#include "lettrino-engine/store/fields/DFndRef.h"

namespace lettrino {

namespace xml_model_textboxes {

constexpr unsigned kIdentifierWord = 4;

// The identifier in the entry of text range index; entries too short to hold one give 0x7FFF7FFF.
BrmResult TextboxIdentifier(const DRangePlex* textboxTexts, uint32_t index, uint32_t* identifier) {
  const uint32_t size = textboxTexts->GetMemorySize();
  std::vector<uint32_t> entry(size / 4 + 1, 0);
  const BrmResult rc = textboxTexts->GetRangeByIndex(index, nullptr, nullptr, entry.data());
  if (rc != NO_ERROR) return rc;
  *identifier = size >= (kIdentifierWord + 1) * 4 ? entry[kIdentifierWord] : 0x7FFF7FFF;
  return NO_ERROR;
}

// The first text range, in plex order, whose entry holds the identifier; *found false for none.
BrmResult FindTextboxById(const DRangePlex* textboxTexts, int id, bool* found, uint32_t* index) {
  *found = false;
  if (textboxTexts == nullptr) return generalErrNotInitialized;
  for (uint32_t i = 0; i < textboxTexts->GetCount(); ++i) {
    uint32_t identifier = 0;
    const BrmResult rc = TextboxIdentifier(textboxTexts, i, &identifier);
    if (rc != NO_ERROR) return rc;
    if (identifier == static_cast<uint32_t>(id)) {
      *found = true;
      *index = i;
      return NO_ERROR;
    }
  }
  return NO_ERROR;
}

}  // namespace xml_model_textboxes

using xml_model_textboxes::FindTextboxById;
using xml_model_textboxes::TextboxIdentifier;

BrmResult DXmlWordModel::GetTextboxRange(DomainType story, unsigned cp, unsigned* start, unsigned* end) {
  if (start == nullptr || end == nullptr) return generalErrInvalidParameter;
  if (textboxAnchors == nullptr || textboxTexts == nullptr || GetDomainManager() == nullptr)
    return generalErrNotInitialized;
  BrmResult rc = SetDataDomain(story);
  if (rc != NO_ERROR) return rc;
  uint32_t documentCp = 0, index = 0, first = 0, last = 0;
  GetDomainManager()->DomainCP2DocumentCP(cp, &documentCp);
  bool found = false;
  rc = textboxAnchors->GetPointIndex(documentCp, &found, &index);
  if (rc == NO_ERROR && !found) rc = wdmErrEntryIndexOutOfRange;
  if (rc == NO_ERROR) rc = textboxTexts->GetRangeByIndex(index, &first, &last, nullptr);
  if (rc != NO_ERROR) return rc;
  *start = first;
  *end = last;
  return NO_ERROR;
}

BrmResult DXmlWordModel::GetTextboxRangeByOffset(DomainType story, unsigned cp, unsigned* start, unsigned* end) {
  if (start == nullptr || end == nullptr) return generalErrInvalidParameter;
  if (textboxTexts == nullptr) return generalErrNotInitialized;
  BrmResult rc = SetDataDomain(story);
  uint32_t first = 0, last = 0;
  if (rc == NO_ERROR) rc = textboxTexts->GetRangeByOffset(cp, &first, &last, nullptr);
  if (rc != NO_ERROR) return rc;
  *start = first;
  *end = last;
  return NO_ERROR;
}

BrmResult DXmlWordModel::GetTextboxIDByOffset(DomainType story, unsigned cp, int* id) {
  if (id == nullptr) return generalErrInvalidParameter;
  if (textboxTexts == nullptr) return generalErrNotInitialized;
  BrmResult rc = SetDataDomain(story);
  uint32_t index = 0, identifier = 0;
  if (rc == NO_ERROR) rc = textboxTexts->GetRangeIndex(cp, &index);
  if (rc == NO_ERROR) rc = TextboxIdentifier(textboxTexts, index, &identifier);
  if (rc == NO_ERROR) *id = static_cast<int>(identifier);
  return rc;
}

// No box with the identifier: both ends 0, result 0.
BrmResult DXmlWordModel::GetTextboxRangeByID(DomainType story, int id, unsigned* start, unsigned* end) {
  if (start == nullptr || end == nullptr) return generalErrInvalidParameter;
  *start = 0;
  *end = 0;
  (void)story;
  bool found = false;
  uint32_t index = 0, first = 0, last = 0;
  BrmResult rc = FindTextboxById(textboxTexts, id, &found, &index);
  if (rc == NO_ERROR && found) rc = textboxTexts->GetRangeByIndex(index, &first, &last, nullptr);
  if (rc != NO_ERROR || !found) return rc;
  *start = first;
  *end = last;
  return NO_ERROR;
}

BrmResult DXmlWordModel::DoesTextboxExist(DomainType story, int id, bool* exists) {
  if (exists == nullptr) return generalErrInvalidParameter;
  (void)story;
  uint32_t index = 0;
  return FindTextboxById(textboxTexts, id, exists, &index);
}

// Shapes are not told apart: every one answers as a group that may hold a text box.
BrmResult DXmlWordModel::GetShapeInformation(DomainType story, unsigned cp, DShapeType* type) {
  (void)story;
  (void)cp;
  if (type == nullptr) return generalErrInvalidParameter;
  *type = kShapeGroupWithTextbox;
  return NO_ERROR;
}

}  // namespace lettrino
