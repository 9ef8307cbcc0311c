#include "platform/canvas/DGraphicsState.h"

#include <new>

#include "platform/core/VString.h"

DGraphicsState::DGraphicsState() {
  font.name = nullptr;
  font.characterSet = IBrmFontManager::kCharSetLatin;
  font.kind = IBrmFontManager::kFontKindNone;
  font.size = 10;
  font.bold = false;
  font.italic = false;
  font.horizontalScale = 1.0f;
  Init();
}

DGraphicsState::~DGraphicsState() { ClearFontName(); }

void DGraphicsState::Init() {
  textAnchor = kTextAnchorBaseline;
  bitDepth = 0;
  rotation = 0;
  scaling = DRatio{1, 1};
  clip = DRect{0, 0, 0, 0};
  brushStyle = 1;
  brushHatch = 0;
  penStyle = 1;
  penWidth = 1;
  penHeight = 1;
  background = DRGBValue{0, 0, 0, 0};
  foreground = DRGBValue{0, 0, 0, 0};
  charSpacing = 0.0f;
  wordSpacing = 0.0f;
}

void DGraphicsState::ClearFontName() {
  delete font.name;
  font.name = nullptr;
}

BrmResult DGraphicsState::Copy(const DGraphicsState& other) {
  if (&other == this) return NO_ERROR;
  VString* name = nullptr;
  if (other.font.name != nullptr) {
    name = new (std::nothrow) VString();
    if (name == nullptr) return canvasErrMemoryError;
    BrmResult result = name->Copy(*other.font.name);
    if (result != NO_ERROR) {
      delete name;
      return result;
    }
  }
  ClearFontName();
  textAnchor = other.textAnchor;
  bitDepth = other.bitDepth;
  rotation = other.rotation;
  scaling = other.scaling;
  clip = other.clip;
  font = other.font;
  font.name = name;
  brushStyle = other.brushStyle;
  brushHatch = other.brushHatch;
  penStyle = other.penStyle;
  penWidth = other.penWidth;
  penHeight = other.penHeight;
  background = other.background;
  foreground = other.foreground;
  charSpacing = other.charSpacing;
  wordSpacing = other.wordSpacing;
  return NO_ERROR;
}
