// One decoded shape of a slide's drawing as the renderer receives it: what its FSP, anchors, client
// records and OPT said. Both presentation models fill it.
#pragma once

#include <cstdint>

namespace lanternarium {

// dff_prop::flags
enum PropSlotFlag : uint8_t {
  kPropSet = 0x1,
  kPropComplex = 0x2,
  kPropPictureId = 0x4,
  kPropDefault = 0x8,
};

struct dff_prop {
  uint8_t flags;
  uint32_t value;
  uint32_t mask;
};

constexpr unsigned kPropSlotCount = 45;

// Slots of the property set, by property.
enum PropSlot : int {
  kSlotPib = 0,
  kSlotPibName = 1,
  kSlotPibFlags = 2,
  kSlotPictureTransparent = 3,
  kSlotFillType = 4,
  kSlotFillColor = 5,
  kSlotFillBackColor = 6,
  kSlotFillBlip = 7,
  kSlotFillAngle = 8,
  kSlotFillFocus = 9,
  kSlotFillBooleans = 13,
  kSlotLineColor = 14,
  kSlotLineBackColor = 15,
  kSlotLineWidth = 16,
  kSlotLineDashing = 17,
  kSlotLineBooleans = 27,
  kSlotShadowColor = 28,
  kSlotHspMaster = 29,
  kSlotShapeBooleans = 30,
  kSlotTextLeft = 31,
  kSlotTextTop = 32,
  kSlotTextRight = 33,
  kSlotTextBottom = 34,
  kSlotAnchorText = 35,
  kSlotWrapText = 36,
  kSlotCropFromTop = 37,
  kSlotCropFromBottom = 38,
  kSlotCropFromLeft = 39,
  kSlotCropFromRight = 40,
};

// The slot of an OfficeArt property id (its low 14 bits), -1 when the set keeps none.
int GetPropIndex(int id);
// Clears the set and gives the fill colour, fill, line and shape booleans their defaults.
void InitializePropSet(dff_prop* props);

// ShapeRenderData::contentFlags
enum ShapeContentFlag : uint8_t {
  kShapeHasFsp = 0x01,
  kShapeHasAnchor = 0x02,
  kShapeHasGroupRect = 0x10,
  kShapeIsPlaceholder = 0x20,
  kShapeHasOutlineText = 0x40,
  kShapeHasTextHeader = 0x80,
};

// ShapeRenderData::contentFlags2
enum ShapeContentFlag2 : uint8_t {
  kShapeHasExObjRef = 0x01,
  kShapeHasTextAtom = 0x02,
  kShapeHasSpecialInfo = 0x04,
  kShapeHasOpt = 0x08,
};

constexpr uint16_t kShapeTypeRectangle = 1;
constexpr uint16_t kShapeTypePictureFrame = 75;
constexpr uint32_t kShapeFlagBackground = 0x400;

struct ShapeRect {
  int16_t top;
  int16_t left;
  int16_t right;
  int16_t bottom;
};

struct ShapeRenderData {
  uint16_t shapeType;
  uint32_t shapeId;
  uint32_t shapeFlags;
  uint32_t placeholderPosition;  // 0xFFFFFFFF: none
  uint8_t placeholderType;
  uint8_t placeholderSize;
  uint32_t outlineTextIndex;
  uint32_t textType;
  uint32_t exObjRef;
  uint32_t textBlock;  // the slide's block of its text box; 0xFFFFFFFF: no text box, or one that yields none
  uint8_t contentFlags;
  uint8_t contentFlags2;
  const ShapeRenderData* parent;
  ShapeRect groupRect;
  ShapeRect anchor;
  dff_prop props[kPropSlotCount];
};

}  // namespace lanternarium
