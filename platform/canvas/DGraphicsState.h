// One set of drawing attributes. A canvas has exactly one current state;
// PushState saves copies.
#pragma once

#include <cstdint>

#include "platform/canvas/CanvasTypes.h"
#include "platform/core/ResultCodes.h"
#include "platform/fonts/IBrmFontManager.h"

class DGraphicsState {
 public:
  DGraphicsState();
  ~DGraphicsState();
  DGraphicsState(const DGraphicsState&) = delete;
  DGraphicsState& operator=(const DGraphicsState&) = delete;

  // Every field but the font request back to its default.
  void Init();
  // Every field of other, with a fresh copy of its font name.
  BrmResult Copy(const DGraphicsState& other);
  // Deletes the owned font name.
  void ClearFontName();

  CanvasTextAnchorPoint textAnchor;
  int16_t bitDepth;
  int16_t rotation;
  DRatio scaling;
  DRect clip;      // device pixels
  DFontSpec font;  // size in twips, unscaled; the name is owned
  uint16_t brushStyle;
  uint16_t brushHatch;
  uint16_t penStyle;
  uint32_t penWidth;
  uint32_t penHeight;
  DRGBValue background;
  DRGBValue foreground;
  float charSpacing;
  float wordSpacing;
};
