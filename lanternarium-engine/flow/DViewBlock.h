// A block of a text-flow view (outline or notes): a contiguous range of the view's flat character
// offsets with a width, a document height and where it stands in the two drawing windows (0 the
// onscreen window, 1 the offscreen one). The base keeps the border arithmetic and the selection
// helpers every block shares; composite blocks (DViewBlockManager) and the text blocks fill in the
// rest. A block owns none of the objects it points to.
#pragma once

#include <cstdint>

#include "lanternarium-engine/canvas/DCanvasManager.h"
#include "lanternarium-engine/flow/IParentWindow.h"
#include "lanternarium-engine/flow/ViewHelpers.h"
#include "platform/core/Point.h"
#include "platform/core/Rect.h"
#include "platform/core/ResultCodes.h"

namespace lanternarium {

class DPowerPointFlattener;
class IMidBlockShifter;

enum AxisType : uint32_t { kAxisVertical = 0, kAxisHorizontal = 1 };
enum BorderType : uint32_t { kBorderTop = 0, kBorderBottom = 1 };
// Which end of a selection matters: the earlier, the later, or the one the user moved last.
enum SelectionEndType : uint32_t { kSelectionEarlierEnd = 0, kSelectionLaterEnd = 1, kSelectionActiveEnd = 2 };

// Two flat offsets in the order the user made them.
struct PptCharOffsetSelection {
  uint32_t first;
  uint32_t second;
};

class DViewBlock {
 public:
  // Where the block stands in one window; docY and scrollOffset kUnknownPosition when not known.
  struct BlockLocation {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t docX;
    int32_t docY;
    uint32_t scrollOffset;
    int32_t scrollPixel;
  };
  enum ExpansionType : uint32_t { kExpandScroll = 0, kExpandPage = 1, kExpandPrepare = 2 };
  enum SelectionVisibility : uint32_t { kSelectionVisible = 0, kSelectionPartlyVisible = 1, kSelectionNotVisible = 2 };
  // mode: 0 as it is, 1 whole when it can be else the desired end, 2 the desired end.
  struct ShowSelectionParams {
    uint32_t endType;
    uint32_t mode;
  };
  struct LocateSelectionVertParams {
    uint32_t direction;  // 0 unknown, 1 below the visible area, 2 above
    int32_t budget;
    int32_t scrollAmount;  // kUnknownPosition: jump instead
    int32_t windowHeight;
    uint32_t flag;
    uint32_t jumpOffset;
    int32_t jumpPixel;
    int32_t pixelsToProject;
    int32_t windowTop;  // onscreen y of the manager asking, so a child answers in its window
  };

  DViewBlock() = default;
  DViewBlock(const DViewBlock&) = delete;
  DViewBlock& operator=(const DViewBlock&) = delete;
  virtual ~DViewBlock() = default;

