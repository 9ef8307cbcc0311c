// What lies under a point of a view: a note, endnote or comment reference (and the way back from
// the note to its reference), a text box anchor, an object, or a field whose link leads somewhere.
#include <cstdlib>
#include <cstring>
#include <string>

#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/lines/DRenderEngine.h"
#include "lettrino-engine/model/IDataProvider.h"
#include "lettrino-engine/store/fields/DFieldInfo.h"
#include "lettrino-engine/store/strings/StringTableText.h"
#include "lettrino-engine/view/DLTNView.h"
#include "lettrino-engine/view/ViewUtilities.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace view_click_info {

// The field kinds a table of contents' entry holds: its page reference and its link.
constexpr uint32_t kPageReferenceFieldType = 37;
constexpr uint32_t kLinkFieldType = 88;

// A 0-terminated copy of the units made with the C allocator (whoever clears the record frees it).
BrmResult CopyLinkText(const std::u16string& units, uintptr_t* target) {
  auto* copy = static_cast<uint16_t*>(std::malloc((units.size() + 1) * sizeof(uint16_t)));
  if (copy == nullptr) return wpViewErrMemoryError;
  if (!units.empty()) std::memcpy(copy, units.data(), units.size() * sizeof(uint16_t));
  copy[units.size()] = 0;
  *target = reinterpret_cast<uintptr_t>(copy);
  return NO_ERROR;
}

// Where a note reference leads: its click kind and text box word, the note's story and view mode,
// the note's range from its reference and the reference from the note's mark.
struct NoteRoad {
  ltn_click_type kind;
  int32_t textboxId;
  DomainType story;
  ltn_view_mode view;
  BrmResult (IDataProvider::*range)(DomainType, unsigned, unsigned*, unsigned*);
  BrmResult (IDataProvider::*reference)(DomainType, unsigned, unsigned*);
};

const NoteRoad kFootnoteRoad{LTN_CLICK_FOOTNOTE_REFERENCE, 0,  kDomainFootnote, LTN_VIEW_MODE_FOOTNOTES,
                             &IDataProvider::GetFootnoteRange, &IDataProvider::GetFootnoteReferenceOffset};
const NoteRoad kEndnoteRoad{LTN_CLICK_ENDNOTE_REFERENCE, -1, kDomainEndnote, LTN_VIEW_MODE_ENDNOTES,
                            &IDataProvider::GetEndnoteRange, &IDataProvider::GetEndnoteReferenceOffset};
const NoteRoad kCommentRoad{LTN_CLICK_COMMENT_REFERENCE, -1, kDomainComment, LTN_VIEW_MODE_COMMENTS,
                            &IDataProvider::GetAnnotationRange, &IDataProvider::GetAnnotationReferenceOffset};

}  // namespace view_click_info

// A reference tapped in the main text leads to its note in the note's view mode; the same mark
// tapped at the head of the note leads back to the one character of its reference.
BrmResult DLTNView::NoteClickInfo(DomainType story, uint32_t cp, uint32_t kind, ltn_click_info* info) {
  const view_click_info::NoteRoad& road = kind == DRenderEngine::kTapFootnote  ? view_click_info::kFootnoteRoad
                                        : kind == DRenderEngine::kTapEndnote ? view_click_info::kEndnoteRoad
                                                                             : view_click_info::kCommentRoad;
  info->kind = road.kind;
  info->textboxId = road.textboxId;
  unsigned start = 0, end = 0;
  BrmResult result = wpViewErrInvalidParam;
  if (story == kDomainMain) {
    info->target = road.view;
    result = (model->*road.range)(story, cp, &start, &end);
  } else if (story == road.story) {
    info->target = LTN_VIEW_MODE_MAIN;
    result = (model->*road.reference)(story, cp, &start);
    end = start + 1;
  }
  if (result != NO_ERROR) return result;
  info->targetStart = start;
  info->targetEnd = end;
  return NO_ERROR;
}

// The text box anchored at the character: its range in the text box story and its id.
BrmResult DLTNView::TextboxClickInfo(DomainType story, uint32_t cp, ltn_click_info* info) {
  unsigned start = 0, end = 0;
  BrmResult result = model->GetTextboxRange(story, cp, &start, &end);
  int id = 0;
  if (result == NO_ERROR) result = model->GetTextboxIDByOffset(kDomainTextbox, start, &id);
  if (result != NO_ERROR) return result;
  info->kind = LTN_CLICK_TEXTBOX;
  info->target = LTN_VIEW_MODE_TEXTBOXES;
  info->textboxId = id;
  info->targetStart = start;
  info->targetEnd = end;
  return NO_ERROR;
}

