// A draw callback that writes down every shape it receives, one line each, in the layout of the
// drawing oracle (slide_drawings.py): call, type, id, flags, parent id, anchor, group rectangle,
// placeholder, outline index, text type, external object, both content flag bytes, whether an hspMaster
// was set, and the property slots set by plain entries (not defaults, not boolean sets).
#pragma once

#include <string>
#include <vector>

#include "lanternarium-engine/model/IPowerPointModelDrawCallback.h"
#include "lanternarium-engine/model/ShapeRenderData.h"

namespace lanternarium::test {

inline std::string ShapeLine(const char* call, const ShapeRenderData& shape, const ShapeRenderData* parent) {
  auto rect = [](const ShapeRect& r) {
    return std::to_string(r.top) + " " + std::to_string(r.left) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
  };
  const bool hsp = (shape.props[kSlotHspMaster].flags & (kPropSet | kPropDefault)) == kPropSet;
  std::string line = std::string("shape ") + call + " " + std::to_string(shape.shapeType) + " " +
                     std::to_string(shape.shapeId) + " " + std::to_string(shape.shapeFlags) + " " +
                     (parent == nullptr ? std::string("-") : std::to_string(parent->shapeId)) + " " +
                     rect(shape.anchor) + " " + rect(shape.groupRect) + " " +
                     std::to_string(shape.placeholderPosition) + " " + std::to_string(shape.placeholderType) + " " +
                     std::to_string(shape.placeholderSize) + " " + std::to_string(shape.outlineTextIndex) + " " +
                     std::to_string(shape.textType) + " " + std::to_string(shape.exObjRef) + " " +
                     std::to_string(shape.contentFlags) + " " + std::to_string(shape.contentFlags2) + " " +
                     (hsp ? "1" : "0") + " ";
  std::string slots;
  for (unsigned slot = 0; slot < kPropSlotCount; ++slot) {
    const dff_prop& prop = shape.props[slot];
    if ((prop.flags & kPropSet) == 0 || (prop.flags & kPropDefault) != 0) continue;
    if (slot == kSlotFillBooleans || slot == kSlotLineBooleans || slot == kSlotShapeBooleans) continue;
    if (!slots.empty()) slots += " ";
    slots += std::to_string(slot) + "=" + std::to_string(prop.value) + "/" + std::to_string(prop.flags & 0x7);
  }
  return line + slots;
}

class RecordingDrawCallback final : public IPowerPointModelDrawCallback {
 public:
  BrmResult DrawShape(ISlide*, const ShapeRenderData* parent, ShapeRenderData* shape) override {
    lines.push_back(ShapeLine("shape", *shape, parent));
    ids.push_back(shape->shapeId);
    return NO_ERROR;
  }
  BrmResult DrawContentForPlaceholder(ISlide*, const ShapeRenderData* parent, ShapeRenderData* shape) override {
    lines.push_back(ShapeLine("placeholder", *shape, parent));
    ids.push_back(shape->shapeId);
    return NO_ERROR;
  }
  std::vector<std::string> lines;
  std::vector<uint32_t> ids;
};

}  // namespace lanternarium::test