  // Refuses start >= end, width < 1, docHeight < 1, invalid helpers and a null canvas manager with
  // 0x07372A02 and leaves the block as it was.
  virtual BrmResult Init(uint32_t start, uint32_t end, int width, int docHeight, int docX, ViewHelpers* helpers,
                         DCanvasManager* canvas, IMidBlockShifter* shifter, DPowerPointFlattener* flattener,
                         IParentWindow* window);
  virtual BrmResult SetLocation(const BlockLocation& onscreen, const BlockLocation& offscreen);
  virtual BrmResult UpdateAfterShift(DrawWindowType window, AxisType axis, int amount);
  // On entry *amount is the requested onscreen shift; the achieved one is written back.
  virtual BrmResult ShiftBothWindowBorders(BorderType border, int* amount, int requested);
  virtual BrmResult ShiftOnscreenBorder(BorderType border, int* amount, int requested) = 0;
  virtual BrmResult ShiftOffscreenBorder(BorderType border, int amount);
  virtual BrmResult GetVerticalScrollLocation(uint32_t* offset, int* pixel);
  virtual BrmResult GetRegionForCharacterRange(const PptCharOffsetSelection& selection, DRect** rects,
                                               uint32_t* count, int* left, int* right);
  virtual BrmResult GetBottomVerticalScrollLocation(uint32_t* offset) = 0;
  virtual BrmResult PrepareForExpansion(ExpansionType type, AxisType axis, int amount, int* achieved, bool* stop,
                                        uint32_t limit) = 0;
  virtual BrmResult PrepareBlockAtVerticalLocation(int docY, bool* found) = 0;
  virtual BrmResult CalculateDocHeight(int* out, int limit) = 0;
  virtual int GetDocHeight() { return docHeight; }
  virtual BrmResult RefreshOnscreenRect(const DRect& rect) = 0;
  virtual BrmResult DetermineSelectionVisibility(const PptCharOffsetSelection& selection, ShowSelectionParams params,
                                                 int width, int height, SelectionVisibility* out) = 0;
  virtual BrmResult LocateSelectionVertically(const PptCharOffsetSelection& selection, ShowSelectionParams params,
                                              LocateSelectionVertParams* out) = 0;
  virtual BrmResult ProjectJumpOffsetsFromBottom(int* pixels, uint32_t* offset, int* pixel) = 0;
  virtual BrmResult MouseDown(uint32_t button, uint32_t clicks, uint32_t modifiers, const DPoint& point,
                              bool* handled) = 0;
  virtual BrmResult MouseUp(uint32_t button, uint32_t clicks, uint32_t modifiers, const DPoint& point,
                            bool* handled) = 0;
  virtual BrmResult MouseMove(uint32_t button, uint32_t clicks, uint32_t modifiers, const DPoint& point,
                              bool* handled) = 0;
  virtual BrmResult MouseOver(const DPoint& point) = 0;
  virtual BrmResult MoveInsertionPoint(uint32_t direction, uint32_t modifiers, bool* moved) = 0;
  virtual BrmResult UpdateAfterDataChange(const FlatDataChange& change) = 0;
  virtual BrmResult UpdateAfterSelectionChange(uint32_t start, uint32_t end) = 0;
  virtual BrmResult UpdateAfterCursorChange(uint32_t offset) = 0;
  virtual BrmResult ShiftCharacterRange(int delta);
  virtual void VerifyScreenIntegrity() {}
  virtual void VerifyPostActionState() {}

  uint32_t GetStart() const { return start; }
  uint32_t GetEnd() const { return end; }
  int GetWidth() const { return width; }
  const BlockLocation& Onscreen() const { return onscreen; }
  const BlockLocation& Offscreen() const { return offscreen; }
  IParentWindow* GetParentWindow() const { return parentWindow; }
  bool Holds(uint32_t offset) const { return start <= offset && offset < end; }

  // Top border: y and docY (when known) move by amount, height the other way; bottom: height grows.
  void UpdateBorder(DrawWindowType window, BorderType border, int amount);
  bool IsValidBlockLocation(const BlockLocation& location) const;
  static uint32_t GetNormalizedSelectionEnd(uint32_t type, const PptCharOffsetSelection& selection);
  static BrmResult ConvertSelectionLeftToRight(PptCharOffsetSelection* selection);
  static BrmResult GetDesiredSelection(const PptCharOffsetSelection* in, uint32_t endType, bool leftToRight,
                                       PptCharOffsetSelection* out);
  bool ShouldPointTriggerDragScroll(const DPoint& point) const;
  // Clamps the point into block's onscreen rectangle; with an area only the coordinates that lie in
  // the area's extent along their axis.
  static BrmResult RestrictPointToViewBlock(DPoint* point, const DViewBlock* block, const DViewBlock* area);
  // kUnknownPosition as an amount means one line. Horizontal first, on kViewBlockChannel.
  BrmResult SendDragScrollMessages(const DPoint& point, int horizontal, int vertical);
  bool IsGoodError(BrmResult code) const;

 protected:
  BlockLocation& Location(DrawWindowType window) { return window == kDrawWindowOnscreen ? onscreen : offscreen; }
  BrmResult Broadcast(uint32_t direction, int amount);

  BlockLocation onscreen{};
  BlockLocation offscreen{};
  uint32_t start = 0;
  uint32_t end = 0;
  int width = 0;
  int docHeight = 0;
  int docX = 0;
  ViewHelpers* helpers = nullptr;
  DCanvasManager* canvas = nullptr;
  IMidBlockShifter* shifter = nullptr;
  DPowerPointFlattener* flattener = nullptr;
  IParentWindow* parentWindow = nullptr;
};

}  // namespace lanternarium
