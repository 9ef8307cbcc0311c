// The small records and enumerations of the drawing interface.
#pragma once

#include <cstdint>

#include "platform/core/RGBValue.h"
#include "platform/core/Rect.h"

class IBrmStream;

// Logical-to-device factor: a logical value v is drawn at v * numerator /
// denominator pixels.
struct DRatio {
  int32_t numerator;
  int32_t denominator;
};

// The values of SetBrush as one record: style 0 no fill, 1 solid, 2 hatched.
struct DBrush {
  uint16_t style;
  uint16_t hatch;
};

// The values of SetPen as one record.
struct DPen {
  uint16_t style;
  uint32_t width;
  uint32_t height;
};

// 0 draws into a pixel buffer that the caller binds; 1 owns its image.
enum CanvasType : int32_t {
  kCanvasTypeBuffer = 0,
  kCanvasTypeImage = 1,
};

enum DFillMode : int32_t {
  kFillModeAlternate = 0,
  kFillModeWinding = 1,
};

// Which part of a line of text the point given to DrawCharsAt marks. Values are
// stored unchecked.
enum CanvasTextAnchorPoint : int32_t {
  kTextAnchorTop = 0,
  kTextAnchorMiddle = 1,
  kTextAnchorBaseline = 2,
  kTextAnchorBottom = 3,
};

// The layout of a caller's pixel buffer: 0 is 32-bit ARGB words, rows of 4 *
// width bytes.
enum PixelFormat : int32_t {
  kPixelFormatARGB32 = 0,
};

// One request to draw a picture.
struct DGraphicParams {
  uint32_t type;  // 0 detects the type from the data
  IBrmStream* stream;
  DRect* destRect;              // logical coordinates
  DRect* sourceRect;            // null for the whole picture
  DRGBValue* transparentColor;  // null for none
  uint32_t mode;                // 1 tiles the destination at the picture's own size; other
                                // values stretch
  uint8_t rotate180;
  uint8_t incremental;
  uint8_t cancel;
  uint8_t inProgress;
  uint32_t percentDone;
  uint32_t rowsDone;
  uint32_t streamPosition;
  void* state;
};

// One gradient request. The area is in device pixels and comes back clamped to
// the canvas.
struct DGradientInfo {
  uint16_t size;
  DRect area;
  int32_t style;  // 0 linear, 1 mirrored, 5 rectangular
  DRGBValue firstColor;
  DRGBValue secondColor;
  int32_t angle;              // tenths of a degree: 0, 2250, 2700 or 3150
  uint16_t firstPercentage;   // horizontal split or focus column
  uint16_t secondPercentage;  // vertical split or focus row
};

namespace gradient {
constexpr int32_t kStyleLinear = 0;
constexpr int32_t kStyleMirrored = 1;
constexpr int32_t kStyleRectangular = 5;
constexpr int32_t kAngleDown = 0;
constexpr int32_t kAngleDiagonalDown = 2250;
constexpr int32_t kAngleAcross = 2700;
constexpr int32_t kAngleDiagonalUp = 3150;
}  // namespace gradient
