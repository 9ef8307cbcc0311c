// The word engine's gateway to measuring and drawing: the active canvas, the font manager, the
// colours and the pixel metrics that turn twips of a document into pixels of one view.
#pragma once

#include <cstdint>

#include "lettrino-engine/canvas/GraphicCache.h"
#include "lettrino-engine/host/DResourceManager.h"
#include "lettrino-engine/model/ModelRecords.h"
#include "platform/core/Rect.h"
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
  // Releases the render canvas and forgets it.
  BrmResult UnInitRenderCanvas();
  ICanvas* GetActiveCanvas() const { return renderCanvas != nullptr ? renderCanvas : screenCanvas; }
  // The canvas drawing goes to; null when none is bound.
  ICanvas* RenderCanvas() const { return renderCanvas; }
  void SetFontManager(IBrmFontManager* manager) { fontManager = manager; }
  IBrmFontManager* GetFontManager() const { return fontManager; }

  virtual BrmResult GetDeviceEncoding(VString::EncodeType* encoding) = 0;
  virtual BrmResult DrawIconImage(DResourceManager::IconID icon, const DPoint& at) = 0;
  virtual BrmResult GetIconDimensions(DResourceManager::IconID icon, int* width, int* height) = 0;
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

  // Drawing on the render canvas (none bound: 0x07370004).
  BrmResult GetClippingRegion(DRect* clip);
  BrmResult SetClippingRegion(const DRect& clip);
  BrmResult DrawChars(VString* text, uint32_t first, uint32_t count, int x, int y);
  BrmResult DrawLine(const DPoint& from, const DPoint& to);
  BrmResult DrawFullRect(const DRect& rect);
  BrmResult DrawEmptyRect(const DRect& rect);
  BrmResult DrawBlackRect(const DRect& rect);
  // White, leaving the canvas's foreground colour as it was.
  BrmResult EraseRect(const DRect& rect);
  // Inverts red, green and blue of every pixel of the rectangle.
  BrmResult InvertRect(ICanvas* canvas, const DRect& rect);

  // Pictures: shown at their display size, decoded once into an off-screen canvas kept in the
  // cache; one that cannot be shown draws the unsupported-feature icon at three times its size.
  BrmResult GetGraphicDimensions(const GraphicType* graphic, int maxWidth, int* width, int* height);
  BrmResult GetDefaultUnsupportedGraphicIconDimensions(int* width, int* height);
  BrmResult DrawGraphic(const GraphicType* graphic, const DPoint& at, bool selected, int maxWidth);
  BrmResult DrawUnsupportedGraphicIcon(const GraphicType* graphic, const DPoint& at, int maxWidth);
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
  int32_t minimumFontSize = 1;
  bool invertsSelectedGraphics = false;
  bool renderSelections = true;
  DRGBValue selectionColour{0, 0, 0, 0};
  DRGBValue secondarySelectionColour{0, 0, 0, 255};
  DRGBValue selectionTextColour{0, 255, 255, 255};
  int32_t referenceTwips = 8640;
  int32_t margin = 1;

 protected:
  virtual ~DCanvasManager();
  // A new off-screen canvas of the given size (none without a canvas maker: 0x07370901).
  virtual BrmResult CreateCanvas(ICanvas** canvas, CanvasType type, const DRect& rect);
  // Keeps the font manager with a reference of its own, given back by UnInit.
  BrmResult AdoptFontManager(IBrmFontManager* manager);

 private:
  int32_t refCount = 1;
  ResolutionMetrics metrics;
  bool zoomEnabled = true;
  IBrmFontManager* fontManager = nullptr;
  bool fontReferenceHeld = false;
  ICanvas* screenCanvas = nullptr;
  ICanvas* renderCanvas = nullptr;
  bool upperCase = false;
  DRGBValue textColour{0, 0, 0, 0};
  DRGBValue foreColour{0, 0, 0, 0};
  GraphicCache graphicCache;

  BrmResult LoadGraphic(const GraphicType* graphic, int maxWidth, ICanvas** decoded);
  BrmResult RenderGraphic(const GraphicType* graphic, int width, int height, ICanvas** decoded);
};

// The canvas picture type of a model picture kind; 0x07370909 for kinds no canvas draws.
BrmResult MapGraphicType(uint32_t kind, uint32_t* type);

}  // namespace lettrino
