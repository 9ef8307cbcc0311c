// The records of a PICT picture as its player and its pixel decoder hold them.
#pragma once

#include <cstdint>

#include "platform/core/Point.h"
#include "platform/core/Rect.h"

// A colour of the picture: 16 bits a component.
struct pictRGB_t {
  uint16_t red;
  uint16_t green;
  uint16_t blue;
};

// An arc in destination coordinates; angles in degrees, 0 at twelve o'clock, positive clockwise.
struct pictArc_t {
  DRect rect;
  int16_t startAngle;
  int16_t arcAngle;
};

// Points from malloc, owned by the player; null when empty.
struct pictPolygon_t {
  DPoint* points;
  uint16_t count;
};

// What the canvas is prepared for before a drawing operation.
enum pictDrawMethod_e : int32_t {
  kPictDrawLines = 0,
  kPictDrawFrame = 1,
  kPictDrawPaint = 2,
  kPictDrawErase = 3,
  kPictDrawInvert = 4,
  kPictDrawFill = 5,
  kPictDrawText = 6,
};

// The header of a pixel map as the stream carries it. Without the pixel-map flag (bit 15 of rowBytes)
// only rowBytes and bounds are present.
struct pictPixMap_t {
  uint32_t baseAddress;
  uint16_t rowBytes;
  DRect bounds;
  uint16_t pmVersion;
  uint16_t packType;
  uint32_t packSize;
  uint32_t hRes;
  uint32_t vRes;
  uint16_t pixelType;
  uint16_t pixelSize;
  uint16_t cmpCount;
  uint16_t cmpSize;
  uint32_t planeBytes;
  uint32_t reserved[2];
};

struct pictColorEntry_t {
  uint16_t value;
  pictRGB_t rgb;
};

// size is as stored: the number of entries minus 1. entries come from malloc.
struct pictColorTable_t {
  uint32_t seed;
  uint16_t flags;
  uint16_t size;
  pictColorEntry_t* entries;
};

constexpr uint16_t kPictPixMapFlag = 0x8000;
