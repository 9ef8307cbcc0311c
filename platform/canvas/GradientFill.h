// The software gradient: linear, mirrored and rectangular fills computed pixel
// by pixel in integer arithmetic and written row by row through the canvas's
// scan-line operation.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/canvas/CanvasTypes.h"
#include "platform/core/ResultCodes.h"

class DCanvasCore;

extern "C" {

// Fills info's area (device pixels) on the canvas and writes the area, clamped
// to the canvas, back into info. Always 0: a gradient that cannot be drawn is
// simply not drawn.
BrmResult ProcessGradient(DCanvasCore* canvas, DGradientInfo* info);

// Colour words hold a DRGBValue in memory order (flag, red, green, blue). The
// result keeps a's flag; each channel moves from a's (weight 0) to b's (weight
// 255), rounded to the nearest.
uint32_t BlendComposite(uint32_t a, uint32_t b, unsigned weight);
}

// A DRGBValue as a colour word and back.
inline uint32_t GradientColorWord(const DRGBValue& color) {
  uint32_t word = 0;
  std::memcpy(&word, &color, sizeof(word));
  return word;
}

inline DRGBValue GradientWordColor(uint32_t word) {
  DRGBValue color;
  std::memcpy(&color, &word, sizeof(color));
  return color;
}
