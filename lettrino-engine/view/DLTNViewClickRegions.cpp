// The clickable regions of a view: the link, note, comment or text box anchor, or object under a
// point, and the next or previous one in its story, each with the rectangles it is drawn in.
#include <algorithm>

#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/lines/DRenderEngine.h"
#include "lettrino-engine/model/IDataProvider.h"
#include "lettrino-engine/store/fields/DFieldInfo.h"
#include "lettrino-engine/view/DLTNView.h"
#include "lettrino-engine/view/ViewUtilities.h"

namespace lettrino {

namespace view_click_regions {

// A mask for the flags word GetDisplayableRange fills in: flags of 3 pass the test in ClickKindAt,
// flags of 1 do not.
constexpr uint32_t kDisplayFieldResult = 2;

// The click kind of a one-character region of a tap kind (fields are ranged apart).
ltn_click_type CharacterClickType(uint32_t kind) {
  switch (kind) {
    case DRenderEngine::kTapFootnote:
      return LTN_CLICK_FOOTNOTE_REFERENCE;
    case DRenderEngine::kTapEndnote:
      return LTN_CLICK_ENDNOTE_REFERENCE;
    case DRenderEngine::kTapComment:
      return LTN_CLICK_COMMENT_REFERENCE;
    case DRenderEngine::kTapDrawnObject:
      return LTN_CLICK_TEXTBOX;
    case DRenderEngine::kTapUnsupported:
    case DRenderEngine::kTapEmptyPicture:
      return LTN_CLICK_OBJECT;
    // Field results land here as well as plain text; ClickRangeOf then sets their type from the
    // field itself, and a type left at LTN_CLICK_NONE makes FillClickRegion produce no region.
    default:
      return LTN_CLICK_NONE;
  }
}

}  // namespace view_click_regions

// Classifies a character by its offset, using the same kind values a hit test reports, so the walk
// and the point lookup can both feed ClickRangeOf. The character type settles most cases; where it
// leaves plain text possible, fieldTest asks for the display flags to tell a field result from
// ordinary text.
BrmResult DLTNView::ClickKindAt(DPagination* pagination, uint32_t viewMode, uint32_t cp, uint32_t* kind) {
  const DomainType story = MapViewModeToDomain(viewMode);
  *kind = DRenderEngine::kTapText;
  IDataProvider::DCharType type = IDataProvider::kCharOrdinary;
  unsigned breakBits = 0;
  BrmResult result = model->GetCharType(story, cp, &type, &breakBits);
  if (result != NO_ERROR) return result;
  bool fieldTest = false;
  switch (type) {
    case IDataProvider::kCharPicture: {
      // A picture is what the layout drew at its place.
      CaretLocation at;
      SelectionInfo hit;
      result = pagination->GetLocationOfCharOffset(viewMode, cp, false, &at);
      // The character's own caret position is hit tested, which turns the offset back into the
      // kind the layout reports there.
      if (result == NO_ERROR) result = pagination->GetCharOffsetAtPoint(viewMode, at.x, at.caretTop, false, &hit);
      if (result != NO_ERROR) return result;
      *kind = hit.charKind;
      // A picture reported as plain text may still sit in a field result, so it goes on to the
      // test below; any other reported kind is final.
      fieldTest = hit.charKind == DRenderEngine::kTapText;
      break;
    }
    case IDataProvider::kCharDrawnObject: {
      // A drawing the model cannot describe counts as an object.
      IDataProvider::DShapeType shape = IDataProvider::kShapeOther;
      model->GetShapeInformation(story, cp, &shape);
      // A picture shape keeps the plain text kind unless the field test finds it inside a field
      // result; shapes that are neither pictures nor text boxes count as objects.
      if (shape == IDataProvider::kShapeGroupWithTextbox || shape == IDataProvider::kShapeTextbox)
        *kind = DRenderEngine::kTapDrawnObject;
      else if (shape == IDataProvider::kShapePicture)
        fieldTest = true;
      else
        *kind = DRenderEngine::kTapUnsupported;
      break;
    }
    case IDataProvider::kCharFootnoteReference:
      *kind = DRenderEngine::kTapFootnote;
      break;
    case IDataProvider::kCharEndnoteReference:
      *kind = DRenderEngine::kTapEndnote;
      break;
    case IDataProvider::kCharCommentReference:
      *kind = DRenderEngine::kTapComment;
      break;
    default:
      // This depends on the order of the DCharType values: a value added after
      // kCharCommentReference is treated as an object, one added before it as possible field text.
      if (type == IDataProvider::kCharNothing || type > IDataProvider::kCharCommentReference)
        *kind = DRenderEngine::kTapUnsupported;
      else
        fieldTest = true;
      break;
  }
  if (!fieldTest) return NO_ERROR;
  unsigned start = 0, end = 0, flags = 0;
  bool shown = false;
  result = model->GetDisplayableRange(story, cp, &start, &end, &shown, &flags);
  if (result == NO_ERROR && (flags & view_click_regions::kDisplayFieldResult) != 0)
    *kind = DRenderEngine::kTapFieldResult;
  return result;
}

// Gives the half-open range and click type of the region holding cp. A character at 10 gives 10 to
// 11; a field with its begin mark at 10 and end mark at 40 gives 10 to 41 for a cp of 25.
BrmResult DLTNView::ClickRangeOf(DomainType story, uint32_t cp, uint32_t kind, uint32_t* start, uint32_t* end,
                                 ltn_click_type* type) {
  *start = cp;
  *end = cp + 1;
  *type = view_click_regions::CharacterClickType(kind);
  if (kind != DRenderEngine::kTapFieldResult) return NO_ERROR;
  DFieldInfo field;
  const BrmResult result = model->GetFieldInformation(story, cp, &field);
  if (result != NO_ERROR) return result;
  // Other field types keep LTN_CLICK_NONE, yet their range is still widened below, which lets the
  // walk step over them in one move.
  if (field.GetType() == DFieldInfo::kExternalHyperlink)
    *type = LTN_CLICK_EXTERNAL_HYPERLINK;
  else if (field.GetType() == DFieldInfo::kInternalHyperlink)
    *type = LTN_CLICK_INTERNAL_HYPERLINK;
  // The whole field, from its begin mark through its end mark.
  if (field.positions[0] <= cp && field.positions[2] >= cp) {
    *start = field.positions[0];
    *end = field.positions[2] + 1;
  }
  return NO_ERROR;
}

// The caller must clear the region first, since it is written only once the rectangles are known.
// The range is handed back even when there is no region, because the walk needs it to move on.
BrmResult DLTNView::FillClickRegion(DPagination* pagination, uint32_t viewMode, uint32_t cp, uint32_t kind,
                                    ltn_click_region* region, uint32_t* start, uint32_t* end) {
  ltn_click_type type = LTN_CLICK_NONE;
  BrmResult result = ClickRangeOf(MapViewModeToDomain(viewMode), cp, kind, start, end, &type);
  // Having no region is not an error here, so callers that care must look at region->kind as well
  // as the result.
  if (result != NO_ERROR || type == LTN_CLICK_NONE) return result;
  CharRegion drawn;
  result = pagination->GetRegionForCharacterRange(viewMode, *start, *end, &drawn);
  if (result != NO_ERROR) return result;
  region->kind = type;
  // A range drawn in five rectangles reports only the first three.
  region->count = std::min<uint32_t>(drawn.count, 3);
  for (uint32_t i = 0; i < region->count; ++i) region->rects[i] = drawn.rects[i];
  return NO_ERROR;
}

BrmResult DLTNView::GetCurrentClickRegion(DPagination* pagination, ltn_view_mode viewMode, int32_t x, int32_t y,
                                          ltn_click_region* region) {
  if (region == nullptr) return generalErrInvalidParameter;
  *region = ltn_click_region{};
  if (!Owns(pagination) || model == nullptr || viewMode >= kNumViewModes) return wpViewErrInvalidParam;
  SelectionInfo hit;
  const BrmResult result = pagination->GetCharOffsetAtPoint(viewMode, x, y, false, &hit);
  if (result != NO_ERROR) return result;
  // A point that meets no character succeeds with an empty region, whereas plain text gives
  // wpViewErrItemNotFound.
  if (hit.charOffset == kLayoutUnset) return NO_ERROR;
  if (hit.charKind == DRenderEngine::kTapText) return wpViewErrItemNotFound;
  uint32_t start = 0, end = 0;
  return FillClickRegion(pagination, viewMode, hit.charOffset, hit.charKind, region, &start, &end);
}

// The walk starts beside the region under the point (the character itself when it is plain text)
// and passes over text that is not shown (a link's hidden field code and marks) and over fields
// that lead nowhere.
BrmResult DLTNView::WalkClickRegions(DPagination* pagination, ltn_view_mode viewMode, int32_t x, int32_t y,
                                     bool forward, ltn_click_region* region) {
  if (region == nullptr) return generalErrInvalidParameter;
  *region = ltn_click_region{};
  if (!Owns(pagination) || model == nullptr || viewMode >= kNumViewModes) return wpViewErrInvalidParam;
  SelectionInfo hit;
  BrmResult result = pagination->GetCharOffsetAtPoint(viewMode, x, y, false, &hit);
  if (result != NO_ERROR) return result;
  if (hit.charOffset == kLayoutUnset) return NO_ERROR;
  const DomainType story = MapViewModeToDomain(viewMode);
  uint32_t storyStart = 0, storyEnd = 0;
  result = model->GetDomainRange(story, &storyStart, &storyEnd);
  if (result != NO_ERROR) return result;
  uint32_t hereStart = hit.charOffset, hereEnd = hit.charOffset + 1;
  ltn_click_type hereType = LTN_CLICK_NONE;
  // Only the range is needed from this call; it keeps the walk from finding the region under the
  // point again.
  if (hit.charKind != DRenderEngine::kTapText) {
    result = ClickRangeOf(story, hit.charOffset, hit.charKind, &hereStart, &hereEnd, &hereType);
    if (result != NO_ERROR) return result;
  }
  // Going forward, cp is the next character to look at; going backward it is one past it, hence
  // the decrement at the top of the loop. From a region of 10 to 41 the first character examined
  // is 41 or 9.
  uint32_t cp = forward ? hereEnd : hereStart;
  while (forward ? cp < storyEnd : cp > storyStart) {
    if (!forward) --cp;
    unsigned runStart = 0, runEnd = 0, flags = 0;
    bool shown = false;
    result = model->GetDisplayableRange(story, cp, &runStart, &runEnd, &shown, &flags);
    if (result != NO_ERROR) return result;
    if (!shown) {
      // A run that does not hold the character ends the walk rather than holding it.
      if (forward ? runEnd <= cp : runStart > cp) return NO_ERROR;
      // For a hidden run of 20 to 30, the forward walk resumes at 30 and the backward one at 19,
      // after the decrement.
      cp = forward ? runEnd : runStart;
      continue;
    }
    uint32_t kind = DRenderEngine::kTapText;
    result = ClickKindAt(pagination, viewMode, cp, &kind);
    if (result != NO_ERROR) return result;
    if (kind == DRenderEngine::kTapText) {
      // The backward walk has already stepped at the top of the loop.
      if (forward) ++cp;
      continue;
    }
    // FillClickRegion widens these to the whole field. For a field of 50 to 81 met at 60 that
    // leads nowhere, the walk goes on at 81 or at 49, and the max and min below keep it moving by
    // at least one character.
    uint32_t start = cp, end = cp + 1;
    result = FillClickRegion(pagination, viewMode, cp, kind, region, &start, &end);
    if (result != NO_ERROR || region->kind != LTN_CLICK_NONE) return result;
    // A field that leads nowhere (a page reference, a table of contents) is passed over whole.
    cp = forward ? std::max(end, cp + 1) : std::min(start, cp);
  }
  // Reaching the edge of the story is a success, with the region left at LTN_CLICK_NONE.
  return NO_ERROR;
}

BrmResult DLTNView::GetNextClickRegion(DPagination* pagination, ltn_view_mode viewMode, int32_t x, int32_t y,
                                       ltn_click_region* region) {
  return WalkClickRegions(pagination, viewMode, x, y, true, region);
}

BrmResult DLTNView::GetPreviousClickRegion(DPagination* pagination, ltn_view_mode viewMode, int32_t x, int32_t y,
                                           ltn_click_region* region) {
  return WalkClickRegions(pagination, viewMode, x, y, false, region);
}

}  // namespace lettrino
