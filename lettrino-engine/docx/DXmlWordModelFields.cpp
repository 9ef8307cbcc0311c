// Fields, symbols and positioned tabs of a .docx document at model level. A field found while the
// package was scanned carries type 1 (not determined) in its begin mark's record; the first question
// about it reads its instruction or element from the story part and stores the Word field type the
// kind stands for, so that later questions skip the reading of the type.
#include <cstdlib>

#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/bookmarks/DBkmkMgr.h"
#include "lettrino-engine/store/fields/DFieldInfo.h"
#include "lettrino-engine/store/fields/DFld.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace xml_model_fields {

constexpr uint8_t kUndetermined = 1;

// The Word field type of a kind: hyperlinks 88, page references 37, tables of contents 13, else 0.
uint8_t WordFieldType(DFieldInfo::FieldType kind) {
  switch (kind) {
    case DFieldInfo::kExternalHyperlink:
    case DFieldInfo::kInternalHyperlink: return 88;
    case DFieldInfo::kPageReference: return 37;
    case DFieldInfo::kTableOfContents: return 13;
    default: return 0;
  }
}

// Writes the type into the record of the begin mark at storyCp of the plex.
BrmResult StoreFieldType(DPointPlex* plex, uint32_t storyCp, uint8_t type) {
  bool found = false;
  uint32_t index = 0;
  uint8_t record[2] = {};
  BrmResult rc = plex->GetPointIndex(storyCp, &found, &index);
  if (rc != NO_ERROR || !found) return rc;
  rc = plex->GetPointByIndex(index, nullptr, record);
  if (rc != NO_ERROR) return rc;
  record[1] = type;
  return plex->SetPointByIndex(index, nullptr, record);
}

}  // namespace xml_model_fields

using namespace xml_model_fields;

BrmResult DXmlWordModel::GetFieldInformation(DomainType story, unsigned cp, DFieldInfo* field) {
  if (field == nullptr) return generalErrNULLPointer;
  field->Clear();
  DDomainManager* domains = GetDomainManager();
  BrmResult rc = domains != nullptr ? SetDataDomain(story) : generalErrNotInitialized;
  if (rc != NO_ERROR) return rc;
  uint32_t documentCp = 0, type = 0, begin = 0, separator = 0, end = 0;
  bool nested = false;
  domains->DomainCP2DocumentCP(cp, &documentCp);
  rc = LocateField(documentCp, &type, &begin, &separator, &end, &nested);
  if (rc != NO_ERROR || begin == kFieldNotFound || type == 0) return rc;
  DXmlDomainPart* part = GetDomainPart(story);
  DPointPlex* plex = nullptr;
  rc = part != nullptr ? GetFieldPlex(story, &plex) : generalErrNotInitialized;
  if (rc == NO_ERROR && plex == nullptr) rc = generalErrNotInitialized;
  if (rc != NO_ERROR) return rc;
  uint32_t storyBegin = 0;
  domains->DocumentCP2DomainCP(begin, &storyBegin, false);
  DFieldInfo::FieldType kind = DFieldInfo::kNone;
  VString text;
  rc = part->GetFieldInformation(storyBegin, &kind, &text);
  if (rc == NO_ERROR && type == kUndetermined) rc = StoreFieldType(plex, storyBegin, WordFieldType(kind));
  if (rc != NO_ERROR) return rc;
  const bool named = text.GetNumBytes() > 0;
  if ((kind == DFieldInfo::kPageReference || kind == DFieldInfo::kInternalHyperlink) && named) {
    uint32_t index = 0;
    rc = bookmarks != nullptr ? bookmarks->GetBookmarkIndexByName(text, &index) : wdmErrBookmarkNameNotFound;
    // A reference to a bookmark the document lacks is no field to follow.
    if (rc == wdmErrBookmarkNameNotFound) return NO_ERROR;
    if (rc != NO_ERROR) return rc;
    if (kind == DFieldInfo::kPageReference) field->SetPageRefData(static_cast<int32_t>(index));
    else field->SetInternalHyperlinkData(static_cast<int32_t>(index));
  } else if (kind == DFieldInfo::kExternalHyperlink && named) {
    rc = field->SetExternalHyperlinkData(text);
    if (rc != NO_ERROR) return rc;
  } else if (kind == DFieldInfo::kTableOfContents) {
    field->SetTableOfContentsData();
  }
  if (field->GetType() == DFieldInfo::kNone) return NO_ERROR;
  // Story positions: the begin mark, behind the end mark, the result's start and its end.
  uint32_t storySeparator = 0, storyEnd = 0;
  domains->DocumentCP2DomainCP(end, &storyEnd, false);
  if (separator != kFieldNotFound) domains->DocumentCP2DomainCP(separator, &storySeparator, false);
  else storySeparator = storyEnd;
  field->positions[0] = storyBegin;
  field->positions[1] = storyEnd + 1;
  field->positions[2] = storySeparator + 1;
  field->positions[3] = storyEnd;
  field->flag = nested ? 1 : 0;
  return NO_ERROR;
}

BrmResult DXmlWordModel::GetSymbolInfo(DomainType story, unsigned cp, VString* symbol, unsigned* font) {
  if (symbol == nullptr || font == nullptr) return generalErrInvalidParameter;
  unsigned documentCp = 0;
  BrmResult rc = ToDocumentPosition(story, cp, &documentCp);
  DXmlDomainPart* part = rc == NO_ERROR ? GetDomainPart(story) : nullptr;
  if (rc == NO_ERROR && part == nullptr) rc = generalErrNotInitialized;
  uint32_t index = *font;
  if (rc == NO_ERROR) rc = part->GetSymbolInfo(documentCp, symbol, &index);
  if (rc == NO_ERROR) *font = index;
  return rc;
}

// The position answer is the tab's leader.
BrmResult DXmlWordModel::GetAbsolutelyPositionedTabInfo(DomainType story, unsigned cp, unsigned* alignment,
                                                        unsigned* position) {
  if (alignment == nullptr || position == nullptr) return generalErrInvalidParameter;
  unsigned documentCp = 0;
  BrmResult rc = ToDocumentPosition(story, cp, &documentCp);
  DXmlDomainPart* part = rc == NO_ERROR ? GetDomainPart(story) : nullptr;
  if (rc == NO_ERROR && part == nullptr) rc = generalErrNotInitialized;
  uint32_t align = 0, leader = 0;
  if (rc == NO_ERROR) rc = part->GetAbsolutelyPositionedTabInfo(documentCp, &align, &leader);
  if (rc != NO_ERROR) return rc;
  *alignment = align;
  *position = leader;
  return NO_ERROR;
}

}  // namespace lettrino
