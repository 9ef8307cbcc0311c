// The drawing state records of a metafile: pens, brushes and fonts as the records give them, the
// entries of the object table, the world transform and the device context that is saved and restored.
// Colours are kept as COLORREF words: red in the lowest byte, then green, blue and a flag byte.
#pragma once

#include <cstdint>

struct wmfPen_t {
  uint16_t style;  // the record's pen style; ConvertPen masks it
  double width;    // destination pixels, already mapped
  double height;
  uint32_t color;
};

struct wmfBrush_t {
  uint16_t style;  // 0 solid, 1 null, 2 hatched, 3 pattern, 4 indexed, 5-8 pattern kinds
  uint16_t hatch;  // 0-5
  uint32_t color;
};

// The 16-bit logical font; the height is kept as an absolute value.
struct wmfFont_t {
  uint16_t height;
  int16_t width;
  int16_t escapement;
  int16_t orientation;
  int16_t weight;
  uint8_t italic;
  uint8_t underline;
  uint8_t strikeOut;
  uint8_t charSet;
  uint8_t outPrecision;
  uint8_t clipPrecision;
  uint8_t quality;
  uint8_t pitchAndFamily;
  char faceName[32];  // at most 31 characters and a terminating 0
};

enum wmfObjectKind : uint32_t {
  kWmfObjectFree = 0,
  kWmfObjectPen = 1,
  kWmfObjectBrush = 2,
  kWmfObjectFont = 6,
};

struct wmfObject_t {
  uint32_t kind;
  union {
    wmfPen_t pen;
    wmfBrush_t brush;
    wmfFont_t font;
  };
};

// A point (x, y) maps to (x * eM11 + y * eM21 + eDx, x * eM12 + y * eM22 + eDy).
struct wmfXform_t {
  double eM11, eM12, eM21, eM22, eDx, eDy;
};

struct wmfDC_t {
  int32_t windowOrgX, windowOrgY;
  int32_t windowExtX, windowExtY;
  int32_t currentX, currentY;
  bool scaleOn;
  double horizontalScale, verticalScale;
  bool transformOn;
  wmfXform_t transform;
};
