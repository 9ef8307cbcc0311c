/*
 * Turns the model's selection into flat character offsets, brings it into view, and passes mouse,
 * caret and edit events to the child blocks. Showing a selection runs in three steps: choose the
 * range and test its visibility, find a scroll distance by asking the child that holds the
 * important offset, then scroll by that distance or jump. Children on screen live in onscreenList;
 * those built while searching past the screen go to preparedList, which is cleared before a new
 * search and after an edit. Character ranges run from a start that belongs to the block to an end
 * that does not.
 */
#include <algorithm>
#include <cstdlib>

#include "lanternarium-engine/flow/DViewBlockManager.h"
#include "lanternarium-engine/host/DAppState.h"
#include "lanternarium-engine/model/DPowerPointFlattener.h"
#include "lanternarium-engine/model/IDataProvider.h"
#include "lanternarium-engine/model/PptSelection.h"

namespace lanternarium {

namespace {

constexpr uint32_t kLeftButton = 0;

// Works on a copy, so callers keep the direction in which the selection was made and still get
// first <= second for range tests.
PptCharOffsetSelection Ordered(const PptCharOffsetSelection& selection) {
  PptCharOffsetSelection ordered = selection;
  DViewBlock::ConvertSelectionLeftToRight(&ordered);
  return ordered;
}

}  // namespace

// Each end becomes the flat start of its text block plus the offset inside that block: a block
// that starts at 120 and an offset of 5 give 125. The result is zeroed before the first step that
// can fail and filled after the last, so a caller that gets an error sees 0, 0 and not half a
// selection. The two ends are not put in order here.
BrmResult DViewBlockManager::GetCharOffsetSelection(PptCharOffsetSelection* out) {
  if (out == nullptr) return ssViewErrInvalidParam;
  *out = PptCharOffsetSelection{0, 0};
  if (helpers == nullptr || helpers->dataProvider == nullptr || flattener == nullptr) return ssViewErrInvalidParam;
  PptSelection selection{};
  BrmResult result = helpers->dataProvider->GetSelection(&selection);
  if (result != NO_ERROR) return result;
  if (!IsValidSelection(&selection)) return ssViewErrInvalidParam;
  uint32_t first = 0, second = 0, ignored = 0;
  // The last argument receives the end of the block, which is not needed for placing an offset
  // inside it.
  result = flattener->MapSlideIdToCharOffset(selection.start.slide, selection.start.block, &first, &ignored);
  if (result == NO_ERROR) {
    result = flattener->MapSlideIdToCharOffset(selection.end.slide, selection.end.block, &second, &ignored);
  }
  if (result != NO_ERROR) return result;
  *out = PptCharOffsetSelection{first + selection.start.offset, second + selection.end.offset};
  return NO_ERROR;
}

// Picks the one character that has to be in view, which decides the child to ask and the place to
// jump to. Both this and the visibility test rely on it, so they agree on the same child.
uint32_t DViewBlockManager::GetImportantSelectionOffset(const PptCharOffsetSelection& selection,
                                                        ShowSelectionParams params) {
  const PptCharOffsetSelection ordered = Ordered(selection);
  if (GetNormalizedSelectionEnd(params.endType, selection) == kSelectionLaterEnd) {
    // The second offset lies just after the selection, so the last selected character is one
    // before it: 10 to 15 gives 14. A caret at 10 to 10 has no such character and keeps 10;
    // subtracting there could name the previous block.
    return ordered.second > ordered.first ? ordered.second - 1 : ordered.second;
  }
  return ordered.first;
}

// An error and a selection that needs no scrolling both end here, the second with NO_ERROR.
BrmResult DViewBlockManager::ShowSelection(ShowSelectionParams params) {
  PptCharOffsetSelection selection{};
  bool show = false;
  const BrmResult result = GetSelectionToShow(params, &selection, &show);
  if (result != NO_ERROR || !show) return result;
  return ShowCharOffsetSelection(selection, params);
}

// Sets show when the range in out is not fully visible. Mode 0 tests and shows the selection as it
// is, mode 2 first reduces it with GetDesiredSelection and tests the reduced range, and mode 1
// tests the whole selection and reduces it just when no part can be seen. In mode 1, out is left
// untouched when the selection is already visible.
BrmResult DViewBlockManager::GetSelectionToShow(ShowSelectionParams params, PptCharOffsetSelection* out, bool* show) {
  if (out == nullptr || show == nullptr) return ssViewErrInvalidParam;
  *show = false;
  PptCharOffsetSelection selection{};
  BrmResult result = GetCharOffsetSelection(&selection);
  if (result != NO_ERROR) return result;
  SelectionVisibility visibility = kSelectionNotVisible;
  switch (params.mode) {
    case 0:
      *out = selection;
      result = DetermineSelectionVisibility(selection, params, onscreen.width, onscreen.height, &visibility);
      *show = visibility != kSelectionVisible;
      return result;
    case 1:
      result = DetermineSelectionVisibility(selection, params, onscreen.width, onscreen.height, &visibility);
      if (result != NO_ERROR || visibility == kSelectionVisible) return result;
      *show = true;
      // A partly visible selection is shown whole, without the reduction below.
      if (visibility == kSelectionPartlyVisible) {
        *out = selection;
        return NO_ERROR;
      }
      return GetDesiredSelection(&selection, params.endType, false, out);
    case 2:
      result = GetDesiredSelection(&selection, params.endType, false, out);
      if (result == NO_ERROR) result = DetermineSelectionVisibility(*out, params, onscreen.width, onscreen.height, &visibility);
      *show = visibility != kSelectionVisible;
      return result;
    default:
      return ssViewErrInvalidParam;
  }
}

// Modes 0 and 2 leave the answer to the child with the important offset. Mode 1 compares the whole
// range with the span of the children on screen and asks a child just when one block decides the
// matter.
BrmResult DViewBlockManager::DetermineSelectionVisibility(const PptCharOffsetSelection& selection,
                                                          ShowSelectionParams params, int width, int height,
                                                          SelectionVisibility* out) {
  if (out == nullptr) return ssViewErrInvalidParam;
  *out = kSelectionNotVisible;
  if (params.mode == 0 || params.mode == 2) {
    DViewBlock* child = nullptr;
    // An important offset that no child on screen holds is an ordinary answer, not a failure: out
    // stays at not visible.
    if (onscreenList->GetBlockFromCharOffset(GetImportantSelectionOffset(selection, params), &child, nullptr) !=
        NO_ERROR) {
      return NO_ERROR;
    }
    return child->DetermineSelectionVisibility(selection, params, width, height, out);
  }
  if (params.mode != 1) return ssViewErrInvalidParam;
  DViewBlock* first = onscreenList->GetFront();
  DViewBlock* last = onscreenList->GetBack();
  if (first == nullptr) return NO_ERROR;
  const PptCharOffsetSelection s = Ordered(selection);
  // A selection that runs past both edges fills the screen, and no scroll could show more of it,
  // so it counts as visible.
  if (s.first < first->GetStart() && s.second > last->GetEnd()) {
    *out = kSelectionVisible;
    return NO_ERROR;
  }
  // The end offset is outside the range, so a selection that ends exactly where the first child
  // starts does not overlap it. A caret has no width and needs its own test: with children
  // covering 10 to 30, a caret at 10 counts, while one at 30 does not.
  const bool overlaps = s.first < last->GetEnd() &&
                        (s.second > first->GetStart() || (s.first == s.second && s.first == first->GetStart()));
  if (!overlaps) return NO_ERROR;
  DViewBlock* a = nullptr;
  DViewBlock* b = nullptr;
  const uint32_t lastOffset = s.second > s.first ? s.second - 1 : s.second;
  // The results are ignored on purpose; a pointer that stays null marks an end that lies outside
  // the children on screen.
  onscreenList->GetBlockFromCharOffset(s.first, &a, nullptr);
  onscreenList->GetBlockFromCharOffset(lastOffset, &b, nullptr);
  if (a != nullptr && a == b) return a->DetermineSelectionVisibility(selection, params, width, height, out);
  if (a != nullptr && b != nullptr) {
    *out = kSelectionVisible;
    return NO_ERROR;
  }
  // One end outside the children: accepted only next to the edge it lies beyond.
  if ((a == nullptr && b == first) || (b == nullptr && a == last)) {
    DViewBlock* inside = a != nullptr ? a : b;
    return inside->DetermineSelectionVisibility(selection, params, width, height, out);
  }
  *out = kSelectionVisible;
  return NO_ERROR;
}

// Converts the place found into movement: an unknown scroll amount means a jump to an offset, zero
// means nothing to do, and another value is a scroll within the view.
BrmResult DViewBlockManager::ShowCharOffsetSelection(const PptCharOffsetSelection& selection,
                                                     ShowSelectionParams params) {
  LocateSelectionVertParams locate{};
  // The budget is the largest distance worth scrolling, one pixel less than the window: 100 pixels
  // give 99. With no height there is nothing on screen to compare with, so the scroll position
  // picks the side to search: 1 searches below, 2 above.
  if (onscreen.height > 0) {
    locate.budget = onscreen.height - 1;
  } else if (onscreen.scrollOffset == start && onscreen.scrollPixel == 0) {
    locate.direction = 1;
  } else if (onscreen.scrollOffset == kUnknownOffset) {
    locate.direction = 2;
  }
  locate.windowHeight = onscreen.height;
  locate.flag = 1;
  BrmResult result = LocateSelectionVertically(selection, params, &locate);
  if (result != NO_ERROR) return result;
  if (locate.scrollAmount == kUnknownPosition) return JumpVertically(locate.jumpOffset, locate.jumpPixel);
  if (locate.scrollAmount != 0) return ScrollWithinSelf(kAxisVertical, locate.scrollAmount);
  return NO_ERROR;
}

// A child on screen that holds the important offset answers directly. Otherwise the search goes
// above or below the screen, and if it ends with no distance inside the budget, the important
// offset itself becomes the jump target.
BrmResult DViewBlockManager::LocateSelectionVertically(const PptCharOffsetSelection& selection,
                                                       ShowSelectionParams params, LocateSelectionVertParams* out) {
  if (out == nullptr) return ssViewErrInvalidParam;
  out->windowTop = onscreen.y;
  out->windowHeight = onscreen.height;
  const uint32_t important = GetImportantSelectionOffset(selection, params);
  DViewBlock* holder = nullptr;
  if (onscreenList->GetBlockFromCharOffset(important, &holder, nullptr) == NO_ERROR) {
    return holder->LocateSelectionVertically(selection, params, out);
  }
  DViewBlock* first = onscreenList->GetFront();
  DViewBlock* last = onscreenList->GetBack();
  bool above = out->direction == 2;
  // The offset is known not to be on screen here, so being before the end of the last child puts
  // it above the first one. With no children the search above returns at once and the caller falls
  // back to a jump.
  if (out->direction == 0) above = last == nullptr || important < last->GetEnd();
  const BrmResult result = above ? LocateSelectionAboveScreen(selection, params, first, out)
                                 : LocateSelectionBelowScreen(selection, params, last, out);
  if (result != NO_ERROR || out->scrollAmount != kUnknownPosition) return result;
  out->jumpOffset = important;
  out->jumpPixel = 0;
  return NO_ERROR;
}

// The child must be given its place first, because the distance it reports depends on where it
// lies. A distance over the budget is turned into unknown, which leads the caller to jump.
BrmResult DViewBlockManager::LocateInPreparedChild(DViewBlock* child, int y, const PptCharOffsetSelection& selection,
                                                   ShowSelectionParams params, LocateSelectionVertParams* out) {
  BrmResult result = SetViewBlockLocation(child, y, 0, child->GetStart(), 0);
  if (result == NO_ERROR) result = child->LocateSelectionVertically(selection, params, out);
  if (result == NO_ERROR && std::abs(out->scrollAmount) > out->budget) out->scrollAmount = kUnknownPosition;
  return result;
}

// Walks down from the last child, building and measuring blocks until one holds the important
// offset, the flow ends or the budget is used up. In the last two cases the scroll amount stays
// unknown.
BrmResult DViewBlockManager::LocateSelectionBelowScreen(const PptCharOffsetSelection& selection,
                                                        ShowSelectionParams params, DViewBlock* last,
                                                        LocateSelectionVertParams* out) {
  out->scrollAmount = kUnknownPosition;
  const uint32_t important = GetImportantSelectionOffset(selection, params);
  int top = Bottom();
  uint32_t next = start;
  if (last != nullptr) {
    int hidden = 0;
    const BrmResult result =
        last->PrepareForExpansion(kExpandPrepare, kAxisVertical, out->budget + 1, &hidden, nullptr, kUnknownOffset);
    if (result != NO_ERROR) return result;
    top = last->Onscreen().y + last->Onscreen().height + hidden;
    next = last->GetEnd();
  }
  // The children measured on the way are kept below the bottom for the scroll that shows the selection.
  preparedList->Clear();
  while (next < end && top - Bottom() <= out->budget) {
    DViewBlock* child = nullptr;
    BrmResult result = CreateViewBlock(&child, next);
    // Once the push succeeds the list owns the child, so the later error returns must not delete
    // it. Before that, it is still ours to free.
    if (result == NO_ERROR) result = preparedList->PushBack(child);
    if (result != NO_ERROR) {
      delete child;
      return result;
    }
    if (child->Holds(important)) return LocateInPreparedChild(child, top, selection, params, out);
    int height = 0;
    result = child->CalculateDocHeight(&height, 0);
    if (result == NO_ERROR) result = SetViewBlockLocation(child, top, 0, child->GetStart(), 0);
    if (result != NO_ERROR) return result;
    next = child->GetEnd();
    top += height;
  }
  return NO_ERROR;
}

// The mirror of the search below, walking up from the first child. The distance asked for is
// negative, and the hidden amount is added to the top edge, so bottom moves up as hidden text is
// found.
BrmResult DViewBlockManager::LocateSelectionAboveScreen(const PptCharOffsetSelection& selection,
                                                        ShowSelectionParams params, DViewBlock* first,
                                                        LocateSelectionVertParams* out) {
  out->scrollAmount = kUnknownPosition;
  if (first == nullptr) return NO_ERROR;
  const uint32_t important = GetImportantSelectionOffset(selection, params);
  int hidden = 0;
  BrmResult result =
      first->PrepareForExpansion(kExpandPrepare, kAxisVertical, -(out->budget + 1), &hidden, nullptr, kUnknownOffset);
  if (result != NO_ERROR) return result;
  int bottom = first->Onscreen().y + hidden;
  uint32_t previous = first->GetStart();
  // The children measured on the way are kept above the top for the scroll that shows the selection.
  preparedList->Clear();
  while (previous > start && onscreen.y - bottom <= out->budget) {
    DViewBlock* child = nullptr;
    // The offset just before the previous start belongs to the block above, which is how the walk
    // finds its neighbour.
    result = CreateViewBlock(&child, previous - 1);
    int height = 0;
    // Unlike in the search below, the height is needed before the child can be placed, since its
    // lower edge is the known one: bottom 0 and height 40 put its top at -40.
    if (result == NO_ERROR) result = child->CalculateDocHeight(&height, 0);
    if (result == NO_ERROR) result = preparedList->PushFront(child);
    if (result != NO_ERROR) {
      delete child;
      return result;
    }
    if (child->Holds(important)) return LocateInPreparedChild(child, bottom - height, selection, params, out);
    result = SetViewBlockLocation(child, bottom - height, 0, child->GetStart(), 0);
    if (result != NO_ERROR) return result;
    previous = child->GetStart();
    bottom -= height;
  }
  return NO_ERROR;
}

// The rectangles are grown with realloc, so rects must point to null or to a malloc block that
// matches count. Both edges start unknown and are settled by the children as they are visited.
BrmResult DViewBlockManager::GetSelectionRegion(DRect** rects, uint32_t* count) {
  if (rects == nullptr || count == nullptr) return ssViewErrInvalidParam;
  PptCharOffsetSelection selection{};
  BrmResult result = GetCharOffsetSelection(&selection);
  if (result != NO_ERROR) return result;
  int left = kUnknownPosition, right = kUnknownPosition;
  return GetRegionForCharacterRange(Ordered(selection), rects, count, &left, &right);
}

// A child that holds an end of the selection works out its own lines; one that lies wholly inside
// adds a single rectangle as high as its visible part. Children outside the selection add nothing.
// The selection must be ordered.
BrmResult DViewBlockManager::GetRegionForCharacterRange(const PptCharOffsetSelection& selection, DRect** rects,
                                                        uint32_t* count, int* left, int* right) {
  if (rects == nullptr || count == nullptr || left == nullptr || right == nullptr) return ssViewErrInvalidParam;
  const int margin = canvas->Metrics().textMargin;
  for (uint32_t i = 0; i < onscreenList->GetCount(); ++i) {
    DViewBlock* child = nullptr;
    onscreenList->GetBlockFromIndex(i, &child);
    BrmResult result = NO_ERROR;
    if (child->Holds(selection.first) || child->Holds(selection.second)) {
      result = child->GetRegionForCharacterRange(selection, rects, count, left, right);
    } else if (selection.first < child->GetStart() && selection.second >= child->GetEnd()) {
      const BlockLocation& c = child->Onscreen();
      const int childLeft = c.x - c.docX + margin;
      const int childRight = c.x - c.docX + child->GetWidth() - 2 * margin;
      const int oldLeft = *left, oldRight = *right;
      *left = *left == kUnknownPosition ? childLeft : std::min(*left, childLeft);
      *right = *right == kUnknownPosition ? childRight : std::max(*right, childRight);
      bool merged = false;
      result = AddRectangleToRegion(DRect{*left, c.y, *right - *left, c.height}, rects, count, &merged);
      // A wider child moves the shared edges, so the rectangles already in the region are
      // rewritten to match. If the edges were 10 and 90 and this child starts at 5, the earlier
      // ones become x 5, width 85.
      if (result == NO_ERROR && (oldLeft != *left || oldRight != *right)) {
        for (uint32_t k = 0; k < *count; ++k) {
          (*rects)[k].x = *left;
          (*rects)[k].width = *right - *left;
        }
      }
    }
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

// Finds or builds the child for an offset. When created is set, the child is in no list and the
// caller must delete it.
BrmResult DViewBlockManager::ChildHolding(uint32_t offset, DViewBlock** out, bool* created) {
  *created = false;
  if (onscreenList->GetBlockFromCharOffset(offset, out, nullptr) == NO_ERROR) return NO_ERROR;
  *out = nullptr;
  BrmResult result = CreateViewBlock(out, offset);
  if (result != NO_ERROR) {
    delete *out;
    *out = nullptr;
    return result;
  }
  *created = true;
  return NO_ERROR;
}

// Returns the first child whose lower edge is below the point, so a point above the children gets
// the first and one below them the last. With no children on screen it builds a block that the
// caller must delete, as created tells.
BrmResult DViewBlockManager::GetClosestBlockToLocation(const DPoint& point, DViewBlock** out, bool* created) {
  if (out == nullptr || created == nullptr) return ssViewErrInvalidParam;
  *out = nullptr;
  *created = false;
  for (uint32_t i = 0; i < onscreenList->GetCount(); ++i) {
    DViewBlock* child = nullptr;
    onscreenList->GetBlockFromIndex(i, &child);
    *out = child;
    if (child->Onscreen().y + child->Onscreen().height > point.y) return NO_ERROR;
  }
  if (*out != nullptr) return NO_ERROR;
  // An empty view at the start of the flow or at document top zero gets its first block; in other
  // cases the block holding the last character is used.
  const bool atStart = onscreen.height == 0 && (onscreen.scrollOffset == start || onscreen.docY == 0);
  DViewBlock* child = nullptr;
  BrmResult result = CreateViewBlock(&child, atStart ? start : end - 1);
  if (result == NO_ERROR) {
    result = atStart ? SetViewBlockLocation(child, onscreen.y, 0, kUnknownOffset, 0)
                     : SetViewBlockLocation(child, onscreen.y, kUnknownPosition, kUnknownOffset, kUnknownPosition);
  }
  if (result != NO_ERROR) {
    delete child;
    return result;
  }
  *out = child;
  *created = true;
  return NO_ERROR;
}

// Other buttons and presses outside the view return NO_ERROR with handled false. A view without
// height still takes a press exactly on its top line, so that a click can reach a block built for
// the purpose.
BrmResult DViewBlockManager::MouseDown(uint32_t button, uint32_t clicks, uint32_t modifiers, const DPoint& point,
                                       bool* handled) {
  if (handled == nullptr) return ssViewErrInvalidParam;
  *handled = false;
  const bool inside = DRectPointInRectangle(point.x, point.y, DRect{onscreen.x, onscreen.y, onscreen.width, onscreen.height}) != 0;
  if (button != kLeftButton || !(inside || (onscreen.height == 0 && point.y == onscreen.y))) return NO_ERROR;
  DViewBlock* child = nullptr;
  bool created = false;
  BrmResult result = GetClosestBlockToLocation(point, &child, &created);
  if (result != NO_ERROR) return result;
  DPoint clamped = point;
  // The closest child need not contain the point, so the point is restricted to it before the
  // press is passed on.
  result = RestrictPointToViewBlock(&clamped, child, nullptr);
  if (result == NO_ERROR) result = child->MouseDown(button, clicks, modifiers, clamped, handled);
  if (created) delete child;
  return result;
}

// The move goes to the child that holds the first offset of the selection, not to the one under
// the pointer, so a drag stays with that block. In character select mode the move is reported as
// handled and nothing else happens.
BrmResult DViewBlockManager::MouseMove(uint32_t button, uint32_t clicks, uint32_t modifiers, const DPoint& point,
                                       bool* handled) {
  if (handled == nullptr) return ssViewErrInvalidParam;
  *handled = false;
  if (button != kLeftButton) return NO_ERROR;
  if (helpers == nullptr || helpers->appState == nullptr ||
      helpers->appState->GetAppEditMode() == DAppStateBase::kEditModeCharacterSelect) {
    *handled = true;
    return NO_ERROR;
  }
  PptCharOffsetSelection selection{};
  BrmResult result = GetCharOffsetSelection(&selection);
  if (result != NO_ERROR) return result;
  DViewBlock* child = nullptr;
  if (onscreenList->GetBlockFromCharOffset(selection.first, &child, nullptr) != NO_ERROR) return NO_ERROR;
  DPoint clamped = point;
  result = RestrictPointToViewBlock(&clamped, child, this);
  if (result == NO_ERROR) result = child->MouseMove(button, clicks, modifiers, clamped, handled);
  return result;
}

// Reports the release as handled for all buttons, even when reading the selection fails; the
// child's own answer is dropped and its error is still returned.
BrmResult DViewBlockManager::MouseUp(uint32_t button, uint32_t clicks, uint32_t modifiers, const DPoint& point,
                                     bool* handled) {
  if (handled == nullptr) return ssViewErrInvalidParam;
  BrmResult result = NO_ERROR;
  if (button == kLeftButton) {
    PptCharOffsetSelection selection{};
    result = GetCharOffsetSelection(&selection);
    DViewBlock* child = nullptr;
    if (result == NO_ERROR && onscreenList->GetBlockFromCharOffset(selection.first, &child, nullptr) == NO_ERROR) {
      bool ignored = false;
      result = child->MouseUp(button, clicks, modifiers, point, &ignored);
    }
  }
  *handled = true;
  return result;
}

BrmResult DViewBlockManager::MouseOver(const DPoint& point) {
  DViewBlock* child = nullptr;
  bool created = false;
  BrmResult result = GetClosestBlockToLocation(point, &child, &created);
  if (result != NO_ERROR) return result;
  const BlockLocation& c = child->Onscreen();
  // The closest block may lie away from the point, so its rectangle is tested before it hears of
  // the pointer.
  if (DRectPointInRectangle(point.x, point.y, DRect{c.x, c.y, c.width, c.height}) != 0) result = child->MouseOver(point);
  if (created) delete child;
  return result;
}

// Even directions go up and odd ones down, so 4 acts like 0 and 5 like 1. Values over 5 are
// ignored without an error.
BrmResult DViewBlockManager::MoveInsertionPoint(uint32_t direction, uint32_t modifiers, bool* moved) {
  if (moved == nullptr) return ssViewErrInvalidParam;
  *moved = false;
  if (direction > 5) return NO_ERROR;
  return direction % 2 == 0 ? MoveInsertionPointUp(modifiers, moved) : MoveInsertionPointDown(modifiers, moved);
}

// Offers the move to the child with the caret, then to each block above it, until one reports that
// it moved or the start of the flow is reached.
BrmResult DViewBlockManager::MoveInsertionPointUp(uint32_t modifiers, bool* moved) {
  PptCharOffsetSelection selection{};
  BrmResult result = GetCharOffsetSelection(&selection);
  if (result != NO_ERROR) return result;
  // The loop looks up p - 1, so the first child is the one holding the caret. Capping at end
  // covers a caret after the last character: with a flow of 0 to 50 and a caret at 50, p is 50 and
  // the lookup uses 49.
  uint32_t p = std::min(selection.first + 1, end);
  while (!*moved && p > start) {
    DViewBlock* child = nullptr;
    bool created = false;
    result = ChildHolding(p - 1, &child, &created);
    if (result != NO_ERROR) return result;
    result = child->MoveInsertionPoint(0, modifiers, moved);
    // The start must be read before a temporary child is deleted.
    p = child->GetStart();
    if (created) delete child;
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

// Works like the upward move, but continues at the end of each block, which is the first offset of
// the next one.
BrmResult DViewBlockManager::MoveInsertionPointDown(uint32_t modifiers, bool* moved) {
  PptCharOffsetSelection selection{};
  BrmResult result = GetCharOffsetSelection(&selection);
  if (result != NO_ERROR) return result;
  uint32_t p = std::max(selection.first, start);
  while (!*moved && p < end) {
    DViewBlock* child = nullptr;
    bool created = false;
    result = ChildHolding(p, &child, &created);
    if (result != NO_ERROR) return result;
    result = child->MoveInsertionPoint(1, modifiers, moved);
    p = child->GetEnd();
    if (created) delete child;
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

// The order matters: the ranges are moved first, so that the changed child updates itself among
// neighbours with current offsets. The scroll location is refreshed even if one of these steps
// failed, before the error is returned.
BrmResult DViewBlockManager::UpdateAfterDataChange(const FlatDataChange& change) {
  preparedList->Clear();  // children made ahead hold the ranges from before the edit
  DViewBlock* first = onscreenList->GetFront();
  // With nothing on screen, an edit before the end of the flow counts as above.
  const uint32_t visibleStart = first != nullptr ? first->GetStart() : end;
  DViewBlock* changed = nullptr;
  const bool above = change.oldStart < visibleStart;
  if (!above) onscreenList->GetBlockFromCharOffset(change.oldStart, &changed, nullptr);
  BrmResult result = AdjustCharRangesAfterEdit(change.delta, changed, above);
  if (result == NO_ERROR && changed != nullptr) result = changed->UpdateAfterDataChange(change);
  UpdateVerticalScrollLocation();
  if (result != NO_ERROR) return result;
  if (shiftingChild != nullptr) return UpdateAfterMidBlockShift();
  if (onscreenList->GetCount() != 0) ConditionallyCalculateDocHeight();
  return NO_ERROR;
}

// Moves the end of the flow and shifts the children that follow the edit. The changed child is not
// shifted, since its start stays where it was.
BrmResult DViewBlockManager::AdjustCharRangesAfterEdit(int delta, DViewBlock* changed, bool changeAbove) {
  end = static_cast<uint32_t>(static_cast<int64_t>(end) + delta);
  for (BlockLocation* location : {&onscreen, &offscreen}) {
    // A scroll offset past the shortened flow is pulled back to its last character: an end of 100
    // with a delta of -30 becomes 70, and an offset of 85 becomes 69. An unknown offset is left as
    // it is.
    if (location->scrollOffset != kUnknownOffset && location->scrollOffset >= end && end > 0) {
      location->scrollOffset = end - 1;
    }
  }
  // No child on screen holds the edit and it is not above them, so their ranges stay valid.
  if (changed == nullptr && !changeAbove) return NO_ERROR;
  bool after = changeAbove;
  for (uint32_t i = 0; i < onscreenList->GetCount(); ++i) {
    DViewBlock* child = nullptr;
    onscreenList->GetBlockFromIndex(i, &child);
    if (after) {
      const BrmResult result = child->ShiftCharacterRange(delta);
      if (result != NO_ERROR) return result;
    }
    // Set after the shift test, so the shift begins with the next child.
    if (child == changed) after = true;
  }
  return NO_ERROR;
}

// Prepared children are shifted along with those on screen, or their ranges would no longer fit
// the parent's. The first failure stops the rest.
BrmResult DViewBlockManager::ShiftCharacterRange(int delta) {
  BrmResult result = DViewBlock::ShiftCharacterRange(delta);
  for (DViewBlockList* list : {onscreenList, preparedList}) {
    for (uint32_t i = 0; result == NO_ERROR && i < list->GetCount(); ++i) {
      DViewBlock* child = nullptr;
      list->GetBlockFromIndex(i, &child);
      result = child->ShiftCharacterRange(delta);
    }
  }
  return result;
}

BrmResult DViewBlockManager::UpdateAfterSelectionChange(uint32_t first, uint32_t last) {
  for (uint32_t i = 0; i < onscreenList->GetCount(); ++i) {
    DViewBlock* child = nullptr;
    onscreenList->GetBlockFromIndex(i, &child);
    // Cuts the changed range down to the child's own: 5 to 25 against a child of 10 to 20 passes
    // 10 to 20. An empty result means the child is not touched.
    const uint32_t a = std::max(first, child->GetStart()), b = std::min(last, child->GetEnd());
    if (a >= b) continue;
    const BrmResult result = child->UpdateAfterSelectionChange(a, b);
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

BrmResult DViewBlockManager::UpdateAfterCursorChange(uint32_t offset) {
  DViewBlock* child = nullptr;
  // A caret outside the children on screen needs no update, so this is not an error.
  if (onscreenList->GetBlockFromCharOffset(offset, &child, nullptr) != NO_ERROR) return NO_ERROR;
  return child->UpdateAfterCursorChange(offset);
}

}  // namespace lanternarium
