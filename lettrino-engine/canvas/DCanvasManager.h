// The word engine's gateway to measuring and drawing: the active canvas, the font manager, the
// colours and the pixel metrics that turn twips of a document into pixels of one view.
#pragma once

#include <cstdint>

#include "lettrino-engine/canvas/GraphicCache.h"
#include "platform/canvas/ICanvas.h"
#include "platform/core/ResultCodes.h"
#include "platform/core/VString.h"
#include "platform/fonts/IBrmFontManager.h"

namespace lettrino {

// Pixel metrics of one view, computed from its width and height by RunResolutionDiagnostics.
struct ResolutionMetrics {
  int32_t lineThickness = 0;
  int32_t singleLineHeight = 0;
  int32_t gapWidth = 0;
  int32_t graphicTwipsPerPixel = 0;
  int32_t tableTwipsPerPixel = 0x7FFF7FFF;
  int32_t twipsPerPixel = 0;
  int32_t oneInch = 0;
  int32_t defaultTabInterval = 0;
  int32_t spacingDivisor = 0;
  int32_t maxGraphicHeight = 0;
  int32_t layoutMargin = 0;
};

// Style bits of SetFontInfo.
enum FontStyleBit : uint32_t { kFontStyleBold = 1, kFontStyleItalic = 2, kFontStyleCaps = 4, kFontStyleSmallCaps = 8 };

class DCanvasManager {
 public:
  DCanvasManager() = default;
  DCanvasManager(const DCanvasManager&) = delete;
  DCanvasManager& operator=(const DCanvasManager&) = delete;

  int32_t AddRef() { return ++refCount; }
  int32_t Release();

  // Keeps the screen canvas; the font manager must have been given (SetFontManager).
  BrmResult Init(ICanvas* screen);
  BrmResult UnInit();
  BrmResult InitRenderCanvas(ICanvas* canvas);
  ICanvas* GetActiveCanvas() const { return renderCanvas != nullptr ? renderCanvas : screenCanvas; }
  void SetFontManager(IBrmFontManager* manager) { fontManager = manager; }
  IBrmFontManager* GetFontManager() const { return fontManager; }

  virtual BrmResult GetDeviceEncoding(VString::EncodeType* encoding) = 0;
  virtual BrmResult RunResolutionDiagnostics(int width, int height);
  BrmResult CopyResolutionMetrics(const DCanvasManager* other);

  BrmResult SetFontInfo(const VString& name, IBrmFontManager::FontKind kind, IBrmFontManager::CharacterSet set,
                        uint32_t size, uint32_t style, float scale);
  BrmResult SetTextColor(const DRGBValue& colour);
  BrmResult SetForeColor(const DRGBValue& colour);
  BrmResult GetFontHeight(int* height, int* descent);
  BrmResult GetCharWidth(VString* text, uint32_t index, int* width);
  BrmResult GetStringWidth(VString* text, int* width);
  BrmResult GetScaledGraphicDimensions(int widthTwips, int heightTwips, int maxWidth, int* width, int* height);
  BrmResult AdjustFontSize(uint32_t* size, bool zoom) const;
  static bool IsDecorativeFont(const char* name);
  bool SetZoomEnable(bool enable);
  // A one-character bullet of a decorative font the device does not have becomes a Windows-1252
  // bullet: 0xA4 for Wingdings' 0xA7, else 0x95.
  BrmResult ConvertBulletCharacter(VString* bullet, const VString& fontName, bool* converted);
  BrmResult ClearGraphicCache();
  GraphicCache& Graphics() { return graphicCache; }

  const ResolutionMetrics& Metrics() const { return metrics; }
  bool UpperCase() const { return upperCase; }
  const DRGBValue& TextColour() const { return textColour; }
  const DRGBValue& ForeColour() const { return foreColour; }

  double fontZoom = 1.0;
  int32_t referenceTwips = 8640;
  int32_t margin = 1;

 protected:
  virtual ~DCanvasManager();

 private:
  int32_t refCount = 1;
  ResolutionMetrics metrics;
  bool zoomEnabled = true;
  IBrmFontManager* fontManager = nullptr;
  ICanvas* screenCanvas = nullptr;
  ICanvas* renderCanvas = nullptr;
  bool upperCase = false;
  DRGBValue textColour{0, 0, 0, 0};
  DRGBValue foreColour{0, 0, 0, 0};
  GraphicCache graphicCache;
};

}  // namespace lettrino
