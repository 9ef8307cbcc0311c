// The composite block of the text-flow views: stacks child blocks vertically over its character
// range, creates them on demand (CreateViewBlock, supplied by the subclass) and destroys them once
// they leave the visible area, scrolls, pages and jumps while keeping both drawing windows
// consistent, shows the selection, routes the pointer and the caret to the right child and moves
// character ranges after edits. Layout and scrolling live in DViewBlockManagerLayout.cpp, selection,
// pointer and edits in DViewBlockManagerSelection.cpp.
#pragma once

#include <cstdint>

#include "lanternarium-engine/flow/DViewBlock.h"
#include "lanternarium-engine/flow/DViewBlockList.h"
#include "lanternarium-engine/flow/IMidBlockShifter.h"

namespace lanternarium {

class DViewBlockManager : public DViewBlock, public IMidBlockShifter {
 public:
  DViewBlockManager() = default;
  ~DViewBlockManager() override;

  BrmResult Init(uint32_t start, uint32_t end, int width, int docHeight, int docX, ViewHelpers* helpers,
                 DCanvasManager* canvas, IMidBlockShifter* shifter, DPowerPointFlattener* flattener,
                 IParentWindow* window) override;
  // Destroys the onscreen children and places the manager; prepared children follow it.
  BrmResult SetLocation(const BlockLocation& onscreen, const BlockLocation& offscreen) override;
  BrmResult UpdateAfterShift(DrawWindowType window, AxisType axis, int amount) override;
  BrmResult ShiftOnscreenBorder(BorderType border, int* amount, int requested) override;
  BrmResult GetRegionForCharacterRange(const PptCharOffsetSelection& selection, DRect** rects, uint32_t* count,
                                       int* left, int* right) override;
  BrmResult GetBottomVerticalScrollLocation(uint32_t* offset) override;
  BrmResult PrepareForExpansion(ExpansionType type, AxisType axis, int amount, int* achieved, bool* stop,
                                uint32_t limit) override;
  BrmResult PrepareBlockAtVerticalLocation(int docY, bool* found) override;
  BrmResult CalculateDocHeight(int* out, int limit) override;
  BrmResult RefreshOnscreenRect(const DRect& rect) override;
  BrmResult DetermineSelectionVisibility(const PptCharOffsetSelection& selection, ShowSelectionParams params,
                                         int width, int height, SelectionVisibility* out) override;
  BrmResult LocateSelectionVertically(const PptCharOffsetSelection& selection, ShowSelectionParams params,
                                      LocateSelectionVertParams* out) override;
  BrmResult ProjectJumpOffsetsFromBottom(int* pixels, uint32_t* offset, int* pixel) override;
  BrmResult MouseDown(uint32_t button, uint32_t clicks, uint32_t modifiers, const DPoint& point,
                      bool* handled) override;
  BrmResult MouseUp(uint32_t button, uint32_t clicks, uint32_t modifiers, const DPoint& point,
                    bool* handled) override;
  BrmResult MouseMove(uint32_t button, uint32_t clicks, uint32_t modifiers, const DPoint& point,
                      bool* handled) override;
  BrmResult MouseOver(const DPoint& point) override;
  BrmResult MoveInsertionPoint(uint32_t direction, uint32_t modifiers, bool* moved) override;
  BrmResult UpdateAfterDataChange(const FlatDataChange& change) override;
  BrmResult UpdateAfterSelectionChange(uint32_t start, uint32_t end) override;
  BrmResult UpdateAfterCursorChange(uint32_t offset) override;
  BrmResult ShiftCharacterRange(int delta) override;

  // Erases n rows below the onscreen area in both windows and moves the bottom down by them.
  virtual BrmResult ExpandBottomWhiteSpace(int n);
  virtual BrmResult JumpVertically(uint32_t offset, int pixel);
  // Positive amounts show what lies below; *amount receives what was scrolled.
  virtual BrmResult Scroll(AxisType axis, int* amount);
  virtual BrmResult Page(AxisType axis, bool forward, int* amount);
  virtual BrmResult RedrawDocument();
  virtual BrmResult RedrawDocumentAfterDataChange(uint32_t start, uint32_t end);
  virtual BrmResult ShowSelection(ShowSelectionParams params);
  virtual BrmResult ShowCharOffsetSelection(const PptCharOffsetSelection& selection, ShowSelectionParams params);
  // The model's selection as a region; *rects is the caller's to free.
  virtual BrmResult GetSelectionRegion(DRect** rects, uint32_t* count);
  BrmResult GetNumPixelsAvailableBelowLine(int lineY, int* out) override;
  BrmResult ShiftPixelsBelowLine(int lineY, int regionHeight, int shift, DViewBlock* caller) override;
  // Creates and initialises the child holding offset.
  virtual BrmResult CreateViewBlock(DViewBlock** out, uint32_t offset) = 0;
  // Widens *shift so that the offscreen span [offscreen doc x + *shift, + offscreen width) covers
  // the onscreen span [onscreen doc x + amount, + onscreen width); when the offscreen window is the
  // narrower one its left edge is kept with the onscreen one's.
  BrmResult EnsureOffscreenShiftAmountIsValid(int amount, int* shift) const;

