// The view's whole-story selection and its geometry queries: where a text box is drawn and how
// large the page of the text under a point is.
#include <algorithm>

#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/model/IDataProvider.h"
#include "lettrino-engine/model/ISelectionChanger.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "lettrino-engine/view/DLTNView.h"
#include "lettrino-engine/view/ViewUtilities.h"

namespace lettrino {

// Selects the story that holds the current selection, which need not be the main text, so the
// selection's story has to be read first.
BrmResult DLTNView::SelectAll() {
  if (model == nullptr || selectionChanger == nullptr) return wpViewErrInvalidParam;
  DomainType story = kDomainNone;
  BrmResult result = model->GetSelectionDomain(&story);
  if (result != NO_ERROR) return result;
  unsigned start = 0, end = 0;
  if (story == kDomainTextbox || story == kDomainHeaderTextbox) {
    // Inside a text box the box that holds the selection's start is the whole story.
    unsigned count = 0;
    const DSelection* ranges = nullptr;
    result = model->GetSelection(story, &count, &ranges);
    if (result != NO_ERROR) return result;
    // A selection may be stored backward, so the lower end is its start. Without any range, offset
    // 0 picks the box.
    const unsigned first = count > 0 && ranges != nullptr ? std::min(ranges[0].start, ranges[0].end) : 0;
    result = model->GetTextboxRangeByOffset(story, first, &start, &end);
  } else {
    result = model->GetDomainRange(story, &start, &end);
  }
  if (result != NO_ERROR) return result;
  const DSelection whole{start, end};
  return selectionChanger->SetSelection(story, 1, &whole, kSelectionSourceModel, kUnset, kUnset);
}

// Finds the box's text range by id, then returns the rectangle enclosing the regions that text
// covers in the text box view. A box that is missing, has no text or has no region on the
// pagination gives wpViewErrInvalidParam, and *rect is written on success alone.
BrmResult DLTNView::LocateTextbox(DPagination* pagination, int32_t id, ofc_rect* rect) {
  if (rect == nullptr) return generalErrInvalidParameter;
  if (!Owns(pagination) || model == nullptr) return wpViewErrInvalidParam;
  bool exists = false;
  BrmResult result = model->DoesTextboxExist(kDomainTextbox, id, &exists);
  if (result != NO_ERROR) return result;
  unsigned start = 0, end = 0;
  if (exists) result = model->GetTextboxRangeByID(kDomainTextbox, id, &start, &end);
  if (result != NO_ERROR) return result;
  if (!exists || end <= start) return wpViewErrInvalidParam;
  CharRegion region;
  result = pagination->GetRegionForCharacterRange(LTN_VIEW_MODE_TEXTBOXES, start, end, &region);
  if (result != NO_ERROR) return result;
  if (region.count == 0) return wpViewErrInvalidParam;
  *rect = BoundsOfRects(region.rects, region.count);
  return NO_ERROR;
}

// Maps the point to an offset, the offset to a position in the main text, and that position to its
// section, whose page size is returned. Either output pointer may be null if the caller does not
// need it.
BrmResult DLTNView::GetPageSize(DPagination* pagination, ltn_view_mode viewMode, const DPoint& point, int32_t* width,
                                int32_t* height) {
  if (!Owns(pagination) || model == nullptr) return wpViewErrInvalidParam;
  SelectionInfo hit;
  BrmResult result = pagination->GetCharOffsetAtPoint(viewMode, point.x, point.y, false, &hit);
  // A view without text stands on the document's first page.
  const bool empty = result == wpViewErrViewIsEmpty;
  if (result != NO_ERROR && !empty) return result;
  result = NO_ERROR;
  const DomainType story = empty ? kDomainMain : MapViewModeToDomain(viewMode);
  // An empty view, or a hit without an offset, falls back to offset 0.
  const unsigned offset = empty || hit.offset == kLayoutUnset ? 0 : hit.offset;
  // The page a note's text stands on is the page of its reference; endnotes close the main text.
  unsigned position = 0;
  if (story == kDomainMain) {
    position = offset;
  } else if (story == kDomainFootnote) {
    result = model->GetFootnoteReferenceOffset(story, offset, &position);
  } else if (story == kDomainComment) {
    result = model->GetAnnotationReferenceOffset(story, offset, &position);
  } else if (story == kDomainEndnote) {
    unsigned mainStart = 0, mainEnd = 0;
    result = model->GetDomainRange(kDomainMain, &mainStart, &mainEnd);
    // The end offset lies past the last character, so one is subtracted: a main text of 0 to 500
    // gives 499, in the last section. An empty main text uses its start.
    position = mainEnd > mainStart ? mainEnd - 1 : mainStart;
  }
  if (result != NO_ERROR) return result;
  unsigned sectionStart = 0, sectionEnd = 0;
  wdSmallSEP section;
  result = model->GetSectionProperties(kDomainMain, position, &sectionStart, &sectionEnd, &section);
  if (result != NO_ERROR) return result;
  // The cast reads the field as an unsigned 16-bit number, so a large size cannot come out
  // negative.
  if (width != nullptr) *width = static_cast<uint16_t>(section.xaPage);
  if (height != nullptr) *height = static_cast<uint16_t>(section.yaPage);
  return NO_ERROR;
}

}  // namespace lettrino
