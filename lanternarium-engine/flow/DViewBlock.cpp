/*
 * Keeps one block's geometry in two parallel records, one per drawing window, and changes them in
 * step so that a border moved in one window is matched in the other. Border shifts go through
 * UpdateBorder, which holds the sign rules, while the onscreen half of a shift is left to the
 * subclass and may achieve less than was asked. The remaining methods work on the character range,
 * put selections in order, and test a pointer position against the onscreen rectangle, clamping it
 * or broadcasting scroll messages. Init has to succeed before Broadcast can be used, since that
 * needs valid helpers.
 */
#include "lanternarium-engine/flow/DViewBlock.h"

#include <algorithm>
#include <new>

#include "lanternarium-engine/flow/ViewBlockMessages.h"
#include "lanternarium-engine/host/IPlatformExtender.h"
#include "package/messages/DListenerManager.h"

namespace lanternarium {

BrmResult DViewBlock::Init(uint32_t first, uint32_t last, int layoutWidth, int height, int left,
                           ViewHelpers* viewHelpers, DCanvasManager* canvasManager, IMidBlockShifter* parent,
                           DPowerPointFlattener* flow, IParentWindow* window) {
  // Everything is checked before the first assignment, so a refused call changes no field. The
  // shifter, flattener and parent window are not checked and may be null.
  if (first >= last || layoutWidth < 1 || height < 1 || !AreViewHelpersValid(viewHelpers) ||
      canvasManager == nullptr) {
    return ssViewErrInvalidParam;
  }
  start = first;
  end = last;
  width = layoutWidth;
  docHeight = height;
  docX = left;
  helpers = viewHelpers;
  canvas = canvasManager;
  shifter = parent;
  flattener = flow;
  parentWindow = window;
  return NO_ERROR;
}

BrmResult DViewBlock::SetLocation(const BlockLocation& on, const BlockLocation& off) {
  onscreen = on;
  offscreen = off;
  return NO_ERROR;
}

// Only the window position moves. docY stays, because the block has been moved on the screen and
// not within the document.
BrmResult DViewBlock::UpdateAfterShift(DrawWindowType window, AxisType axis, int amount) {
  if (axis != kAxisVertical) return ssViewErrInvalidParam;
  Location(window).y += amount;
  return NO_ERROR;
}

BrmResult DViewBlock::ShiftOffscreenBorder(BorderType border, int amount) {
  UpdateBorder(kDrawWindowOffscreen, border, amount);
  return NO_ERROR;
}

BrmResult DViewBlock::ShiftBothWindowBorders(BorderType border, int* amount, int requested) {
  if (amount == nullptr || (border != kBorderTop && border != kBorderBottom)) {
    VerifyScreenIntegrity();
    return ssViewErrInvalidParam;
  }
  // Decided before any shifting, because ShiftOnscreenBorder may overwrite *amount. A negative top
  // amount moves the top edge up and so enlarges the block; an amount of 0 counts as growing.
  const bool grows = (border == kBorderTop && *amount <= 0) || (border == kBorderBottom && *amount >= 0);
  BrmResult result = NO_ERROR;
  if (grows) {
    // When growing, the offscreen border takes the full request first and is then corrected to
    // what the onscreen one achieved. With 30 requested at the bottom and 20 achieved, it moves by
    // 30 and then by -10, which leaves both windows 20 larger.
    result = ShiftOffscreenBorder(border, requested);
    if (result == NO_ERROR) result = ShiftOnscreenBorder(border, amount, requested);
    if (result == NO_ERROR && *amount != requested) result = ShiftOffscreenBorder(border, *amount - requested);
  } else {
    // When shrinking, the onscreen border goes first and the offscreen one follows by the achieved
    // amount, so no correction is needed.
    result = ShiftOnscreenBorder(border, amount, requested);
    if (result == NO_ERROR) result = ShiftOffscreenBorder(border, *amount);
  }
  VerifyScreenIntegrity();
  return result;
}

BrmResult DViewBlock::GetVerticalScrollLocation(uint32_t* offset, int* pixel) {
  if (offset != nullptr) *offset = onscreen.scrollOffset;
  if (pixel != nullptr) *pixel = onscreen.scrollPixel;
  return NO_ERROR;
}

BrmResult DViewBlock::GetRegionForCharacterRange(const PptCharOffsetSelection&, DRect**, uint32_t*, int*, int*) {
  return NO_ERROR;
}

BrmResult DViewBlock::ShiftCharacterRange(int delta) {
  start = static_cast<uint32_t>(static_cast<int64_t>(start) + delta);
  end = static_cast<uint32_t>(static_cast<int64_t>(end) + delta);
  for (BlockLocation* location : {&onscreen, &offscreen}) {
    // The unknown marker must not be shifted, or it would turn into something that looks like a
    // real offset.
    if (location->scrollOffset != static_cast<uint32_t>(kUnknownPosition)) {
      location->scrollOffset = static_cast<uint32_t>(static_cast<int64_t>(location->scrollOffset) + delta);
    }
  }
  return NO_ERROR;
}

void DViewBlock::UpdateBorder(DrawWindowType window, BorderType border, int amount) {
  BlockLocation& location = Location(window);
  if (border == kBorderTop) {
    // Changing y and height by opposite amounts keeps the bottom edge fixed: y 50 and height 100
    // shifted by -10 become 40 and 110, and the bottom stays at 150.
    location.y += amount;
    location.height -= amount;
    if (location.docY != kUnknownPosition) location.docY += amount;
  } else if (border == kBorderBottom) {
    location.height += amount;
  }
}

// The window coordinates x and y are not tested. A scroll offset equal to end passes, although
// Holds treats end as outside the block.
bool DViewBlock::IsValidBlockLocation(const BlockLocation& l) const {
  const bool offsetValid =
      l.scrollOffset == static_cast<uint32_t>(kUnknownPosition) || (l.scrollOffset >= start && l.scrollOffset <= end);
  return l.width >= 0 && l.height >= 0 && l.docX >= 0 && l.docY >= 0 && offsetValid && l.scrollPixel >= 0;
}

uint32_t DViewBlock::GetNormalizedSelectionEnd(uint32_t type, const PptCharOffsetSelection& selection) {
  if (type != kSelectionActiveEnd) return type;
  // The second offset is the end moved last, so a selection made backwards, such as 20 to 5, has
  // its active end at the earlier offset. Equal offsets give the later end.
  return selection.second < selection.first ? kSelectionEarlierEnd : kSelectionLaterEnd;
}

BrmResult DViewBlock::ConvertSelectionLeftToRight(PptCharOffsetSelection* selection) {
  if (selection == nullptr) return ssViewErrInvalidParam;
  if (selection->second < selection->first) std::swap(selection->first, selection->second);
  return NO_ERROR;
}

// The end type has no influence on the result. Without leftToRight the selection keeps the order
// in which it was made.
BrmResult DViewBlock::GetDesiredSelection(const PptCharOffsetSelection* in, uint32_t, bool leftToRight,
                                          PptCharOffsetSelection* out) {
  if (in == nullptr || out == nullptr) return ssViewErrInvalidParam;
  *out = *in;
  return leftToRight ? ConvertSelectionLeftToRight(out) : NO_ERROR;
}

bool DViewBlock::ShouldPointTriggerDragScroll(const DPoint& point) const {
  if (point.x < onscreen.x || point.x >= onscreen.x + onscreen.width || point.y < onscreen.y) return true;
  // A block of height 0 still accepts a point exactly on its y. The general test below would count
  // that point as outside: with y 40, a point at 40 does not trigger but one at 41 does.
  if (onscreen.height == 0) return point.y > onscreen.y;
  if (onscreen.height > 0) return point.y >= onscreen.y + onscreen.height;
  return false;
}

namespace {

int Clamp(int value, int first, int size) {
  if (value < first) return first;
  // Extents are half open, so the last position inside is first + size - 1: 20 clamped to first 10
  // and size 5 gives 14.
  if (value >= first + size) return first + size - 1;
  return value;
}

bool Within(int value, int first, int size) { return value >= first && value < first + size; }

}  // namespace

BrmResult DViewBlock::RestrictPointToViewBlock(DPoint* point, const DViewBlock* block, const DViewBlock* area) {
  if (point == nullptr || block == nullptr) return ssViewErrInvalidParam;
  const BlockLocation& b = block->onscreen;
  // The two axes are decided separately. With an area spanning x 0 to 99, a point at x 150 keeps
  // its x while its y may still be clamped.
  if (area == nullptr || Within(point->x, area->onscreen.x, area->onscreen.width)) {
    point->x = Clamp(point->x, b.x, b.width);
  }
  if (area == nullptr || Within(point->y, area->onscreen.y, area->onscreen.height)) {
    point->y = Clamp(point->y, b.y, b.height);
  }
  return NO_ERROR;
}

BrmResult DViewBlock::Broadcast(uint32_t direction, int amount) {
  if (!AreViewHelpersValid(helpers)) return ssViewErrInvalidParam;
  auto* message = new (std::nothrow) DDragScrollMessage(direction, amount);
  if (message == nullptr) return ssViewErrMemoryError;
  // The result is held in a local so that the message is released whether or not the broadcast
  // succeeded.
  const BrmResult result = helpers->platformExtender->GetListenerManager()->BroadcastMessage(kViewBlockChannel, message);
  message->Release();
  return result;
}

// A point beyond a corner sends two messages, one for each axis, and a point inside sends none. If
// the horizontal broadcast fails, the vertical one is not attempted.
BrmResult DViewBlock::SendDragScrollMessages(const DPoint& point, int horizontal, int vertical) {
  const int line = canvas != nullptr ? canvas->Metrics().lineHeight : 0;
  if (horizontal == kUnknownPosition) horizontal = line;
  if (vertical == kUnknownPosition) vertical = line;
  BrmResult result = NO_ERROR;
  if (point.x < onscreen.x || point.x >= onscreen.x + onscreen.width) {
    result = Broadcast(point.x < onscreen.x ? kDragScrollLeft : kDragScrollRight, horizontal);
    if (result != NO_ERROR) return result;
  }
  if (point.y < onscreen.y || point.y >= onscreen.y + onscreen.height) {
    result = Broadcast(point.y < onscreen.y ? kDragScrollUp : kDragScrollDown, vertical);
  }
  return result;
}

bool DViewBlock::IsGoodError(BrmResult code) const {
  if (code == NO_ERROR) return true;
  // Without a platform extender there is nothing to classify the code, so only NO_ERROR counts as
  // good.
  if (helpers == nullptr || helpers->platformExtender == nullptr) return false;
  return helpers->platformExtender->IsDiskOverflowError(code);
}

}  // namespace lanternarium