  BrmResult GetSelectionToShow(ShowSelectionParams params, PptCharOffsetSelection* out, bool* show);
  static uint32_t GetImportantSelectionOffset(const PptCharOffsetSelection& selection, ShowSelectionParams params);
  // The model's selection in flat offsets of this flow.
  virtual BrmResult GetCharOffsetSelection(PptCharOffsetSelection* out);
  BrmResult GetClosestBlockToLocation(const DPoint& point, DViewBlock** out, bool* created);
  BrmResult AdjustCharRangesAfterEdit(int delta, DViewBlock* changed, bool changeAbove);

  const DViewBlockList* OnscreenChildren() const { return onscreenList; }

 protected:
  BrmResult SetViewBlockLocation(DViewBlock* child, int y, int docY, uint32_t scrollOffset, int scrollPixel);
  // Places the prepared children (found by document y) after the manager was placed.
  BrmResult PropagateLocationToChildren();
  BrmResult ExpandTopOnscreenBorder(int* amount);
  // Puts the child holding offset - 1 in front of the onscreen list, its bottom at the top; none at
  // the range start (*out null).
  BrmResult CreateChildAbove(uint32_t offset, DViewBlock** out);
  // As CreateChildAbove, but takes the child from the prepared list when the preparation made it.
  BrmResult TakeChildAbove(uint32_t offset, DViewBlock** out);
  BrmResult ShrinkTopOnscreenBorder(int* amount);
  BrmResult ExpandBottomOnscreenBorder(int* amount);
  BrmResult ShrinkBottomOnscreenBorder(int* amount);
  BrmResult GetInitialStateForDownwardExpansion(uint32_t* startOffset, int* docY, uint32_t* scrollOffset,
                                                int* scrollPixel);
  BrmResult CopyScrollRect(DrawWindowType window, BorderType border, int amount);
  BrmResult RefreshNonChildPixels(const DRect& rect);
  BrmResult PrepareForUpwardExpansion(ExpansionType type, int amount, int* achieved);
  BrmResult PrepareForDownwardExpansion(ExpansionType type, int amount, int* achieved, bool* stop);
  BrmResult ScrollWithinSelf(AxisType axis, int amount);
  void UpdateVerticalScrollLocation();
  void ConditionallyCalculateDocHeight();
  // Below or above the screen within the budget; out of reach: scroll amount kUnknownPosition.
  BrmResult LocateSelectionBelowScreen(const PptCharOffsetSelection& selection, ShowSelectionParams params,
                                       DViewBlock* last, LocateSelectionVertParams* out);
  BrmResult LocateSelectionAboveScreen(const PptCharOffsetSelection& selection, ShowSelectionParams params,
                                       DViewBlock* first, LocateSelectionVertParams* out);
  // Places the child, already in the prepared list, at y and lets it locate the selection.
  BrmResult LocateInPreparedChild(DViewBlock* child, int y, const PptCharOffsetSelection& selection,
                                  ShowSelectionParams params, LocateSelectionVertParams* out);
  // One mid-block shift as it is added to the pending record: the shift and the growth of the
  // manager's bottom accumulate; region end, free and invalidated pixels replace what was recorded.
  struct MidBlockShift {
    DViewBlock* caller;
    int shift;
    int growth;
    int regionEnd;
    int freePixels;
    int invalidatedPixels;
  };
  void UpdateMidBlockShiftData(const MidBlockShift& record);
  // Moves the children below the shifting one and the bottom by the recorded shift and growth.
  BrmResult UpdateAfterMidBlockShift();
  BrmResult HandleInvalidatedPixelsFromMidBlockShift();
  BrmResult MoveInsertionPointUp(uint32_t modifiers, bool* moved);
  BrmResult MoveInsertionPointDown(uint32_t modifiers, bool* moved);
  // The child holding offset: an onscreen one, else a new one (*created set, the caller destroys it).
  BrmResult ChildHolding(uint32_t offset, DViewBlock** out, bool* created);
  void ClearShiftRecord();
  int Bottom() const { return onscreen.y + onscreen.height; }

  DViewBlockList* onscreenList = nullptr;
  DViewBlockList* preparedList = nullptr;
  int preparedDocY = kUnknownPosition;
  DViewBlock* shiftingChild = nullptr;
  int accumulatedShift = 0;
  int invalidatedPixels = 0;
  int regionEnd = 0;
  int freePixels = 0;
  int growth = 0;
  bool movingTop = false;
};

}  // namespace lanternarium
