/*
 * Measures one character of a built-in face through a canvas and, unless asked just to measure,
 * draws it. The face number is split into a device font and a style, the font is set on the
 * canvas, and the width the canvas then reports becomes the advance. Setting the font has to come
 * first, since both measuring and drawing rely on it. A failing step returns its code at once and
 * later steps do not run.
 */
#include <cstdint>
#include <cstring>

#include "cellarium-engine/glyph/GlyphCache.h"
#include "platform/canvas/ICanvas.h"
#include "platform/core/VString.h"

namespace {

struct DeviceFont {
  const char* name;
  IBrmFontManager::FontKind kind;
};

// The device font that stands for each group of built-in faces.
DeviceFont DeviceFontOf(uint32_t face) {
  if (face <= 3) return {"Thorndale MT", IBrmFontManager::kFontKindSerif};
  if (face <= 7) return {"Albany MT", IBrmFontManager::kFontKindSansSerif};
  if (face <= 11) return {"Cumberland MT", IBrmFontManager::kFontKindFixedPitch};
  if (face == 12) return {"YingyDingSpecial", IBrmFontManager::kFontKindSymbol};
  if (face == 13) return {"Symbol AT", IBrmFontManager::kFontKindSymbol};
  return {"Albany MT", IBrmFontManager::kFontKindSansSerif};
}

}  // namespace

BrmResult brm_glyph_render(ICanvas* canvas, IBrmFontManager* fonts, int32_t x, int32_t y, uint32_t character,
                           uint32_t face, uint32_t size, int32_t* advance, bool measure_only) {
  if (canvas == nullptr || advance == nullptr) return generalErrNULLPointer;
  const DeviceFont device = DeviceFontOf(face);
  VString name;
  BrmResult rc = name.SetString(device.name, static_cast<unsigned>(std::strlen(device.name)),
                                VString::kEncodingWindows1252);
  if (rc != NO_ERROR) return rc;
  // Styles within a group of four: regular, bold, bold italic, italic.
  const uint32_t style = face <= 11 ? face % 4 : 0;
  const auto unit = static_cast<unsigned short>(character);
  DFontSpec spec{};
  spec.name = &name;
  spec.characterSet = fonts != nullptr ? fonts->GetCharacterSet(unit) : IBrmFontManager::kCharSetLatin;
  spec.kind = device.kind;
  // Sizes above the signed range are capped, as the cast could otherwise turn them negative.
  spec.size = static_cast<int32_t>(size > 0x7FFFFFFF ? 0x7FFFFFFF : size);
  // Within a group the style is face % 4: face 5 gives 1, bold Albany MT, and face 11 gives 3,
  // italic Cumberland MT.
  spec.bold = style == 1 || style == 2;
  spec.italic = style == 2 || style == 3;
  spec.horizontalScale = 1.0f;
  bool exact = false;
  rc = canvas->SetFontInTwips(spec, &exact);
  if (rc != NO_ERROR) return rc;
  VString one;
  unsigned width = 0;
  rc = one.SetString(&unit, 1, VString::kEncodingUTF16LE);
  if (rc == NO_ERROR) rc = canvas->GetTextCharsBounds(&one, 0, 1, &width);
  if (rc != NO_ERROR) return rc;
  *advance = static_cast<int32_t>(width);
  if (measure_only) return NO_ERROR;
  DPoint at{x, y};
  return canvas->DrawUCharAt(unit, &at);
}
