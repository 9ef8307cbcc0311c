// Test support: a leaf that stands in for the text block. The flow is a table of rows (start offset,
// pixel height) grouped into leaves; a leaf draws one colour per row into both windows and answers
// heights, expansion, visibility and hit tests from the table. The flow counts its live leaves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lanternarium-engine/flow/DViewBlock.h"

namespace lanternarium {
namespace test {

struct TestRow {
  uint32_t start;
  int height;
};

struct TestFlow {
  std::vector<uint32_t> leafStarts;  // ascending; the first is 0
  std::vector<TestRow> rows;         // ascending starts, one at every leaf start
  uint32_t end = 0;
  int liveLeaves = 0;
  int maxLiveLeaves = 0;
  int createdLeaves = 0;
  std::vector<std::string> calls;  // "MouseDown 12" and the like, from every leaf

  // count leaves of rows rows each; row i has height heights[i % heights.size()], 3 characters.
  static TestFlow Uniform(uint32_t leaves, uint32_t rowsPerLeaf, const std::vector<int>& heights);
  // The leaf range holding offset: [*start, *end).
  bool LeafRange(uint32_t offset, uint32_t* start, uint32_t* end) const;
  uint32_t RowEnd(size_t row) const { return row + 1 < rows.size() ? rows[row + 1].start : end; }
  static uint32_t RowColour(size_t row);
};

class TestLeafBlock final : public DViewBlock {
 public:
  explicit TestLeafBlock(TestFlow* flow);
  ~TestLeafBlock() override;

  BrmResult Init(uint32_t start, uint32_t end, int width, int docHeight, int docX, ViewHelpers* helpers,
                 DCanvasManager* canvas, IMidBlockShifter* shifter, DPowerPointFlattener* flattener,
                 IParentWindow* window) override;
  BrmResult SetLocation(const BlockLocation& onscreen, const BlockLocation& offscreen) override;
  BrmResult ShiftOnscreenBorder(BorderType border, int* amount, int requested) override;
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

  // The document y shown at the onscreen top, from doc y or else the scroll location.
  int DocTop() const;
  // The leaf's row holding offset, its top inside the leaf.
  size_t RowOf(uint32_t offset, int* top) const;
  // What the parent window answered when the leaf was initialised, as a text block reads it.
  bool ShowsNoteIcons() const { return showsNoteIcons; }

 private:
  void Record(const std::string& what, int value);
  BrmResult Draw(int docFrom, int docTo, int windowY);
  void SetScrollFromDocY();

  TestFlow* flow;
  size_t firstRow = 0;
  size_t rowEnd = 0;
  int offscreenDelta = 0;
  bool showsNoteIcons = false;
};

}  // namespace test
}  // namespace lanternarium
