// Selecting with the pointer: the caret, word or paragraph under a tap, and drags that extend the
// selection from where the pointer went down.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "lettrino-engine/host/DAppState.h"
#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/layout/TableRows.h"
#include "lettrino-engine/lines/DRenderEngine.h"
#include "lettrino-engine/model/ISelectionChanger.h"
#include "lettrino-engine/store/fields/DFieldInfo.h"
#include "lettrino-engine/store/format/Revision.h"
#include "lettrino-engine/view/DLTNView.h"
#include "lettrino-engine/view/EditableRangeCache.h"
#include "lettrino-engine/view/ViewUtilities.h"
#include "lettrino-engine/host/IPlatformExtender.h"

namespace lettrino {

namespace view_pointer {

constexpr uint32_t kFlagAfterLineEnd = 2;
// MouseUp passes this when it replays the press on a marked contents entry. MouseDown then skips
// the field test, so the entry is not marked a second time, and collapses the range to a caret.
constexpr uint32_t kFlagPlainCaret = 4;
// How far the pointer may move from a marked table-of-contents entry and keep it marked.
constexpr int32_t kFieldTapSlack = 5;
constexpr auto kSourcePointer = static_cast<SelectionSourceType>(1);

}  // namespace view_pointer

int32_t DLTNView::EditMode() const {
  DAppState* state = platformExtender != nullptr ? platformExtender->GetAppState() : nullptr;
  return state != nullptr ? state->GetAppEditMode() : DAppState::kEditModeNormal;
}

// gestureStory and gestureViewMode keep their old values here; they are read while a gesture is
// live, and MouseDown sets them together with the anchor. Unsetting pointerDownX also switches off
// the backward case in GetCurrentMouseRange.
void DLTNView::ResetGesture() {
  anchorTableLevel = anchorStart = anchorEnd = kUnset;
  pointerDownX = pointerDownY = goalX = static_cast<int32_t>(kUnset);
  pointerUnit = 0;
  caretAtLineEnd = false;
  fieldTapPending = false;
}

// Widens one offset to the unit chosen in pointerUnit (0 character, 1 word, 2 paragraph), which
// MouseDown must set first. In a backward drag the pair comes back swapped, with start above end,
// so callers must not rely on its order.
BrmResult DLTNView::GetCurrentMouseRange(DomainType story, uint32_t level, uint32_t offset, bool atLineEnd,
                                         uint32_t* start, uint32_t* end) {
  // While MouseDown runs, pointerDownX is still kUnset, so a press counts as forward.
  const bool backward = pointerDownX != static_cast<int32_t>(kUnset) && anchorStart != kUnset && offset < anchorStart;
  *start = *end = offset;
  BrmResult result = NO_ERROR;
  if (pointerUnit == 1) {
    // If a word at 10 to 15 ends its line, a point past that line can give offset 15, where the
    // next word starts. The second lookup, at 14, then returns 10 to 15.
    result = GetRestrictedVisibleWordBounds(model, story, level, offset, true, start, end);
    // A point past the end of a line means the word ending that line, not the next line's first.
    if (result == NO_ERROR && !backward && atLineEnd && offset == *start && offset > 0)
      result = GetRestrictedVisibleWordBounds(model, story, level, offset - 1, true, start, end);
  } else if (pointerUnit == 2) {
    result = GetRestrictedVisibleParagraphBounds(model, story, level, offset, start, end);
  }
  // Words and paragraphs keep their own bounds; a revision replaces the range in the character
  // unit.
  if (result == NO_ERROR && pointerUnit == 0) result = SelectIfRevision(story, start, end);
  // A protected run (a field's result) is taken whole: each end leaves it outward.
  unsigned storyStart = 0, storyEnd = 0;
  if (result == NO_ERROR) result = model->GetDomainRange(story, &storyStart, &storyEnd);
  // An offset at the story's end is left alone, because SlideToEditableOffset would look up the
  // character before it. With a story ending at 100 and a protected run at 90 to 100, a start of
  // 100 would otherwise jump back to 90.
  if (result == NO_ERROR && *start < storyEnd)
    result = SlideToEditableOffset(model, &editableCache, story, start, true);
  if (result == NO_ERROR && *end < storyEnd) result = SlideToEditableOffset(model, &editableCache, story, end, false);
  if (backward) std::swap(*start, *end);
  return result;
}

// Replaces the range with that of the revision at *start, unless the mode is caret-only or normal.
// Both offsets stay as they were when there is no revision or a lookup fails.
BrmResult DLTNView::SelectIfRevision(DomainType story, uint32_t* start, uint32_t* end) {
  const int32_t mode = EditMode();
  if (mode == DAppState::kEditModeCaretOnly || mode == DAppState::kEditModeNormal) return NO_ERROR;
  Revision revision;
  BrmResult result = model->GetRevision(story, *start, &revision);
  if (result != NO_ERROR || revision.kind == Revision::kNone) return result;
  DomainType revisionStory = kDomainNone;
  unsigned revisionStart = 0, revisionEnd = 0;
  result = model->GetDomainAndCharRangeOfRevision(revision, &revisionStory, &revisionStart, &revisionEnd);
  if (result != NO_ERROR) return result;
  *start = revisionStart;
  *end = revisionEnd;
  return NO_ERROR;
}

// Cuts a range to the text box holding anchor and keeps its direction; other stories pass through
// unchanged. With a box at 20 to 30 and the anchor at 25, a range of 25 to 50 becomes 25 to 30,
// and 50 to 25 becomes 30 to 25.
BrmResult DLTNView::ClipToTextbox(DomainType story, uint32_t anchor, uint32_t* start, uint32_t* end) {
  if (story != kDomainTextbox) return NO_ERROR;
  unsigned boxStart = 0, boxEnd = 0;
  const BrmResult result = model->GetTextboxRangeByOffset(story, anchor, &boxStart, &boxEnd);
  if (result != NO_ERROR) return result;
  // An empty box has no character for a caret to stand on, and boxEnd - 1 below needs at least
  // one.
  if (boxStart == boxEnd) return wpViewErrMouseInDeletedTextbox;
  const bool forward = *start <= *end;
  uint32_t low = std::max<uint32_t>(std::min(*start, *end), boxStart);
  uint32_t high = std::min<uint32_t>(std::max(*start, *end), boxEnd);
  if (low > high) low = high;
  // A caret may not stand at the box's end: in a box of 20 to 30 it moves from 30 to 29, while a
  // range of 25 to 30 is kept.
  if (low == boxEnd && high == boxEnd) low = high = boxEnd - 1;
  *start = forward ? low : high;
  *end = forward ? high : low;
  return NO_ERROR;
}

// Starts a gesture: it finds the offset under the point, widens it, clips it to its text box, sets
// the selection, and then records the anchor that MouseMove extends from. A failure before that
// last step leaves anchorStart at kUnset, so later moves do nothing.
BrmResult DLTNView::MouseDown(DPagination* pagination, ltn_view_mode viewMode, uint32_t button, uint32_t clickCount,
                              uint32_t flags, const DPoint& point, bool* changed) {
  if (changed == nullptr) return wpViewErrInvalidParam;
  // The reset comes before the button test, so pressing another button also ends the gesture and
  // drops the anchor MouseUp kept for Shift movements.
  ResetGesture();
  anchorStart = kUnset;
  if (button != 0) return NO_ERROR;
  *changed = true;
  if (!Owns(pagination) || selectionChanger == nullptr || viewMode >= kNumViewModes) return wpViewErrInvalidParam;
  SelectionInfo hit;
  BrmResult result =
      pagination->GetCharOffsetAtPoint(viewMode, point.x, point.y, (flags & view_pointer::kFlagAfterLineEnd) != 0, &hit);
  if (result != NO_ERROR) return result;
  const int32_t mode = EditMode();
  // Two clicks choose words and three or more choose paragraphs, but the character-select and
  // spell-check modes stay with characters whatever the count.
  pointerUnit = mode == DAppState::kEditModeCharacterSelect || mode == DAppState::kEditModeSpellCheck || clickCount <= 1
                    ? 0
                    : (clickCount == 2 ? 1 : 2);
  const DomainType story = MapViewModeToDomain(viewMode);
  uint32_t start = hit.offset, end = hit.offset;
  bool contentsEntry = false;
  if (hit.charKind == DRenderEngine::kTapFieldResult && (flags & view_pointer::kFlagPlainCaret) == 0) {
    DFieldInfo field;
    result = GetTappedOnField(story, hit.tableLevel, hit.charOffset, &field, &contentsEntry);
  }
  if (result == NO_ERROR && contentsEntry) {
    // A table-of-contents entry is marked whole until the pointer comes up.
    result = GetRestrictedVisibleParagraphBounds(model, story, hit.tableLevel, hit.offset, &start, &end);
  } else if (result == NO_ERROR) {
    result = GetCurrentMouseRange(story, hit.tableLevel, hit.offset, false, &start, &end);
    // A revision or protected run may have widened the range, so the plain caret is forced here,
    // at its start.
    if (result == NO_ERROR && (flags & view_pointer::kFlagPlainCaret) != 0) end = start;
  }
  if (result == NO_ERROR) result = ClipToTextbox(story, hit.offset, &start, &end);
  const DSelection selection{start, end};
  if (result == NO_ERROR)
    result = selectionChanger->SetSelection(story, 1, &selection, view_pointer::kSourcePointer, kNoLimit, kNoLimit);
  if (result != NO_ERROR) return result;
  anchorTableLevel = hit.tableLevel;
  anchorStart = std::min(start, end);
  anchorEnd = std::max(start, end);
  pointerDownX = point.x;
  pointerDownY = point.y;
  caretAtLineEnd = hit.atLineEnd;
  fieldTapPending = contentsEntry;
  gestureStory = story;
  gestureViewMode = viewMode;
  return NO_ERROR;
}

// Extends the selection from the recorded anchor to the point. The press's view mode and story are
// used throughout, so a drag cannot switch stories midway.
BrmResult DLTNView::MouseMove(DPagination* pagination, const DPoint& point, bool* changed) {
  if (changed == nullptr) return wpViewErrInvalidParam;
  *changed = false;
  if (anchorStart == kUnset) return NO_ERROR;
  *changed = true;
  if (!Owns(pagination) || selectionChanger == nullptr) return wpViewErrInvalidParam;
  if (fieldTapPending) {
    // A marked table-of-contents entry stays for small moves; a larger one drags characters from
    // the pointer-down point.
    if (std::abs(point.x - pointerDownX) <= view_pointer::kFieldTapSlack &&
        std::abs(point.y - pointerDownY) <= view_pointer::kFieldTapSlack)
      return NO_ERROR;
    // MouseUp replays the press as a plain caret, which clears fieldTapPending and records a new
    // anchor with the character unit. The code below then drags from that anchor. A move of 5 on
    // both axes keeps the mark; 6 on either one gets here.
    const BrmResult ended = MouseUp(pagination, DPoint{pointerDownX, pointerDownY}, changed);
    *changed = true;
    if (ended != NO_ERROR) return ended;
  }
  SelectionInfo hit;
  BrmResult result = pagination->GetCharOffsetAtPoint(gestureViewMode, point.x, point.y, true, &hit);
  uint32_t low = 0, high = 0;
  if (result == NO_ERROR) result = DragRange(pagination, hit, &low, &high);
  // Clipping goes by the anchor's box, so a pointer that strays into another box cannot carry the
  // selection there.
  if (result == NO_ERROR) result = ClipToTextbox(gestureStory, anchorStart, &low, &high);
  if (result != NO_ERROR) return result;
  // The moving end goes second: with the anchor at 40 and the point at 12, the selection runs from
  // high to low.
  const bool backward = hit.offset < anchorStart;
  const DSelection selection = backward ? DSelection{high, low} : DSelection{low, high};
  return selectionChanger->SetSelection(gestureStory, 1, &selection, view_pointer::kSourcePointer, kNoLimit, kNoLimit);
}

// Works out the span in two passes: the table rules for the rough span decide whether both sides
// grow to cells, rows or the pointer unit, and low and high then enclose both grown sides. The
// anchor's own word or cell thus stays selected when the drag turns back past it.
BrmResult DLTNView::DragRange(DPagination* pagination, const SelectionInfo& hit, uint32_t* low, uint32_t* high) {
  // The inclusive ranges of anchor and point; the potential selection runs from the earlier start
  // to the last character of the range starting later (one past it when that is one character).
  uint32_t anchorFirst = 0, anchorLast = 0, pointFirst = 0, pointLast = 0;
  GetAdjustedRange(anchorStart, anchorEnd, caretAtLineEnd && anchorStart > 0, &anchorFirst, &anchorLast);
  GetAdjustedRange(hit.offset, hit.secondOffset, hit.atLineEnd && hit.offset > 0, &pointFirst, &pointLast);
  const bool pointLater = pointFirst > anchorFirst;
  const uint32_t laterFirst = pointLater ? pointFirst : anchorFirst;
  const uint32_t laterLast = pointLater ? pointLast : anchorLast;
  SelectionRules rules;
  // With the anchor at 10 and the point at 25, one character each, the rules are asked for 10 to
  // 26; if the later range is 25 to 28, they are asked for 10 to 28.
  BrmResult result = pagination->GetSelectionRules(gestureViewMode, std::min(anchorFirst, pointFirst),
                                                   laterFirst == laterLast ? laterLast + 1 : laterLast, &rules);
  if (result != NO_ERROR) return result;
  // The first pair is the anchor's side and the second the point's. Either may be reversed, which
  // the minimum and maximum over all four absorb: 30, 35 and 18, 12 give 12 to 35.
  uint32_t ends[4] = {};
  if (rules.level > 0 && rules.wholeCells && !rules.wholeRows) {
    result = model->GetCellRange(gestureStory, anchorStart, rules.level, &ends[0], &ends[1]);
    if (result == NO_ERROR) result = model->GetCellRange(gestureStory, hit.offset, rules.level, &ends[2], &ends[3]);
  } else if (rules.level > 0 && rules.wholeRows) {
    wdSmallTAP row;
    result = ReadTableRow(model, gestureStory, anchorStart, rules.level, &ends[0], &ends[1], &row);
    if (result == NO_ERROR) result = ReadTableRow(model, gestureStory, hit.offset, rules.level, &ends[2], &ends[3], &row);
  } else {
    result = DragSideRange(pagination, rules.level, anchorTableLevel, anchorStart, caretAtLineEnd, &ends[0], &ends[1]);
    if (result == NO_ERROR)
      result = DragSideRange(pagination, rules.level, hit.tableLevel, hit.offset, hit.atLineEnd, &ends[2], &ends[3]);
  }
  if (result != NO_ERROR) return result;
  *low = *std::min_element(ends, ends + 4);
  *high = *std::max_element(ends, ends + 4);
  // Growing the sides may have brought in more of a table, so the rules are asked again for the
  // final span, unless whole rows are already settled.
  if (!rules.wholeRows) result = pagination->GetSelectionRules(gestureViewMode, *low, *high, &rules);
  if (result != NO_ERROR || rules.level == 0 || !rules.wholeRows) return result;
  return ExtendToMergedRowStart(rules.level, low);
}

// Takes the whole row when the pagination reports one at the rules' level, otherwise the pointer
// unit at the side's own table level. Row bounds still have to leave protected runs outward, as
// GetCurrentMouseRange does for its own ranges.
BrmResult DLTNView::DragSideRange(DPagination* pagination, uint32_t level, uint32_t unitLevel, uint32_t offset,
                                  bool atLineEnd, uint32_t* start, uint32_t* end) {
  bool isRow = false;
  BrmResult result = pagination->ConditionallyGetRowBounds(gestureViewMode, level, offset, start, end, &isRow);
  if (result != NO_ERROR) return result;
  if (!isRow) return GetCurrentMouseRange(gestureStory, unitLevel, offset, atLineEnd, start, end);
  result = SlideToEditableOffset(model, &editableCache, gestureStory, start, true);
  if (result == NO_ERROR) result = SlideToEditableOffset(model, &editableCache, gestureStory, end, false);
  return result;
}

// Moves *start up to the row where a vertical merge in the first column begins, so the selection
// does not cut the merged cell. With rows starting at 100, 140 and 180 and the lower two
// continuing the merge, 180 becomes 100. If the first row cannot be read, *start is unchanged; a
// failure further up just stops the walk.
BrmResult DLTNView::ExtendToMergedRowStart(uint32_t level, uint32_t* start) {
  uint32_t rowStart = 0, rowEnd = 0;
  wdSmallTAP row;
  BrmResult result = ReadTableRow(model, gestureStory, *start, level, &rowStart, &rowEnd, &row);
  while (result == NO_ERROR && rowStart > 0 && row.itcMac > 0 && ContinuesVerticalMerge(row.rgtc[0])) {
    uint32_t aboveStart = 0, aboveEnd = 0;
    wdSmallTAP above;
    // The row above must end where this one starts: text before the table ends the walk.
    if (ReadTableRow(model, gestureStory, rowStart - 1, level, &aboveStart, &aboveEnd, &above) != NO_ERROR ||
        aboveEnd != rowStart)
      break;
    rowStart = aboveStart;
    row = above;
  }
  if (result == NO_ERROR) *start = rowStart;
  return result;
}

BrmResult DLTNView::MouseUp(DPagination* pagination, const DPoint&, bool* changed) {
  if (changed != nullptr) *changed = true;
  if (fieldTapPending) {
    // The marked entry becomes a caret at the pointer-down point.
    bool redrawn = false;
    // The temporary DPoint copies the coordinates before MouseDown resets the fields they come
    // from. The gesture is live again afterwards, which MouseMove needs to go on dragging.
    return MouseDown(pagination, static_cast<ltn_view_mode>(gestureViewMode), 0, 1, view_pointer::kFlagPlainCaret,
                     DPoint{pointerDownX, pointerDownY}, &redrawn);
  }
  const uint32_t keep = anchorStart;
  ResetGesture();
  anchorStart = keep;  // a following Shift movement extends from here
  return NO_ERROR;
}

}  // namespace lettrino
