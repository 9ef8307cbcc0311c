// The arithmetic of drawing one slide shape: slide units to pixels at the scale target width / slide
// width, pen widths, group transforms, gradient records, arrowhead polygons, picture crops and the
// modifiers of derived colours. Integer arithmetic truncating toward zero throughout.
#pragma once

#include <cstdint>

#include "lanternarium-engine/model/ShapeRenderData.h"
#include "platform/canvas/CanvasTypes.h"
#include "platform/core/Point.h"

namespace lanternarium {

// v × N / D in 32-bit signed arithmetic; D of 0 gives 0.
int32_t ScaleToPixels(int32_t value, const DRatio& scale);

// The shape's anchor in pixels; with zeroToOne a width or height of 0 becomes 1.
DRect ShapePixelRect(const ShapeRect& anchor, const DRatio& scale, bool zeroToOne);

// A line width in EMU as a pen width in pixels: whole points, eight slide units each.
uint32_t PenWidthFromEmu(uint32_t emu, const DRatio& scale);

// Moves and scales a shape's anchor through its enclosing groups' coordinate spaces.
void AdjustGroupAndShapeAnchors(const ShapeRenderData* parent, ShapeRenderData* shape);

// A 16.16 fill angle in degrees as the canvas's tenths of a degree, 0 when unset or 0.
int32_t GradientAngle(const ShapeRenderData& shape);

// Style, focus fields and whether start and end colours change places.
struct GradientForm {
  int32_t style;
  uint16_t focusA;
  uint16_t focusB;
  bool swap;
};
GradientForm GetGradientForm(const ShapeRenderData& shape, int32_t angle);

// The polygon of one arrowhead in pixels; count is 0 when the end has none.
struct ArrowHead {
  unsigned count;
  DPoint points[4];
};
ArrowHead GetArrowHead(const ShapeRenderData& shape, const DRatio& scale, bool isStart);

// The source rectangle of a cropped picture of w × h pixels; false when the shape crops nothing.
bool GetPictureCrop(const ShapeRenderData& shape, unsigned w, unsigned h, DRect* crop);

// Grey, the operation, the top-bit flip and the inversion of a derived colour, in that order.
void ApplyColorModifiers(uint32_t colour, uint8_t* red, uint8_t* green, uint8_t* blue);

// A property's value when the shape has it set.
inline bool PropSet(const ShapeRenderData& shape, int slot) { return (shape.props[slot].flags & kPropSet) != 0; }
inline uint32_t PropValue(const ShapeRenderData& shape, int slot) { return shape.props[slot].value; }

// Slots the model keeps that the shape header does not name.
enum RenderPropSlot : int {
  kSlotFillToRight = 10,
  kSlotFillToBottom = 11,
  kSlotLineStartArrowhead = 18,
  kSlotLineEndArrowhead = 19,
  kSlotLineStartArrowWidth = 20,
  kSlotLineStartArrowLength = 21,
  kSlotLineEndArrowWidth = 22,
  kSlotLineEndArrowLength = 23,
  kSlotRightBorder = 41,
  kSlotLeftBorder = 42,
  kSlotTopBorder = 43,
  kSlotBottomBorder = 44,
};

constexpr uint32_t kShapeFlagGroup = 0x1;
constexpr uint32_t kShapeFlagFlipH = 0x40;
constexpr uint32_t kShapeFlagFlipV = 0x80;
constexpr uint32_t kShapeFlagTableCell = 0x10000000;
constexpr uint32_t kShapeFlagTextWidened = 0x20000000;

}  // namespace lanternarium
