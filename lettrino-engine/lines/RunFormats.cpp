/*
 * Turns stored character properties into the flags, colours and size that the line engine draws
 * with. MapCharFormat does the main work and calls the colour and underline helpers, packing the
 * underline code into the flags from bit 12 up. SetTrackFormatting adds to a finished format, and
 * UpdateMaxDescenderForUnderline reads the same flags back to make room below a line.
 */
#include "lettrino-engine/lines/RunFormats.h"

#include <algorithm>
#include <cstring>

namespace lettrino {

namespace runformats {

bool SameColour(const DRGBValue& a, const DRGBValue& b) {
  return a.flag == b.flag && a.red == b.red && a.green == b.green && a.blue == b.blue;
}

bool IsWhite(const DRGBValue& c) { return c.red == 255 && c.green == 255 && c.blue == 255; }

}  // namespace runformats

bool RunFormat::operator==(const RunFormat& o) const {
  return fontIndex == o.fontIndex && size == o.size && flags == o.flags &&
         runformats::SameColour(textColour, o.textColour) && runformats::SameColour(backgroundColour, o.backgroundColour) &&
         characterSet == o.characterSet && std::memcmp(&scale, &o.scale, sizeof(scale)) == 0;
}

uint32_t UnderlineCodeOfKind(uint32_t kind) {
  static const struct {
    uint8_t kind, code;
  } kCodes[] = {{1, 1},  {2, 2},   {3, 3},   {4, 4},   {6, 5},   {7, 6},   {9, 7},   {10, 8},  {11, 9},
                {20, 10}, {23, 11}, {25, 12}, {26, 13}, {27, 14}, {39, 15}, {43, 16}, {55, 17}};
  for (const auto& entry : kCodes)
    if (entry.kind == kind) return entry.code;
  return 0;
}

// Indexes 0 and 8 are both white and 1 is black; an index past the table is refused and leaves
// *out alone.
BrmResult MapColorIndexToRGB(DRGBValue* out, uint32_t index) {
  static const uint8_t kColours[17][3] = {
      {255, 255, 255}, {0, 0, 0},     {0, 0, 255},   {0, 255, 255}, {0, 255, 0},   {255, 0, 255},
      {255, 0, 0},     {255, 255, 0}, {255, 255, 255}, {0, 0, 128}, {0, 128, 128}, {0, 128, 0},
      {128, 0, 128},   {128, 0, 0},   {128, 128, 0}, {128, 128, 128}, {192, 192, 192}};
  if (out == nullptr || index > 16) return wpViewErrInvalidParam;
  *out = DRGBValue{0, kColours[index][0], kColours[index][1], kColours[index][2]};
  return NO_ERROR;
}

// Reads 0xRRGGBB: 0x112233 gives red 0x11, green 0x22 and blue 0x33. A fourth byte on top is
// dropped.
DRGBValue MapRGBIntToRGBStruct(uint32_t rgb) {
  return DRGBValue{0, static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)};
}

// A run has one flat background colour, so a shading pattern is reduced to either its foreground,
// for the patterns listed here, or its background.
bool UseForegroundShade(uint32_t pattern) {
  return pattern == 1 || (pattern >= 9 && pattern <= 13) || (pattern >= 48 && pattern <= 62);
}

