/*
 * Writes a drawing tree as text by recursion, so that a test can compare its whole structure with
 * one string.
 */
#include "lettrino-engine/store/drawing/tests/DrawingBlocks.h"

#include <cstdio>

#include "lettrino-engine/store/drawing/DrawingRecordMaker.h"

namespace lettrino::test {

std::string DescribeDrawingTree(const DContainer& container) {
  std::string out;
  for (uint32_t i = 0; i < container.GetChildCount(); ++i) {
    const DShape* child = container.GetChild(i);
    // Four hex digits of a 16-bit type and the terminator fit.
    char type[8];
    std::snprintf(type, sizeof type, "%04X", child->GetShapeType());
    if (!out.empty()) out += ",";
    out += type;
    // An empty container still shows its parentheses, which tells it from a leaf.
    if (IsDrawingContainerType(child->GetShapeType()))
      out += "(" + DescribeDrawingTree(*static_cast<const DContainer*>(child)) + ")";
  }
  return out;
}

}  // namespace lettrino::test