// A link field: an external one gives its address (a protocol added where it names none); an
// internal one the bookmark's range and view mode. Other fields, and a link to a bookmark the
// document does not hold, give nothing.
BrmResult DLTNView::FieldClickInfo(DomainType story, uint32_t level, uint32_t cp, ltn_click_info* info) {
  DFieldInfo field;
  bool inContents = false;
  BrmResult result = GetTappedOnField(story, level, cp, &field, &inContents);
  if (result != NO_ERROR) return result;
  if (field.GetType() == DFieldInfo::kExternalHyperlink) {
    VString address, completed;
    std::u16string units;
    result = field.GetExternalHyperlinkData(&address);
    if (result == NO_ERROR) result = EnsureLinkHasProtocol(address, &completed);
    if (result == NO_ERROR) result = StringTableUnits(completed, &units);
    uintptr_t text = 0;
    if (result == NO_ERROR) result = view_click_info::CopyLinkText(units, &text);
    if (result != NO_ERROR) return result;
    info->kind = LTN_CLICK_EXTERNAL_HYPERLINK;
    info->target = text;
    return NO_ERROR;
  }
  if (field.GetType() != DFieldInfo::kInternalHyperlink) return NO_ERROR;
  int32_t bookmark = -1;
  field.GetInternalHyperlinkData(&bookmark);
  if (bookmark < 0) return NO_ERROR;
  DomainType target = kDomainNone;
  unsigned start = 0, end = 0;
  result = model->GetBookmarkRange(static_cast<unsigned>(bookmark), &target, &start, &end);
  int id = 0;
  if (result == NO_ERROR && target == kDomainTextbox) result = model->GetTextboxIDByOffset(target, start, &id);
  if (result != NO_ERROR) return result;
  info->kind = LTN_CLICK_INTERNAL_HYPERLINK;
  info->target = MapDomainToViewMode(target);
  info->textboxId = id;
  info->targetStart = start;
  info->targetEnd = end;
  return NO_ERROR;
}

BrmResult DLTNView::GetTappedOnField(DomainType story, uint32_t level, uint32_t cp, DFieldInfo* field,
                                     bool* tapped) {
  *tapped = false;
  BrmResult result = model->GetFieldInformation(story, cp, field);
  if (result != NO_ERROR) return result;
  bool inContents = field->GetType() == DFieldInfo::kTableOfContents;
  // Outward through the enclosing fields while the one in hand lies inside another.
  uint32_t begin = field->positions[0];
  bool nested = field->flag != 0;
  while (!inContents && nested && begin > 0) {
    DFieldInfo enclosing;
    result = model->GetFieldInformation(story, begin - 1, &enclosing);
    if (result != NO_ERROR) return result;
    if (enclosing.GetType() == DFieldInfo::kNone || enclosing.positions[0] >= begin) break;
    inContents = enclosing.GetType() == DFieldInfo::kTableOfContents;
    nested = enclosing.flag != 0;
    begin = enclosing.positions[0];
  }
  if (!inContents) return NO_ERROR;
  *tapped = true;
  if (field->GetType() != DFieldInfo::kTableOfContents && field->GetType() != DFieldInfo::kNone) return NO_ERROR;
  uint32_t start = 0, end = 0;
  result = GetRestrictedVisibleParagraphBounds(model, story, level, cp, &start, &end);
  if (result != NO_ERROR) return result;
  for (const uint32_t type : {view_click_info::kPageReferenceFieldType, view_click_info::kLinkFieldType}) {
    unsigned found = end;
    result = model->ScanForFieldType(story, start, end, type, &found);
    if (result != NO_ERROR) return result;
    if (found >= start && found < end) return model->GetFieldInformation(story, found, field);
  }
  return NO_ERROR;
}

BrmResult DLTNView::GetClickInfo(DPagination* pagination, ltn_view_mode viewMode, int32_t x, int32_t y,
                                 ltn_click_info* info) {
  if (info == nullptr) return generalErrInvalidParameter;
  *info = ltn_click_info{};
  if (!Owns(pagination) || model == nullptr) return wpViewErrInvalidParam;
  SelectionInfo hit;
  BrmResult result = pagination->GetCharOffsetAtPoint(viewMode, x, y, false, &hit);
  if (result != NO_ERROR) return result;
  const DomainType story = MapViewModeToDomain(viewMode);
  ltn_click_info found{};
  switch (hit.charKind) {
    case DRenderEngine::kTapUnsupported:
    case DRenderEngine::kTapEmptyPicture:
      found.kind = LTN_CLICK_OBJECT;
      break;
    case DRenderEngine::kTapFootnote:
    case DRenderEngine::kTapEndnote:
    case DRenderEngine::kTapComment:
      result = NoteClickInfo(story, hit.charOffset, hit.charKind, &found);
      break;
    case DRenderEngine::kTapDrawnObject:
      result = TextboxClickInfo(story, hit.charOffset, &found);
      break;
    case DRenderEngine::kTapFieldResult:
      result = FieldClickInfo(story, hit.tableLevel, hit.charOffset, &found);
      break;
    default:
      break;
  }
  if (result == NO_ERROR) *info = found;
  return result;
}

}  // namespace lettrino
