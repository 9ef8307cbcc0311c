// The services the outline and notes views hand their window and blocks (one bundle per view, owned
// by the view), the caret placement the text blocks share, the flat form of an edit, and the free
// functions the blocks share: checking the bundle, building highlight regions out of rectangles and
// turning a model data-change message into flat character offsets.
#pragma once

#include <cstdint>

#include "platform/core/Rect.h"
#include "platform/core/ResultCodes.h"

namespace lanternarium {

class DAppState;
class DCursor;
class DPowerPointDataChangeMessage;
class DPowerPointFlattener;
class DRenderEngine;
class IDataProvider;
class IPlatformExtender;

constexpr int32_t kUnknownPosition = 0x7FFF7FFF;
constexpr uint32_t kUnknownOffset = 0x7FFF7FFF;

// Where the caret stands while it moves: goal x (kUnknownPosition = none), at the end of a wrapped
// line, and the unit a press and drag select in (0 characters, 1 words, 2 paragraphs).
struct ViewCaretState {
  int32_t goalX = kUnknownPosition;
  uint8_t atLineEnd = 0;
  uint32_t selectionUnit = 0;
};

struct ViewHelpers {
  IPlatformExtender* platformExtender = nullptr;
  IDataProvider* dataProvider = nullptr;
  DRenderEngine* renderEngine = nullptr;
  DCursor* cursor = nullptr;
  DAppState* appState = nullptr;
  ViewCaretState* caretState = nullptr;
};

// An edit in flat character offsets of the view's flow, before (old) and after (new) it.
struct FlatDataChange {
  uint32_t oldStart = 0;
  uint32_t oldEnd = 0;
  uint32_t newStart = 0;
  uint32_t newEnd = 0;
  int32_t delta = 0;
  uint8_t keepPosition = 0;  // set: the selection is not brought into view afterwards
};

// True when the bundle, its platform extender and the extender's listener manager exist.
bool AreViewHelpersValid(ViewHelpers* helpers);

// Adds rect to the region (*rects, *count; sorted by top edge): merged into the first rectangle it
// overlaps in both directions or that has its left edge and width, else inserted in top order.
// 0x07370901 when the region cannot grow; it stays as it was.
BrmResult AddRectangleToRegion(const DRect& rect, DRect** rects, uint32_t* count, bool* merged);

// Gives a region of one rectangle per run of lines (first line, middle block, last line) the shape
// of a text selection between the left and right edges, merging rectangles that come to line up.
BrmResult PadRectanglesOut(DRect** rects, uint32_t* count, int left, int right);

// Updates the flattener's entry for the edited text block and fills the flat change: the message's
// own positions when it names all five and its delta agrees, else the whole block old and new.
BrmResult UpdateFlattenerAndCreateFlattenedDataChange(IDataProvider* model, DPowerPointFlattener* flattener,
                                                      const DPowerPointDataChangeMessage* message,
                                                      FlatDataChange* out);

}  // namespace lanternarium
