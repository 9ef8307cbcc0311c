// How a run's character properties become the line engine's character format: flags, underline
// code, text and background colours, and the font kind of a font family.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "platform/core/RGBValue.h"
#include "platform/core/ResultCodes.h"
#include "platform/fonts/IBrmFontManager.h"

namespace lettrino {

// Bits of RunFormat::flags.
enum RunFlag : uint32_t {
  kRunBold = 0x1,
  kRunItalic = 0x2,
  kRunCaps = 0x4,
  kRunSmallCaps = 0x8,
  kRunStrike = 0x10,
  kRunDoubleStrike = 0x20,
  kRunSuperscript = 0x40,
  kRunSubscript = 0x80,
  kRunShadow = 0x100,
  kRunOutline = 0x200,
  kRunEmboss = 0x400,
  kRunImprint = 0x800,
  kRunUnderlineMask = 0x1F000,
};

constexpr uint16_t kBuiltInSansFont = 0xFFFF;

struct RunFormat {
  uint16_t fontIndex = 0;
  uint16_t size = 10;  // points
  uint32_t flags = 0;
  DRGBValue textColour{0, 0, 0, 0};
  DRGBValue backgroundColour{0, 255, 255, 255};
  uint32_t characterSet = 1;
  float scale = 1.0f;

  bool operator==(const RunFormat& o) const;
  uint32_t Underline() const { return (flags & kRunUnderlineMask) >> 12; }
};

// The underline code (1-17) of a Word underline kind; 0 for none.
uint32_t UnderlineCodeOfKind(uint32_t kind);
BrmResult MapColorIndexToRGB(DRGBValue* out, uint32_t index);
DRGBValue MapRGBIntToRGBStruct(uint32_t rgb);
bool UseForegroundShade(uint32_t pattern);
// A colour index above 16 (a damaged or newer file) reads as automatic.
BrmResult MapCharFormat(const wdSmallCHP& chp, RunFormat* out);
// Adds the decoration of a tracked-change display type.
BrmResult SetTrackFormatting(uint32_t displayType, RunFormat* format);
IBrmFontManager::FontKind FontKindOfFamily(uint32_t family);
// Widens a descent to hold the underline of a run: its depth in line thicknesses by underline code,
// below half the ascent for subscript and above it for superscript.
void UpdateMaxDescenderForUnderline(uint32_t flags, int32_t ascent, int32_t lineThickness, int32_t* descent);

}  // namespace lettrino
