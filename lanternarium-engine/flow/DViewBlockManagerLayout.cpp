/*
 * Manages a vertical stack of child blocks, each covering the character range that follows the one
 * before it, and keeps an onscreen and an offscreen window in step. A scroll or page first
 * measures how far it may go, then copies the pixels that stay, moves the recorded positions, cuts
 * the trailing border and lets children draw at the leading one. Children made while measuring
 * wait in the prepared list until a border takes them into the onscreen list. Shifts that start
 * inside a child are handled in two stages: pixels move at once and are noted in a shift record,
 * and positions, borders and height follow in a later call.
 */
#include <algorithm>
#include <new>

#include "lanternarium-engine/flow/DViewBlockManager.h"

namespace lanternarium {

// Children still held go with the two lists, since a successful push hands a child over to its
// list.
DViewBlockManager::~DViewBlockManager() {
  delete onscreenList;
  delete preparedList;
}

BrmResult DViewBlockManager::Init(uint32_t first, uint32_t last, int layoutWidth, int height, int left,
                                  ViewHelpers* viewHelpers, DCanvasManager* canvasManager, IMidBlockShifter* parent,
                                  DPowerPointFlattener* flow, IParentWindow* window) {
  BrmResult result =
      DViewBlock::Init(first, last, layoutWidth, height, left, viewHelpers, canvasManager, parent, flow, window);
  if (result != NO_ERROR) return result;
  // Allocated only when absent, so a second Init reuses the lists. A failed nothrow allocation
  // leaves a null pointer, which is turned into an error code below.
  if (onscreenList == nullptr) onscreenList = new (std::nothrow) DViewBlockList();
  if (preparedList == nullptr) preparedList = new (std::nothrow) DViewBlockList();
  if (onscreenList == nullptr || preparedList == nullptr) return ssViewErrMemoryError;
  result = onscreenList->Init(1);
  if (result == NO_ERROR) result = preparedList->Init(1);
  ClearShiftRecord();
  return result;
}

// Puts the shift record back to "no shift in progress". A null shiftingChild is what tells
// ShiftPixelsBelowLine to measure the free rows afresh instead of using the recorded number.
void DViewBlockManager::ClearShiftRecord() {
  shiftingChild = nullptr;
  accumulatedShift = 0;
  invalidatedPixels = 0;
  regionEnd = 0;
  freePixels = 0;
  growth = 0;
}

// Shown children are dropped because they belong to the old position. Prepared ones are kept and
// moved, so the next top expansion can still use them.
BrmResult DViewBlockManager::SetLocation(const BlockLocation& on, const BlockLocation& off) {
  if (onscreenList == nullptr) return ssViewErrInvalidParam;
  onscreenList->Clear();
  onscreen = on;
  offscreen = off;
  return PropagateLocationToChildren();
}

BrmResult DViewBlockManager::PropagateLocationToChildren() {
  if (preparedList->GetCount() == 0) return NO_ERROR;
  // Prepared children stand above the top, last one directly above the content shown.
  int y = onscreen.y + onscreen.height;
  // Moves y from the current bottom to where this block's content ends. With the bottom at 100,
  // docY 30 and docHeight 80, 50 rows are still to come, so the last prepared child gets its
  // bottom at 150.
  if (onscreen.docY != kUnknownPosition && docHeight != kUnknownPosition) y += docHeight - onscreen.docY;
  for (uint32_t i = preparedList->GetCount(); i > 0; --i) {
    DViewBlock* child = nullptr;
    preparedList->GetBlockFromIndex(i - 1, &child);
    // A docY equal to the child's own height means that its whole content lies above y, so it
    // stands with its bottom there and shows no rows yet.
    const BrmResult result = SetViewBlockLocation(child, y, child->GetDocHeight(), kUnknownOffset, kUnknownPosition);
    if (result != NO_ERROR) return result;
    y -= child->GetDocHeight();
  }
  return NO_ERROR;
}

// Places a child with zero height at y in both windows; its rows come later through border shifts.
// The child's start can be named by docY 0 or by its first offset with pixel 0, and both forms are
// brought to one before use.
BrmResult DViewBlockManager::SetViewBlockLocation(DViewBlock* child, int y, int docY, uint32_t scrollOffset,
                                                  int scrollPixel) {
  if (child == nullptr) return ssViewErrInvalidParam;
  if (docY == 0) {
    docY = kUnknownPosition;
    scrollOffset = child->GetStart();
    scrollPixel = 0;
  }
  // The start is passed on as docY 0 only if this block knows both its own docY and its scroll
  // offset. Otherwise the child receives the offset form built above.
  if (docY == kUnknownPosition && scrollOffset == child->GetStart() && scrollPixel == 0 &&
      onscreen.docY != kUnknownPosition && onscreen.scrollOffset != kUnknownOffset) {
    docY = 0;
    scrollOffset = kUnknownOffset;
    scrollPixel = kUnknownPosition;
  }
  const BlockLocation on{onscreen.x, y, onscreen.width, 0, onscreen.docX, docY, scrollOffset, scrollPixel};
  // While the top moves the two windows' tops differ for a moment; their bottoms do not.
  const int delta = movingTop ? (offscreen.y + offscreen.height) - Bottom() : offscreen.y - onscreen.y;
  const BlockLocation off{offscreen.x, y + delta, offscreen.width, 0, offscreen.docX, docY, scrollOffset, scrollPixel};
  return child->SetLocation(on, off);
}

// Prepared children are moved along with the shown ones, so their places stay right relative to
// the window until a border takes them. The first error keeps the remaining children from being
// moved.
BrmResult DViewBlockManager::UpdateAfterShift(DrawWindowType window, AxisType axis, int amount) {
  BrmResult result = DViewBlock::UpdateAfterShift(window, axis, amount);
  for (DViewBlockList* list : {onscreenList, preparedList}) {
    for (uint32_t i = 0; result == NO_ERROR && i < list->GetCount(); ++i) {
      DViewBlock* child = nullptr;
      list->GetBlockFromIndex(i, &child);
      result = child->UpdateAfterShift(window, axis, amount);
    }
  }
  return result;
}

// Rows are signed by direction: a negative amount grows the top and shrinks the bottom, a positive
// one does the reverse. On return *amount holds what was achieved, which may be less than asked.
BrmResult DViewBlockManager::ShiftOnscreenBorder(BorderType border, int* amount, int) {
  if (amount == nullptr) return ssViewErrInvalidParam;
  BrmResult result = NO_ERROR;
  if (border == kBorderTop) {
    // Makes SetViewBlockLocation line up the windows by their bottoms. The result is stored rather
    // than returned at once, so the flag is reset on failure too.
    movingTop = true;
    result = *amount < 0 ? ExpandTopOnscreenBorder(amount) : ShrinkTopOnscreenBorder(amount);
    movingTop = false;
    UpdateVerticalScrollLocation();
    return result;
  }
  if (border != kBorderBottom) return ssViewErrInvalidParam;
  result = *amount > 0 ? ExpandBottomOnscreenBorder(amount) : ShrinkBottomOnscreenBorder(amount);
  // Moving the bottom leaves the first visible line alone, so the scroll location is read from the
  // children only when none is known yet.
  if (onscreen.scrollOffset == kUnknownOffset) UpdateVerticalScrollLocation();
  return result;
}

// Takes the location from the first shown child and writes it to both windows. Without a child it
// becomes the range end with pixel 0.
void DViewBlockManager::UpdateVerticalScrollLocation() {
  uint32_t offset = end;
  int pixel = 0;
  if (DViewBlock* first = onscreenList->GetFront()) first->GetVerticalScrollLocation(&offset, &pixel);
  onscreen.scrollOffset = offscreen.scrollOffset = offset;
  onscreen.scrollPixel = offscreen.scrollPixel = pixel;
}

// Finds where the first child must begin when nothing is shown. The cases are tried in order: at
// or past the content end, known scroll offset, docY 0, and last a search by docY, which has to
// build and measure children.
BrmResult DViewBlockManager::GetInitialStateForDownwardExpansion(uint32_t* startOffset, int* docY,
                                                                 uint32_t* scrollOffset, int* scrollPixel) {
  if (startOffset == nullptr || docY == nullptr || scrollOffset == nullptr || scrollPixel == nullptr) {
    return ssViewErrInvalidParam;
  }
  *startOffset = kUnknownOffset;
  *docY = kUnknownPosition;
  *scrollOffset = kUnknownOffset;
  *scrollPixel = kUnknownPosition;
  // Returning the range end keeps the caller's loop from making a child, as its test next < end
  // fails at once.
  if (docHeight != kUnknownPosition && onscreen.docY != kUnknownPosition && onscreen.docY >= docHeight) {
    *startOffset = end;
    return NO_ERROR;
  }
  if (onscreen.scrollOffset != kUnknownOffset) {
    *startOffset = onscreen.scrollOffset;
    *scrollOffset = onscreen.scrollOffset;
    *scrollPixel = onscreen.scrollPixel;
    return NO_ERROR;
  }
  if (onscreen.docY == 0 && preparedDocY == kUnknownPosition) {
    *startOffset = start;
    *docY = 0;
    return NO_ERROR;
  }
  // With neither a scroll offset nor a docY there is nothing to derive a start from.
  if (onscreen.docY == kUnknownPosition) return ssViewErrUnknown;
  // A block left here by an earlier search is used as it is. If the search runs past the content,
  // the list stays empty and the missing front below becomes an error.
  if (preparedList->GetCount() == 0) {
    bool found = false;
    const BrmResult result = PrepareBlockAtVerticalLocation(onscreen.docY, &found);
    if (result != NO_ERROR) return result;
  }
  *docY = preparedDocY;
  DViewBlock* first = preparedList->GetFront();
  if (first == nullptr) return ssViewErrBlockNotInList;
  *startOffset = first->GetStart();
  // The row offset belongs to this one search result, so it is forgotten once handed out.
  preparedDocY = kUnknownPosition;
  return NO_ERROR;
}

// Grows downward child by child: first the last shown child, then prepared ones, then new ones,
// until the amount is reached or the range ends.
BrmResult DViewBlockManager::ExpandBottomOnscreenBorder(int* amount) {
  int achieved = 0;
  DViewBlock* child = onscreenList->GetBack();
  uint32_t next = 0;
  int docY = kUnknownPosition;
  uint32_t scrollOffset = kUnknownOffset;
  int scrollPixel = kUnknownPosition;
  BrmResult result = NO_ERROR;
  if (child == nullptr) {
    result = GetInitialStateForDownwardExpansion(&next, &docY, &scrollOffset, &scrollPixel);
    if (result != NO_ERROR) {
      *amount = 0;
      return result;
    }
  } else {
    // The start, not the end, is used so that the loop is entered even when this child already
    // covers the end of the range; it may still have rows to show.
    next = child->GetStart();
  }
  // Only children prepared directly below the last one (or, with none, at the start found) are taken.
  const uint32_t expected = child != nullptr ? child->GetEnd() : next;
  if (DViewBlock* prepared = preparedList->GetFront(); prepared != nullptr && prepared->GetStart() != expected) {
    preparedList->Clear();
  }
  bool firstRound = true;
  while (result == NO_ERROR && achieved < *amount && next < end) {
    if (!(firstRound && child != nullptr)) {
      DViewBlock* prepared = nullptr;
      // A prepared child stays in its own list while it grows. It joins the shown list either
      // before a new child is made or after the loop.
      if (preparedList->GetBlockFromCharOffset(next, &prepared, nullptr) == NO_ERROR) {
        child = prepared;
      } else {
        // The prepared children used so far must go in before a new one is pushed behind them, or
        // the list would lose its order by offset.
        result = onscreenList->AppendList(preparedList);
        if (result != NO_ERROR) break;
        child = nullptr;
        result = CreateViewBlock(&child, next);
        if (result == NO_ERROR) result = onscreenList->PushBack(child);
        if (result != NO_ERROR) {
          // The list owns the child only after a successful push, so until then it has to be
          // deleted here.
          delete child;
          break;
        }
        // Only the first child may start partway through its content, at the location found above.
        // Later ones start at their top, directly below the previous child.
        if (firstRound) {
          result = SetViewBlockLocation(child, Bottom(), docY, scrollOffset, scrollPixel);
        } else {
          result = SetViewBlockLocation(child, Bottom(), onscreen.docY != kUnknownPosition ? 0 : kUnknownPosition,
                                        next, 0);
        }
        if (result != NO_ERROR) break;
      }
    }
    firstRound = false;
    int got = *amount - achieved;
    // A child whose shift is still being recorded is not asked to grow again; the rows it already
    // has below this block's bottom are counted instead. A child at y 20 with height 50 and a
    // bottom at 60 gives 10.
    if (child == shiftingChild) {
      got = std::max(0, child->Onscreen().y + child->Onscreen().height - Bottom());
    } else {
      result = child->ShiftBothWindowBorders(kBorderBottom, &got, got);
    }
    // The border follows after each child because Bottom() is where the next one is placed.
    UpdateBorder(kDrawWindowOnscreen, kBorderBottom, got);
    achieved += got;
    next = child->GetEnd();
  }
  // Prepared children the bottom did not reach are given up; the ones it grew join the list.
  while (preparedList->GetCount() != 0 && preparedList->GetBack()->GetStart() >= next) preparedList->PopBack();
  const BrmResult appended = onscreenList->AppendList(preparedList);
  if (result == NO_ERROR) result = appended;
  if (docHeight == kUnknownPosition) ConditionallyCalculateDocHeight();
  *amount = achieved;
  return result;
}

// Gives up blank rows below the last child first, then rows of children from the last upward. To
// lose 30 rows with 10 blank ones and a last child of 15, it takes 10, then 15, removes that child
// and takes 5 from the one above.
BrmResult DViewBlockManager::ShrinkBottomOnscreenBorder(int* amount) {
  const int wanted = -*amount;
  DViewBlock* last = onscreenList->GetBack();
  const int band = last == nullptr ? onscreen.height : Bottom() - (last->Onscreen().y + last->Onscreen().height);
  int achieved = std::min(std::max(band, 0), wanted);
  UpdateBorder(kDrawWindowOnscreen, kBorderBottom, -achieved);
  BrmResult result = NO_ERROR;
  while (result == NO_ERROR && (last = onscreenList->GetBack()) != nullptr) {
    if (achieved >= wanted) {
      // A child left with no rows is removed even when the request has just been met.
      if (last->Onscreen().height == 0) result = onscreenList->PopBack();
      break;
    }
    int rest = -(wanted - achieved);
    // The child with a shift in progress is left alone, yet the full rest is counted, so only this
    // block's border moves.
    if (last != shiftingChild) result = last->ShiftBothWindowBorders(kBorderBottom, &rest, rest);
    if (result != NO_ERROR) break;
    UpdateBorder(kDrawWindowOnscreen, kBorderBottom, rest);
    achieved -= rest;
    // Giving less than asked means that the child has no rows left, so it is removed and the next
    // one up is tried.
    if (achieved < wanted) result = onscreenList->PopBack();
  }
  *amount = -achieved;
  return result;
}

BrmResult DViewBlockManager::ShrinkTopOnscreenBorder(int* amount) {
  const int wanted = *amount;
  int achieved = 0;
  BrmResult result = NO_ERROR;
  DViewBlock* first = nullptr;
  while (result == NO_ERROR && (first = onscreenList->GetFront()) != nullptr) {
    if (achieved >= wanted) {
      if (first->Onscreen().height == 0) result = onscreenList->PopFront();
      break;
    }
    int rest = wanted - achieved;
    result = first->ShiftBothWindowBorders(kBorderTop, &rest, rest);
    if (result != NO_ERROR) break;
    UpdateBorder(kDrawWindowOnscreen, kBorderTop, rest);
    achieved += rest;
    if (achieved < wanted) result = onscreenList->PopFront();
  }
  if (result == NO_ERROR) {
    // Once the children are used up, the blank rows left in the block supply the rest, up to its
    // height. Asking 30 of a 50-row block whose only child has 20 rows takes 10 from the blanks.
    const int rest = std::min(wanted - achieved, onscreen.height);
    UpdateBorder(kDrawWindowOnscreen, kBorderTop, rest);
    achieved += rest;
  }
  *amount = achieved;
  return result;
}

// Makes the child that holds the character before offset and puts it at the front of the shown
// list. Nothing above is not an error: *out stays null, which ends the loop in
// ExpandTopOnscreenBorder.
BrmResult DViewBlockManager::CreateChildAbove(uint32_t offset, DViewBlock** out) {
  *out = nullptr;
  if (offset == kUnknownOffset || offset <= start) return NO_ERROR;
  DViewBlock* child = nullptr;
  BrmResult result = CreateViewBlock(&child, offset - 1);
  int height = 0;
  // The full height is needed before placing, since docY set to that height is what puts the
  // child's bottom at the top border.
  if (result == NO_ERROR) result = child->CalculateDocHeight(&height, 0);
  if (result == NO_ERROR) result = onscreenList->PushFront(child);
  if (result != NO_ERROR) {
    delete child;
    return result;
  }
  *out = child;
  return SetViewBlockLocation(child, onscreen.y, height, kUnknownOffset, kUnknownPosition);
}

BrmResult DViewBlockManager::TakeChildAbove(uint32_t offset, DViewBlock** out) {
  DViewBlock* prepared = preparedList->GetBack();
  // A prepared child is usable only if it ends exactly where the shown content begins; otherwise a
  // new one is made, so no text is skipped or repeated.
  if (offset == kUnknownOffset || prepared == nullptr || prepared->GetEnd() != offset) {
    return CreateChildAbove(offset, out);
  }
  *out = nullptr;
  // Detaching hands ownership to this method, hence the delete if the push fails.
  DViewBlock* child = preparedList->DetachBack();
  const BrmResult result = onscreenList->PushFront(child);
  if (result != NO_ERROR) {
    delete child;
    return result;
  }
  *out = child;
  return SetViewBlockLocation(child, onscreen.y, child->GetDocHeight(), kUnknownOffset, kUnknownPosition);
}

BrmResult DViewBlockManager::ExpandTopOnscreenBorder(int* amount) {
  int achieved = 0;  // negative
  BrmResult result = NO_ERROR;
  // The top stands below the end of the content, so the first rows uncovered are blank. With docY
  // 120, docHeight 100 and an amount of -30, 20 rows are erased and 10 are left for children.
  if (docHeight != kUnknownPosition && onscreen.docY != kUnknownPosition && onscreen.docY > docHeight) {
    const int blank = -std::min(onscreen.docY - docHeight, -*amount);
    UpdateBorder(kDrawWindowOnscreen, kBorderTop, blank);
    result = canvas->EraseRect(kDrawWindowOnscreen, DRect{onscreen.x, onscreen.y, onscreen.width, -blank});
    achieved = blank;
  }
  DViewBlock* first = onscreenList->GetFront();
  if (first == nullptr && result == NO_ERROR && achieved > *amount) {
    // Nothing shown yet: the content above ends at the scroll location, or at the range end when the
    // block stands with its bottom at the top.
    uint32_t anchor = onscreen.scrollOffset;
    if (anchor == kUnknownOffset && docHeight != kUnknownPosition && onscreen.docY != kUnknownPosition &&
        onscreen.docY >= docHeight) {
      anchor = end;
    }
    result = TakeChildAbove(anchor, &first);
  }
  while (result == NO_ERROR && first != nullptr && achieved > *amount) {
    int rest = *amount - achieved;
    result = first->ShiftBothWindowBorders(kBorderTop, &rest, rest);
    if (result != NO_ERROR) break;
    UpdateBorder(kDrawWindowOnscreen, kBorderTop, rest);
    achieved += rest;
    // The child ran out of rows before the request was met, so the one ending at its start comes
    // next. A null result at the start of the range ends the loop with a smaller amount.
    if (achieved > *amount) result = TakeChildAbove(first->GetStart(), &first);
  }
  preparedList->Clear();  // what was prepared beyond the request
  *amount = achieved;
  return result;
}

// Measures how far the block can move without moving it, and may leave children in the prepared
// list. An amount of 0 takes the downward path; stop may be null and is then replaced by a local
// flag.
BrmResult DViewBlockManager::PrepareForExpansion(ExpansionType type, AxisType axis, int amount, int* achieved,
                                                 bool* stop, uint32_t) {
  if (achieved == nullptr || axis != kAxisVertical) return ssViewErrInvalidParam;
  bool local = false;
  if (stop == nullptr) stop = &local;
  *stop = false;
  if (amount >= 0) return PrepareForDownwardExpansion(type, amount, achieved, stop);
  return PrepareForUpwardExpansion(type, amount, achieved);
}

BrmResult DViewBlockManager::PrepareForDownwardExpansion(ExpansionType type, int amount, int* achieved, bool* stop) {
  *achieved = 0;
  DViewBlock* last = onscreenList->GetBack();
  if (type == kExpandScroll) {
    if (last == nullptr) return NO_ERROR;
    // If more content follows the last shown child, or that child's top lies at least the amount
    // below the window top, the full scroll is granted. Otherwise the child decides on the part
    // beyond its top: with its top 30 rows down and 50 asked, it is asked for 20, and a reply of 5
    // gives 35.
    const int distance = last->Onscreen().y - onscreen.y;
    if (last->GetEnd() < end || distance >= amount) {
      *achieved = amount;
      return NO_ERROR;
    }
    int rest = 0;
    const BrmResult result = last->PrepareForExpansion(kExpandScroll, kAxisVertical, amount - distance, &rest, nullptr,
                                                       kUnknownOffset);
    *achieved = distance + rest;
    return result;
  }
  if (type == kExpandPage) {
    int remaining = amount;
    for (uint32_t i = 0; i < onscreenList->GetCount() && remaining > 0; ++i) {
      DViewBlock* child = nullptr;
      onscreenList->GetBlockFromIndex(i, &child);
      const int height = child->Onscreen().height;
      // Children that fit are passed whole; the first that does not fit, or the one reaching the
      // range end, chooses the break. For a page of 100 with heights 40 and 80, the second is
      // asked for 60, and a reply of 50 gives 90.
      if (height > remaining || child->GetEnd() >= end) {
        int rest = 0;
        const BrmResult result = child->PrepareForExpansion(kExpandPage, kAxisVertical, remaining, &rest, stop,
                                                            kUnknownOffset);
        *achieved = amount - remaining + rest;
        return result;
      }
      if (height == remaining) *stop = true;
      remaining -= height;
    }
    *achieved = amount - remaining;
    return NO_ERROR;
  }
  // Preparing: what lies below the bottom, measured child by child; the children are kept in the
  // prepared list, each placed below the previous one, for the bottom border to take.
  int remaining = amount;
  uint32_t next = start;
  int y = Bottom();
  // Rows the last child still hides come first, so new children are placed below its full extent
  // and not below its visible part.
  if (last != nullptr) {
    int rest = 0;
    const BrmResult result = last->PrepareForExpansion(kExpandPrepare, kAxisVertical, remaining, &rest, nullptr,
                                                       kUnknownOffset);
    if (result != NO_ERROR) return result;
    remaining -= rest;
    next = last->GetEnd();
    y = last->Onscreen().y + last->Onscreen().height + rest;
  }
  preparedList->Clear();
  while (remaining > 0 && next < end) {
    DViewBlock* child = nullptr;
    int below = 0;
    BrmResult result = CreateViewBlock(&child, next);
    if (result == NO_ERROR) result = child->CalculateDocHeight(&below, 0);
    if (result == NO_ERROR) result = preparedList->PushBack(child);
    if (result != NO_ERROR) {
      delete child;
      return result;
    }
    result = SetViewBlockLocation(child, y, 0, child->GetStart(), 0);
    if (result != NO_ERROR) return result;
    next = child->GetEnd();
    y += below;
    // Limited so that a tall child cannot push the remainder below zero: with 30 rows left and a
    // child of 50, the request counts as exactly met.
    remaining -= std::min(remaining, below);
  }
  *achieved = amount - remaining;
  return NO_ERROR;
}

BrmResult DViewBlockManager::PrepareForUpwardExpansion(ExpansionType type, int amount, int* achieved) {
  *achieved = 0;
  int remaining = amount;  // negative
  // Blank rows between the content end and the top can be uncovered without a child, so they are
  // taken off first. With docY 120, docHeight 100 and an amount of -30, only -10 is left to find.
  if (docHeight != kUnknownPosition && onscreen.docY != kUnknownPosition && onscreen.docY > docHeight) {
    remaining += std::min(onscreen.docY - docHeight, -amount);
  }
  DViewBlock* first = onscreenList->GetFront();
  uint32_t above = onscreen.scrollOffset;
  if (first != nullptr) {
    int got = 0;
    const BrmResult result = first->PrepareForExpansion(type, kAxisVertical, remaining, &got, nullptr, kUnknownOffset);
    if (result != NO_ERROR) return result;
    remaining -= got;
    // Blank rows between the manager's top and its first child count as shown.
    above = first->GetStart();
  }
  // The children measured above are kept, topmost first, each with its bottom where the top of the
  // one below will stand, for the top border to take as it moves up.
  preparedList->Clear();
  while (remaining < 0 && above != kUnknownOffset && above > start) {
    DViewBlock* child = nullptr;
    int height = 0;
    BrmResult result = CreateViewBlock(&child, above - 1);
    // The negative limit makes the child measure from its end and lets it keep the children of its
    // own that will be needed first.
    if (result == NO_ERROR) result = child->CalculateDocHeight(&height, remaining);
    if (result == NO_ERROR) result = preparedList->PushFront(child);
    if (result != NO_ERROR) {
      delete child;
      return result;
    }
    // remaining - amount is the number of rows already accounted for. With the top at 100, an
    // amount of -50 and -30 remaining, 20 rows are covered, so this child's bottom goes to 80.
    result = SetViewBlockLocation(child, onscreen.y - (remaining - amount), height, kUnknownOffset, kUnknownPosition);
    if (result != NO_ERROR) return result;
    above = child->GetStart();
    remaining += std::min(height, -remaining);
  }
  *achieved = amount - remaining;
  return NO_ERROR;
}

// Moves the rows that stay visible within one window; border is the side where new rows will
// appear. For a height of 100, an amount of 10 copies rows 10 to 99 to row 0, and -10 copies rows
// 0 to 89 to row 10.
BrmResult DViewBlockManager::CopyScrollRect(DrawWindowType window, BorderType border, int amount) {
  const BlockLocation& area = Location(window);
  DRect from{area.x, area.y, area.width, 0};
  DPoint to{area.x, area.y};
  if (border == kBorderTop) {
    from.height = area.height + amount;
    to.y = area.y - amount;
  } else {
    from.y = area.y + amount;
    from.height = area.height - amount;
  }
  // The scroll is as large as the area or larger, so no row survives to be copied.
  if (from.width <= 0 || from.height <= 0) return NO_ERROR;
  return canvas->CopyRect(window, window, from, to);
}

// The order matters: pixels are copied while the positions still describe the old picture, then
// positions move, then the trailing border drops what left the window, and only then do children
// draw into the gap at the leading border.
BrmResult DViewBlockManager::ScrollWithinSelf(AxisType axis, int amount) {
  if (axis != kAxisVertical) return ssViewErrInvalidParam;
  if (amount == 0) return NO_ERROR;
  const BorderType leading = amount > 0 ? kBorderBottom : kBorderTop;
  const BorderType trailing = amount > 0 ? kBorderTop : kBorderBottom;
  for (DrawWindowType window : {kDrawWindowOffscreen, kDrawWindowOnscreen}) {
    BrmResult result = CopyScrollRect(window, leading, amount);
    if (result == NO_ERROR) result = UpdateAfterShift(window, kAxisVertical, -amount);
    if (result != NO_ERROR) return result;
  }
  int given = amount;
  BrmResult result = ShiftBothWindowBorders(trailing, &given, amount);
  if (result != NO_ERROR) return result;
  int drawn = amount;
  result = ShiftBothWindowBorders(leading, &drawn, amount);
  // Rows the children could not fill are erased and still added, so the block keeps its height. A
  // scroll of 40 with 25 rows drawn leaves 15 white.
  if (result == NO_ERROR && amount > 0 && drawn < amount) result = ExpandBottomWhiteSpace(amount - drawn);
  return result;
}

BrmResult DViewBlockManager::ExpandBottomWhiteSpace(int n) {
  if (n <= 0) return NO_ERROR;
  // Erased before the borders move, because Bottom() is at this point the first of the new rows.
  BrmResult result = canvas->EraseRect(kDrawWindowOnscreen, DRect{onscreen.x, Bottom(), onscreen.width, n});
  if (result == NO_ERROR) {
    result = canvas->EraseRect(kDrawWindowOffscreen,
                               DRect{offscreen.x, offscreen.y + offscreen.height, offscreen.width, n});
  }
  UpdateBorder(kDrawWindowOnscreen, kBorderBottom, n);
  UpdateBorder(kDrawWindowOffscreen, kBorderBottom, n);
  return result;
}

BrmResult DViewBlockManager::Scroll(AxisType axis, int* amount) {
  if (amount == nullptr || axis != kAxisVertical) return ssViewErrInvalidParam;
  // Limits the scroll to one row less than the height, so at least one old row stays in view: 150
  // on a height of 100 becomes 99.
  if (onscreen.height > 0 && *amount >= onscreen.height) *amount = onscreen.height - 1;
  if (onscreen.height > 0 && *amount <= -onscreen.height) *amount = -(onscreen.height - 1);
  int achieved = *amount;
  BrmResult result = PrepareForExpansion(kExpandScroll, axis, *amount, &achieved, nullptr, kUnknownOffset);
  if (result == NO_ERROR) result = ScrollWithinSelf(axis, achieved);
  *amount = result == NO_ERROR ? achieved : 0;
  return result;
}

BrmResult DViewBlockManager::Page(AxisType axis, bool forward, int* amount) {
  if (amount == nullptr || axis != kAxisVertical) return ssViewErrInvalidParam;
  const int line = canvas->Metrics().lineHeight;
  // One line height of the old page stays visible as overlap, so 600 rows with a line of 20 move
  // by 580. A window no taller than a line moves by its full height.
  int page = onscreen.height > line ? onscreen.height - line : onscreen.height;
  if (!forward) page = -page;
  int achieved = 0;
  BrmResult result = PrepareForExpansion(kExpandPage, axis, page, &achieved, nullptr, kUnknownOffset);
  if (result == NO_ERROR) result = ScrollWithinSelf(axis, achieved);
  *amount = result == NO_ERROR ? achieved : 0;
  return result;
}

// Only the location is set here; the redraw picks it up because a known scroll offset comes before
// docY when the first child is chosen.
BrmResult DViewBlockManager::JumpVertically(uint32_t offset, int pixel) {
  onscreen.scrollOffset = offscreen.scrollOffset = offset;
  onscreen.scrollPixel = offscreen.scrollPixel = pixel;
  return RedrawDocument();
}

// Rebuilds the view by dropping all children, setting both heights to 0 and growing the bottom
// back to the former height. The shift record must go too, as it may point to a child just
// dropped.
BrmResult DViewBlockManager::RedrawDocument() {
  onscreenList->Clear();
  preparedList->Clear();
  ClearShiftRecord();
  preparedDocY = kUnknownPosition;
  const int height = onscreen.height;
  if (height <= 0) return NO_ERROR;
  onscreen.height = 0;
  offscreen.height = 0;
  int drawn = height;
  BrmResult result = ShiftBothWindowBorders(kBorderBottom, &drawn, height);
  if (result == NO_ERROR) result = ExpandBottomWhiteSpace(height - drawn);
  return result;
}

BrmResult DViewBlockManager::RedrawDocumentAfterDataChange(uint32_t first, uint32_t last) {
  start = first;
  end = last;
  if (first >= last) return NO_ERROR;
  if (onscreen.scrollOffset != kUnknownOffset) {
    // Keeps the scroll offset inside the new range, whose last is exclusive: for 10 to 50, an
    // offset of 80 becomes 49. The pixel offset belonged to the old line, so it is reset only when
    // the offset changes.
    uint32_t offset = std::max(onscreen.scrollOffset, first);
    if (offset >= last) offset = last - 1;
    if (offset != onscreen.scrollOffset) {
      onscreen.scrollOffset = offscreen.scrollOffset = offset;
      onscreen.scrollPixel = offscreen.scrollPixel = 0;
    }
  }
  return RedrawDocument();
}

BrmResult DViewBlockManager::GetBottomVerticalScrollLocation(uint32_t* offset) {
  if (offset == nullptr) return ssViewErrInvalidParam;
  DViewBlock* last = onscreenList->GetBack();
  if (last == nullptr) {
    *offset = end;
    return NO_ERROR;
  }
  return last->GetBottomVerticalScrollLocation(offset);
}

// Each child repaints only the part of the rectangle it covers; the blank rows below the last
// child are erased at the end.
BrmResult DViewBlockManager::RefreshOnscreenRect(const DRect& rect) {
  for (uint32_t i = 0; i < onscreenList->GetCount(); ++i) {
    DViewBlock* child = nullptr;
    onscreenList->GetBlockFromIndex(i, &child);
    const BlockLocation& c = child->Onscreen();
    DRect common{};
    DRectGetIntersection(rect, DRect{c.x, c.y, c.width, c.height}, &common);
    if (common.width < 1 || common.height < 1) continue;
    const BrmResult result = child->RefreshOnscreenRect(common);
    if (result != NO_ERROR) return result;
  }
  return RefreshNonChildPixels(rect);
}

BrmResult DViewBlockManager::RefreshNonChildPixels(const DRect& rect) {
  DViewBlock* last = onscreenList->GetBack();
  const int top = last == nullptr ? onscreen.y : last->Onscreen().y + last->Onscreen().height;
  DRect common{};
  DRectGetIntersection(rect, DRect{onscreen.x, top, onscreen.width, Bottom() - top}, &common);
  if (common.width <= 0 || common.height <= 0) return NO_ERROR;
  return canvas->EraseRect(kDrawWindowOnscreen, common);
}

// Adds up the heights of the children over the whole range and stores the sum for later calls. A
// height already known is returned at once, without making children even for a negative limit.
BrmResult DViewBlockManager::CalculateDocHeight(int* out, int limit) {
  if (out == nullptr) return ssViewErrInvalidParam;
  // A negative limit walks up from the end; the children made while it lasts are kept, topmost
  // first, for the top border to take once the manager stands with its bottom at a window's top.
  const bool up = limit < 0;
  uint32_t next = up ? end : start;
  int remaining = limit;
  int sum = 0;
  while (docHeight == kUnknownPosition && (up ? next > start : next < end)) {
    const uint32_t offset = up ? next - 1 : next;
    DViewBlock* child = nullptr;
    // Shown children are reused only when no limit is in force; a child that is to be kept must be
    // a separate one that the prepared list can own.
    if (remaining == 0) onscreenList->GetBlockFromCharOffset(offset, &child, nullptr);
    const bool created = child == nullptr;
    BrmResult result = created ? CreateViewBlock(&child, offset) : NO_ERROR;
    int height = 0;
    if (result == NO_ERROR) result = child->CalculateDocHeight(&height, remaining);
    bool kept = false;
    if (result == NO_ERROR && created && up && remaining != 0) {
      result = preparedList->PushFront(child);
      kept = result == NO_ERROR;
    }
    if (child != nullptr) next = up ? child->GetStart() : child->GetEnd();
    // Children borrowed from the shown list or handed to the prepared list have an owner; the
    // others were made just for measuring.
    if (created && !kept) delete child;
    if (result != NO_ERROR) {
      *out = docHeight;
      return result;
    }
    sum += height;
    // Reaching 0 ends the keeping, not the walk. With a limit of -50 and heights 30, 40 and 20
    // from the bottom up, the first two are kept and the third is only measured, for a sum of 90.
    remaining = up ? std::min(0, remaining + height) : std::max(0, remaining - height);
    if (up ? next <= start : next >= end) docHeight = sum;
  }
  *out = docHeight;
  return NO_ERROR;
}

// Derives the height from shown children without making new ones. It clears the old value first,
// so the height stays unknown unless the last child reaches the range end and the needed positions
// are known.
void DViewBlockManager::ConditionallyCalculateDocHeight() {
  docHeight = kUnknownPosition;
  DViewBlock* first = onscreenList->GetFront();
  DViewBlock* last = onscreenList->GetBack();
  if (onscreen.docY == kUnknownPosition || last == nullptr || last->GetEnd() != end ||
      last->GetDocHeight() == kUnknownPosition || first->Onscreen().docY == kUnknownPosition) {
    return;
  }
  int sum = 0;
  for (uint32_t i = 0; i < onscreenList->GetCount(); ++i) {
    DViewBlock* child = nullptr;
    onscreenList->GetBlockFromIndex(i, &child);
    sum += child->GetDocHeight();
  }
  // The difference of the two docY values is the number of rows above the first shown child. With
  // 300 and 40 that is 260, and shown children of 100 and 80 give 440.
  docHeight = onscreen.docY - first->Onscreen().docY + sum;
}

// Walks down from the start until a child holds the wanted row, and keeps only that child. With
// docY 250 and children of 100 rows each, the third is kept and preparedDocY is 50.
BrmResult DViewBlockManager::PrepareBlockAtVerticalLocation(int docY, bool* found) {
  if (found == nullptr) return ssViewErrInvalidParam;
  *found = false;
  preparedList->Clear();
  uint32_t next = start;
  int passed = 0;
  while (next < end) {
    DViewBlock* child = nullptr;
    BrmResult result = CreateViewBlock(&child, next);
    if (result == NO_ERROR) result = SetViewBlockLocation(child, onscreen.y, docY - passed, kUnknownOffset, 0);
    bool inside = false;
    if (result == NO_ERROR) result = child->PrepareBlockAtVerticalLocation(docY - passed, &inside);
    if (result == NO_ERROR && inside) {
      result = preparedList->PushBack(child);
      if (result != NO_ERROR) delete child;
      preparedDocY = docY - passed;
      *found = result == NO_ERROR;
      return result;
    }
    // Height and end are read before the child is deleted. A manager as child has its height ready
    // here, because a search that misses stores the sum it passed.
    const int height = child != nullptr ? child->GetDocHeight() : 0;
    next = child != nullptr ? child->GetEnd() : end;
    delete child;
    if (result != NO_ERROR) return result;
    passed += height;
  }
  // The row lies beyond the content, so every child has been measured and the sum is the full
  // height. The caller sees *found still false.
  docHeight = passed;
  return NO_ERROR;
}

// Walks up from the range end with temporary children, each of which may lower *pixels and set the
// location. It stops when *pixels is used up or the start is reached.
BrmResult DViewBlockManager::ProjectJumpOffsetsFromBottom(int* pixels, uint32_t* offset, int* pixel) {
  if (pixels == nullptr || offset == nullptr || pixel == nullptr) return ssViewErrInvalidParam;
  uint32_t last = end;
  while (*pixels > 0 && last > start) {
    DViewBlock* child = nullptr;
    BrmResult result = CreateViewBlock(&child, last - 1);
    if (result == NO_ERROR) result = child->ProjectJumpOffsetsFromBottom(pixels, offset, pixel);
    last = child != nullptr ? child->GetStart() : start;
    delete child;
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

BrmResult DViewBlockManager::GetNumPixelsAvailableBelowLine(int lineY, int* out) {
  if (out == nullptr) return ssViewErrInvalidParam;
  // The enclosing shifter can answer for more than this block, so its own bottom is used only when
  // there is none: a bottom at 500 and a line at 420 give 80.
  if (shifter != nullptr) return shifter->GetNumPixelsAvailableBelowLine(lineY, out);
  *out = Bottom() - lineY;
  return NO_ERROR;
}

// Moves the drawn rows below lineY by shift and records what must be settled later. With a line at
// 100, a region of 300, the bottom at 250, the last child ending at 220 and a shift of 50, 30 rows
// are free, the shifter is asked for 20 more, and 120 rows are copied from 100 to 150.
BrmResult DViewBlockManager::ShiftPixelsBelowLine(int lineY, int regionHeight, int shift, DViewBlock* caller) {
  // growth counts rows gained by earlier shifts that the borders do not show yet, so the current
  // bottom is Bottom() + growth.
  int region = std::min(lineY + regionHeight, Bottom() + growth) - lineY;
  int free = freePixels;
  // Only the first shift can measure the blank rows from the children. Their positions are not
  // updated until the shift ends, so later calls rely on the recorded number.
  if (shiftingChild == nullptr) {
    DViewBlock* last = onscreenList->GetBack();
    const int blankTop = last == nullptr ? lineY : std::max(lineY, last->Onscreen().y + last->Onscreen().height);
    free = std::max(0, lineY + region - blankTop);
  }
  int pushed = 0;
  if (shift > free && lineY + regionHeight > Bottom() + growth && shifter != nullptr) {
    pushed = shift - free;
    // The surroundings must move first, or the copy below would overwrite rows that belong to
    // whatever follows this block.
    const BrmResult result = shifter->ShiftPixelsBelowLine(Bottom() + growth, regionHeight - region, pushed, this);
    if (result != NO_ERROR) return result;
    region = std::min(region + pushed, regionHeight);
  }
  for (DrawWindowType window : {kDrawWindowOffscreen, kDrawWindowOnscreen}) {
    const BlockLocation& area = Location(window);
    // lineY is given in onscreen rows; the difference of the two tops converts it for the
    // offscreen window.
    const int y = lineY + (area.y - onscreen.y);
    const DRect from{area.x, y, area.width, shift > 0 ? region - shift : region};
    if (from.width <= 0 || from.height <= 0) continue;
    const BrmResult result = canvas->CopyRect(window, window, from, DPoint{area.x, y + shift});
    if (result != NO_ERROR) return result;
  }
  // Without a caller only pixels are moved and nothing is recorded.
  if (caller == nullptr) return NO_ERROR;
  const int grown = std::max(0, shift - free);
  // A pixel row, which hides the member of the same name holding the range end in characters.
  const int end = lineY + regionHeight;
  int invalid = invalidatedPixels;
  if (Bottom() + growth + grown > end) invalid -= Bottom() + growth + grown - end;
  invalid -= shift;
  if (regionHeight < 0) invalid -= -regionHeight;
  // Rows pushed past the region end count as not validly drawn. With the bottom and region end
  // both at 400, no free rows and a shift of 50, the bottom will reach 450, so 50 is recorded.
  invalid = std::max(0, invalid) + std::max(0, Bottom() + grown - end);
  UpdateMidBlockShiftData(MidBlockShift{caller, shift, grown, end, std::max(0, free - shift), invalid});
  return NO_ERROR;
}

// Shift and growth add up over several calls, so 50 followed by -20 leaves 30; the other values
// describe only the latest state and are replaced.
void DViewBlockManager::UpdateMidBlockShiftData(const MidBlockShift& record) {
  shiftingChild = record.caller;
  accumulatedShift += record.shift;
  growth += record.growth;
  regionEnd = record.regionEnd;
  freePixels = record.freePixels;
  invalidatedPixels = record.invalidatedPixels;
}

// Keeps the offscreen window covering the onscreen one sideways. With docX 100 onscreen and 0
// offscreen, widths 500 and 800 and an amount of 20, the shift must lie between -180 and 120.
BrmResult DViewBlockManager::EnsureOffscreenShiftAmountIsValid(int amount, int* shift) const {
  if (shift == nullptr) return ssViewErrInvalidParam;
  const int left = onscreen.docX + amount - offscreen.docX;  // largest shift keeping the left edge covered
  const int right = left + onscreen.width - offscreen.width;  // smallest keeping the right edge covered
  if (*shift < right) *shift = right;
  if (*shift > left) *shift = left;
  return NO_ERROR;
}

// Settles a recorded shift: children below the shifting one take over the new positions, the
// borders take the growth, and rows without valid drawing are redrawn.
BrmResult DViewBlockManager::UpdateAfterMidBlockShift() {
  BrmResult result = NO_ERROR;
  // When the block itself is recorded as the shifting one, its children move from the first on.
  bool after = shiftingChild == this;
  for (uint32_t i = 0; result == NO_ERROR && i < onscreenList->GetCount(); ++i) {
    DViewBlock* child = nullptr;
    onscreenList->GetBlockFromIndex(i, &child);
    if (after) {
      result = child->UpdateAfterShift(kDrawWindowOffscreen, kAxisVertical, accumulatedShift);
      if (result == NO_ERROR) result = child->UpdateAfterShift(kDrawWindowOnscreen, kAxisVertical, accumulatedShift);
    }
    // Set after the move above, so the shifting child itself keeps its position and only those
    // below it move.
    if (child == shiftingChild) after = true;
  }
  if (result == NO_ERROR) {
    // The growth must be in the borders before the next call, which works out its rows from
    // Bottom().
    UpdateBorder(kDrawWindowOffscreen, kBorderBottom, growth);
    UpdateBorder(kDrawWindowOnscreen, kBorderBottom, growth);
    result = HandleInvalidatedPixelsFromMidBlockShift();
    ConditionallyCalculateDocHeight();
  }
  ClearShiftRecord();
  return result;
}

BrmResult DViewBlockManager::HandleInvalidatedPixelsFromMidBlockShift() {
  const int redraw = invalidatedPixels;
  const int limit = regionEnd;
  shiftingChild = nullptr;  // the children redraw themselves now
  // Give up the rows past the region and those holding no valid drawing, then let the children
  // draw the latter again; what they cannot fill turns white.
  int up = std::min(Bottom() - redraw, limit) - Bottom();
  BrmResult result = NO_ERROR;
  if (up < 0) result = ShiftBothWindowBorders(kBorderBottom, &up, up);
  const int down = std::min(limit - Bottom(), redraw);
  if (result == NO_ERROR && down > 0) {
    int drawn = down;
    result = ShiftBothWindowBorders(kBorderBottom, &drawn, down);
    if (result == NO_ERROR) result = ExpandBottomWhiteSpace(down - drawn);
  }
  return result;
}

}  // namespace lanternarium