BrmResult MapCharFormat(const wdSmallCHP& chp, RunFormat* out) {
  if (out == nullptr) return wpViewErrInvalidParam;
  RunFormat f;
  f.fontIndex = chp.ftcAscii;
  // hps counts half points, and an odd value rounds down: 21 becomes 10 points.
  f.size = static_cast<uint16_t>(chp.hps / 2);
  const uint16_t a = chp.flags;
  const uint16_t b = chp.flags2;
  if (a & kChpBold) f.flags |= kRunBold;
  if (a & kChpItalic) f.flags |= kRunItalic;
  if (a & kChpCaps) f.flags |= kRunCaps;
  else if (a & kChpSmallCaps) f.flags |= kRunSmallCaps;
  if (a & kChpStrike) f.flags |= kRunStrike;
  else if (b & kChpDStrike) f.flags |= kRunDoubleStrike;
  if (chp.Iss() == 1) f.flags |= kRunSuperscript;
  if (chp.Iss() == 2) f.flags |= kRunSubscript;
  // At most one of these four effects survives, in the order outline, shadow, emboss, imprint.
  const bool outline = (a & kChpOutline) != 0;
  const bool shadow = !outline && (a & kChpShadow) != 0;
  const bool emboss = !outline && !shadow && (b & kChpEmboss) != 0;
  const bool imprint = !outline && !shadow && !emboss && (b & kChpImprint) != 0;
  if (outline) f.flags |= kRunOutline;
  if (shadow) f.flags |= kRunShadow;
  if (emboss) f.flags |= kRunEmboss;
  if (imprint) f.flags |= kRunImprint;
  f.flags |= UnderlineCodeOfKind(chp.kul) << 12;

  // A cv of 0 counts as no direct colour and leaves the choice to the palette index; index 0 or
  // one above 16 then gives black.
  if (chp.cv != 0) {
    f.textColour = MapRGBIntToRGBStruct(chp.cv);
  } else {
    const uint32_t index = chp.Ico();
    if (MapColorIndexToRGB(&f.textColour, index == 0 || index > 16 ? 1 : index) != NO_ERROR) return wpViewErrInvalidParam;
  }
  // The first source that is set wins: highlight, then direct shading colours, then the packed
  // shading word. With none of them the background stays white.
  if (chp.icoHighlight & 0x20) {
    if (MapColorIndexToRGB(&f.backgroundColour, chp.icoHighlight & 0x1F) != NO_ERROR)
      f.backgroundColour = DRGBValue{0, 255, 255, 255};
  } else if (chp.cvFore != 0 || chp.cvBack != 0) {
    f.backgroundColour = MapRGBIntToRGBStruct(UseForegroundShade(chp.ipat) ? chp.cvFore : chp.cvBack);
  } else if ((chp.shd80 & 0x3FF) != 0) {
    // The pattern sits in the top six bits, the background index in the next five and the
    // foreground index in the lowest five. 0x00E0 has pattern 0 and background index 7, which
    // gives yellow.
    const uint32_t pattern = chp.shd80 >> 10;
    const uint32_t index = UseForegroundShade(pattern) ? (chp.shd80 & 0x1F) : ((chp.shd80 >> 5) & 0x1F);
    if (MapColorIndexToRGB(&f.backgroundColour, index) != NO_ERROR) f.backgroundColour = DRGBValue{0, 255, 255, 255};
  }
  // White relief text on white would vanish, so it is drawn black.
  if ((emboss || imprint) && runformats::IsWhite(f.textColour) && runformats::IsWhite(f.backgroundColour))
    f.textColour = DRGBValue{0, 0, 0, 0};
  *out = f;
  return NO_ERROR;
}

BrmResult SetTrackFormatting(uint32_t displayType, RunFormat* format) {
  if (format == nullptr) return generalErrInvalidParameter;
  switch (displayType) {
    case 2: format->flags |= kRunBold; break;
    case 3: format->flags |= kRunItalic; break;
    case 4: format->flags |= 0x1000; break;
    case 5: format->flags |= 0x3000; break;
    case 6: format->flags |= kRunStrike; break;
    case 8: format->flags |= kRunDoubleStrike; break;
    default: break;
  }
  return NO_ERROR;
}

IBrmFontManager::FontKind FontKindOfFamily(uint32_t family) {
  switch (family) {
    case 1: return IBrmFontManager::kFontKindSerif;
    case 2: return IBrmFontManager::kFontKindSansSerif;
    case 3: return IBrmFontManager::kFontKindFixedPitch;
    case 4: return IBrmFontManager::kFontKindSansSerif;
    case 5: return IBrmFontManager::kFontKindSymbol;
    default: return IBrmFontManager::kFontKindNone;
  }
}

// With ascent 11, descent 2 and 1-pixel lines, code 3 needs 3 lines and deepens the descent to 3.
// On a subscript it starts 5 lower and gives 8; on a superscript it starts 5 higher, -5 + 3 = -2,
// and the descent stays 2.
void UpdateMaxDescenderForUnderline(uint32_t flags, int32_t ascent, int32_t lineThickness, int32_t* descent) {
  if (descent == nullptr) return;
  int32_t lines = 0;
  switch ((flags & kRunUnderlineMask) >> 12) {
    case 9: lines = 4; break;
    case 1: case 2: case 4: case 6: case 7: case 8: case 15: lines = 2; break;
    case 3: case 5: case 10: case 11: case 12: case 13: case 17: lines = 3; break;
    case 14: lines = 5; break;
    case 16: lines = 6; break;
    default: *descent = std::max(0, *descent); return;
  }
  int32_t base = 0;
  if (flags & kRunSubscript) base = ascent / 2;
  else if (flags & kRunSuperscript) base = -(ascent / 2);
  *descent = std::max(*descent, base + lineThickness * lines);
}

}  // namespace lettrino
