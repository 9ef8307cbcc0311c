/*
 * Keeps the screen canvas, the render canvas and the font manager together, and turns document
 * sizes in twips into pixels for layout. A font manager must be in place before Init succeeds;
 * SetFontInfo then selects a font on the active canvas, and the height and width calls measure
 * with whatever font was set last. RunResolutionDiagnostics uses those same calls to derive the
 * metrics that GetScaledGraphicDimensions later divides by. UnInit lets go of the canvases and the
 * font manager, and also runs on destruction.
 */
#include "lettrino-engine/canvas/DCanvasManager.h"

#include <algorithm>
#include <cwctype>

#include "package/canvas/DecorativeBullet.h"

namespace lettrino {

DCanvasManager::~DCanvasManager() { UnInit(); }

// The count is copied to a local because the object may be gone by the time it is returned.
int32_t DCanvasManager::Release() {
  const int32_t left = --refCount;
  if (left <= 0) delete this;
  return left;
}

BrmResult DCanvasManager::Init(ICanvas* screen) {
  if (fontManager == nullptr) return wpViewErrMemoryError;
  screenCanvas = screen;
  return NO_ERROR;
}

// The pointers are nulled after release, so the destructor's call after an explicit UnInit
// releases nothing twice. The font manager is released only if AdoptFontManager took a reference.
// Init fails afterwards until a font manager is set again.
BrmResult DCanvasManager::UnInit() {
  graphicCache.Clear();
  if (renderCanvas != nullptr) renderCanvas->ReleaseCanvas();
  renderCanvas = nullptr;
  if (screenCanvas != nullptr) screenCanvas->ReleaseCanvas();
  screenCanvas = nullptr;
  if (fontReferenceHeld && fontManager != nullptr) fontManager->ReleaseFontManager();
  fontReferenceHeld = false;
  fontManager = nullptr;
  return NO_ERROR;
}

BrmResult DCanvasManager::AdoptFontManager(IBrmFontManager* manager) {
  if (manager == nullptr) return generalErrInvalidParameter;
  // The new reference is taken before the old one is dropped, so adopting the current manager
  // again cannot free it, and a failure here leaves the old one in use.
  const BrmResult result = manager->AddRefFontManager();
  if (result != NO_ERROR) return result;
  if (fontReferenceHeld && fontManager != nullptr) fontManager->ReleaseFontManager();
  fontManager = manager;
  fontReferenceHeld = true;
  return NO_ERROR;
}

BrmResult DCanvasManager::InitRenderCanvas(ICanvas* canvas) {
  renderCanvas = canvas;
  return NO_ERROR;
}

// A missing or empty measuring font (a W of width 0, a line of height 0) or a view of width 0
// would divide by zero: the metrics are kept and the call fails.
BrmResult DCanvasManager::RunResolutionDiagnostics(int width, int height) {
  VString::EncodeType encoding = VString::kEncodingUTF8;
  BrmResult result = GetDeviceEncoding(&encoding);
  if (result != NO_ERROR) return result;
  VString name;
  result = name.Copy("Times New Roman", VString::kEncodingUTF8);
  if (result == NO_ERROR) result = name.Convert(encoding);
  // This replaces the font on the active canvas and clears upperCase, so callers must set their
  // own font again before measuring. With zoom enabled the size 10 is scaled too, and the metrics
  // follow it.
  if (result == NO_ERROR)
    result = SetFontInfo(name, IBrmFontManager::kFontKindSerif, IBrmFontManager::kCharSetLatin, 10, 0, 1.0f);
  if (result != NO_ERROR) return result;
  int fh = 0;
  result = GetFontHeight(&fh, nullptr);
  if (result != NO_ERROR) return result;
  VString w;
  result = w.Copy("W", VString::kEncodingUTF8);
  int cw = 0;
  if (result == NO_ERROR) result = GetCharWidth(&w, 0, &cw);
  if (result != NO_ERROR) return result;
  if (cw <= 0 || fh <= 0 || width <= 0) return wpViewErrInvalidParam;

  const int64_t fitting = (static_cast<int64_t>(width) - 2 * margin) / cw;
  // With referenceTwips 9000, width 450, margin 5 and cw 10, fitting is 44 and s is 396000 / 20250
  // = 19. A view too narrow for its margins gives zero or less, hence the floor of 1 that keeps s
  // usable as a divisor.
  const int64_t s = std::max<int64_t>(1, fitting * referenceTwips / (45 * static_cast<int64_t>(width)));
  ResolutionMetrics m;
  m.lineThickness = 1;
  m.singleLineHeight = fh;
  m.gapWidth = cw / 3;
  m.graphicTwipsPerPixel = static_cast<int32_t>(s);
  m.tableTwipsPerPixel = static_cast<int32_t>(s);
  // Never finer than the whole reference width needs: in the example above 9000 / 450 = 20 wins
  // over 19, giving 72 pixels for oneInch and 36 for a tab.
  m.twipsPerPixel = std::max(static_cast<int32_t>(s), std::max(1, referenceTwips / width));
  m.oneInch = 1440 / m.twipsPerPixel;
  m.defaultTabInterval = 720 / m.twipsPerPixel;
  // With a line height of 12, a view 240 high holds 20 lines and gets 1; at 239 it holds 19 and
  // gets 2.
  m.spacingDivisor = height / fh > 19 ? 1 : 2;
  m.maxGraphicHeight = height - 2;
  m.layoutMargin = margin;
  metrics = m;
  return NO_ERROR;
}

BrmResult DCanvasManager::CopyResolutionMetrics(const DCanvasManager* other) {
  if (other == nullptr) return generalErrInvalidParameter;
  metrics = other->metrics;
  return NO_ERROR;
}

BrmResult DCanvasManager::SetFontInfo(const VString& name, IBrmFontManager::FontKind kind,
                                      IBrmFontManager::CharacterSet set, uint32_t size, uint32_t style, float scale) {
  // Remembered because the font spec carries no caps flag: GetCharWidth and GetStringWidth measure
  // capitals instead. Small caps are measured as full capitals of the same size.
  upperCase = (style & (kFontStyleCaps | kFontStyleSmallCaps)) != 0;
  ICanvas* canvas = GetActiveCanvas();
  if (canvas == nullptr) return generalErrInvalidParameter;
  AdjustFontSize(&size, zoomEnabled);
  DFontSpec spec{const_cast<VString*>(&name), set, kind, static_cast<int32_t>(size),
                 (style & kFontStyleBold) != 0, (style & kFontStyleItalic) != 0, scale};
  bool exact = false;
  return canvas->SetFont(spec, &exact);
}

BrmResult DCanvasManager::SetTextColor(const DRGBValue& colour) {
  textColour = colour;
  return NO_ERROR;
}

BrmResult DCanvasManager::SetForeColor(const DRGBValue& colour) {
  foreColour = colour;
  return NO_ERROR;
}

BrmResult DCanvasManager::GetFontHeight(int* height, int* descent) {
  ICanvas* canvas = GetActiveCanvas();
  if (canvas == nullptr) return generalErrInvalidParameter;
  unsigned short ascent = 0, down = 0, advance = 0;
  bool scalable = false;
  const BrmResult result = canvas->GetCurrentFontProperties(nullptr, &ascent, &down, &advance, &scalable);
  if (result != NO_ERROR) return result;
  // The height is the font's line advance, not the sum of ascent and descent.
  if (height != nullptr) *height = advance;
  if (descent != nullptr) *descent = down;
  return NO_ERROR;
}

BrmResult DCanvasManager::GetCharWidth(VString* text, uint32_t index, int* width) {
  ICanvas* canvas = GetActiveCanvas();
  if (canvas == nullptr || text == nullptr || width == nullptr) return generalErrInvalidParameter;
  unsigned advance = 0;
  BrmResult result;
  if (upperCase) {
    const auto upper = static_cast<unsigned short>(std::towupper(text->GetUCharAt(index)));
    result = canvas->GetUCharPixWidth(upper, &advance);
  } else {
    result = canvas->GetTextCharsBounds(text, index, 1, &advance);
  }
  *width = static_cast<int>(advance);
  return result;
}

BrmResult DCanvasManager::GetStringWidth(VString* text, int* width) {
  ICanvas* canvas = GetActiveCanvas();
  if (canvas == nullptr || text == nullptr || width == nullptr) return generalErrInvalidParameter;
  *width = 0;
  if (!upperCase) {
    unsigned advance = 0;
    const BrmResult result = canvas->GetTextCharsBounds(text, 0, text->GetNumChars(), &advance);
    *width = static_cast<int>(advance);
    return result;
  }
  // Capitals are measured one by one through GetCharWidth; if one fails, the width holds the sum
  // so far.
  for (unsigned i = 0; i < text->GetNumChars(); ++i) {
    int one = 0;
    const BrmResult result = GetCharWidth(text, i, &one);
    if (result != NO_ERROR) return result;
    *width += one;
  }
  return NO_ERROR;
}

// Sizes from the document are clamped before scaling so that the products cannot overflow.
BrmResult DCanvasManager::GetScaledGraphicDimensions(int widthTwips, int heightTwips, int maxWidth, int* width,
                                                     int* height) {
  if (width == nullptr || height == nullptr) return generalErrInvalidParameter;
  constexpr int64_t kLargest = 0x7FFFFF;
  const int64_t divisor = std::max(1, metrics.graphicTwipsPerPixel);
  int64_t w = std::max<int64_t>(1, std::min<int64_t>(kLargest, std::max(0, widthTwips)) / divisor);
  int64_t h = std::max<int64_t>(1, std::min<int64_t>(kLargest, std::max(0, heightTwips)) / divisor);
  const int64_t widest = std::max(1, maxWidth);
  // The width limit comes first, then the height limit, each shrinking the other side in
  // proportion. At 20 twips per pixel, 8000 by 4000 twips is 400 by 200; a maxWidth of 300 makes
  // it 300 by 150, and a maxGraphicHeight of 100 then makes it 200 by 100.
  if (w > widest) {
    h = h * widest / w;
    w = widest;
  }
  const int64_t tallest = std::max(1, metrics.maxGraphicHeight);
  if (h > tallest) {
    w = w * tallest / h;
    h = tallest;
  }
  *width = static_cast<int>(std::max<int64_t>(1, w));
  *height = static_cast<int>(std::max<int64_t>(1, h));
  return NO_ERROR;
}

BrmResult DCanvasManager::AdjustFontSize(uint32_t* size, bool zoom) const {
  if (size == nullptr) return generalErrInvalidParameter;
  // The cast drops the fraction: size 11 at a zoom of 1.5 becomes 16.
  if (zoom) *size = static_cast<uint32_t>(*size * fontZoom);
  return NO_ERROR;
}

// The leading colons select the free function; without them this would call itself forever.
bool DCanvasManager::IsDecorativeFont(const char* name) { return ::IsDecorativeFont(name); }

BrmResult DCanvasManager::ClearGraphicCache() {
  graphicCache.Clear();
  return NO_ERROR;
}

// A font manager that cannot look the face up leaves the bullet as it was.
BrmResult DCanvasManager::ConvertBulletCharacter(VString* bullet, const VString& fontName, bool* converted) {
  return ConvertDecorativeBullet(fontManager, bullet, fontName, VString::kEncodingWindows1252,
                                 BulletLookupFailure::kKeepsBullet, converted);
}

// Takes effect at the next SetFontInfo, not on the font already set. The old value is returned so
// that a caller can restore it.
bool DCanvasManager::SetZoomEnable(bool enable) {
  const bool previous = zoomEnabled;
  zoomEnabled = enable;
  return previous;
}

}  // namespace lettrino
