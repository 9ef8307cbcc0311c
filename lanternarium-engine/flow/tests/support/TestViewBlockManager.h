// Test support: a manager whose children are test leaves over a TestFlow, with a scripted model
// selection in flat offsets, and the way a window places a root manager.
#pragma once

#include "lanternarium-engine/flow/DViewBlockManager.h"
#include "lanternarium-engine/flow/tests/support/TestLeafBlock.h"

namespace lanternarium {
namespace test {

class TestViewBlockManager final : public DViewBlockManager {
 public:
  // groupSize 0: the children are leaves; else managers of groupSize leaves each.
  explicit TestViewBlockManager(TestFlow* flow, uint32_t groupSize = 0) : flow(flow), groupSize(groupSize) {}
  BrmResult CreateViewBlock(DViewBlock** out, uint32_t offset) override;
  BrmResult GetCharOffsetSelection(PptCharOffsetSelection* out) override;
  // Places the root over the whole window (both windows alike) at the scroll location and draws it.
  BrmResult PlaceRoot(int width, int height, uint32_t scrollOffset, int scrollPixel);

  PptCharOffsetSelection selection{0, 0};

 private:
  TestFlow* flow;
  uint32_t groupSize;
};

}  // namespace test
}  // namespace lanternarium
