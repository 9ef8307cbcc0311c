// The presentation engine's drawing and measuring service for one view: drawing windows (0 the
// caller's buffer, 1 an offscreen window of the same size), rectangles, lines, characters, icons,
// fonts, clipping, zoom and the text metrics the text-flow views derive from a 10-point serif
// reference font. DOrlaCanvasManager implements it over the platform's canvases.
#pragma once

#include <cstdint>

#include "lanternarium-engine/host/DOrlaResourceManager.h"
#include "platform/canvas/ICanvas.h"
#include "platform/core/Point.h"
#include "platform/core/RGBValue.h"
#include "platform/core/Rect.h"
#include "platform/core/ResultCodes.h"
#include "platform/core/VString.h"
#include "platform/fonts/IBrmFontManager.h"

namespace lanternarium {

enum DrawWindowType : uint32_t { kDrawWindowOnscreen = 0, kDrawWindowOffscreen = 1 };

// Pixel metrics of one view, computed by RunResolutionDiagnostics. Every divisor taken from a font or
// a view, and the two per-inch metrics the line engine divides by, are at least 1.
struct CanvasMetrics {
  int32_t minimumHeightUnit = 0;
  int32_t lineHeight = 0;
  int32_t pageOverlap = 0;
  int32_t thirdOfW = 0;
  int32_t lineWidthScale = 0;
  int32_t twipsPerPixel = 0;
  int32_t pixelsPerInch = 0;
  int32_t pixelsPerHalfInch = 0;
  int32_t lineSpacingFactor = 0;
  int32_t fourW = 0;
  int32_t wWidth = 0;
  int32_t textMargin = 0;
  int32_t viewWidth = 0;
};

class DCanvasManager {
 public:
  DCanvasManager() = default;
  DCanvasManager(const DCanvasManager&) = delete;
  DCanvasManager& operator=(const DCanvasManager&) = delete;
  virtual ~DCanvasManager() = default;

  // Black fill of the rectangle on the window.
  BrmResult DrawBlackRect(DrawWindowType window, const DRect& rect);
  void SetSelectionColor(const DRGBValue& colour) { selectionColour = colour; }
  const DRGBValue& GetSelectionColor() const { return selectionColour; }
  const DRGBValue& GetSelectedTextColor() const { return selectedTextColour; }
  // Stores the zoom-enabled flag and gives the previous value.
  bool SetZoomEnable(bool enable);
  bool IsZoomEnabled() const { return zoomEnabled; }
  // Drawing reaches window 0 (the caller's buffer) only while this is set: during a render or an
  // update of the engine. Window 1 is always drawn on.
  void SetDrawingActive(bool active) { drawingActive = active; }
  bool IsDrawingActive() const { return drawingActive; }
  const CanvasMetrics& Metrics() const { return metrics; }
  bool ScrollBarsOnTheLeft() const { return scrollBarsOnTheLeft; }

  // The metrics for a view of width x height, docWidth twips wide, with a margin in pixels. The first
  // failure of the font calls is returned and nothing is stored.
  virtual BrmResult RunResolutionDiagnostics(int width, int height, int docWidth, int margin);
  virtual BrmResult SetDpi(uint32_t dpi);

  virtual BrmResult LoadDisplayOptions(int width, int height) = 0;
  virtual BrmResult GetDeviceEncoding(VString::EncodeType* encoding) = 0;
  virtual int GetOffscreenWindowWidth() const = 0;
  virtual int GetOffscreenWindowHeight() const = 0;
  virtual BrmResult ResizeOffscreenWindow(int width, int height) = 0;
  // style: bit 0 bold, bit 1 italic.
  virtual BrmResult SetFontInfo(IBrmFontManager::FontKind kind, IBrmFontManager::CharacterSet set, uint32_t size,
                                uint32_t style) = 0;
  virtual BrmResult SetTextColor(const DRGBValue& colour) = 0;
  virtual BrmResult SetForeColor(const DRGBValue& colour) = 0;
  virtual BrmResult GetFontHeight(int* height, int* second) = 0;
  virtual BrmResult GetCharWidth(VString* text, uint32_t index, int* width) = 0;
  virtual BrmResult GetIconDimensions(DOrlaResourceManager::IconID icon, int* width, int* height) = 0;
  virtual BrmResult GetClippingRegion(DrawWindowType window, DRect* clip) = 0;
  virtual BrmResult SetClippingRegion(DrawWindowType window, const DRect& clip) = 0;
  virtual BrmResult DrawChars(DrawWindowType window, VString* text, uint32_t start, uint32_t count, int x,
                              int y) = 0;
  virtual BrmResult DrawLine(DrawWindowType window, const DPoint& from, const DPoint& to) = 0;
  virtual BrmResult DrawFullRect(DrawWindowType window, const DRect& rect) = 0;
  virtual BrmResult DrawEmptyRect(DrawWindowType window, const DRect& rect) = 0;
  virtual BrmResult DrawSelectionRect(DrawWindowType window, const DRect& rect) = 0;
  virtual BrmResult EraseRect(DrawWindowType window, const DRect& rect) = 0;
  virtual BrmResult CopyRect(DrawWindowType source, DrawWindowType destination, const DRect& from,
                             const DPoint& to) = 0;
  virtual BrmResult DrawIconImage(DrawWindowType window, DOrlaResourceManager::IconID icon, const DPoint& at) = 0;
  virtual BrmResult ConvertBulletCharacter(VString* bullet, const VString& fontName) = 0;
  virtual uint32_t GetCharacterSet(uint16_t character) const = 0;
  virtual BrmResult ReleaseCanvasObjects() = 0;
  // The font manager with a new reference; none: out untouched, 0.
  virtual BrmResult GetFontMgrInstance(IBrmFontManager** out) = 0;
  // onscreen: the window-0 canvas with a new reference; else a new offscreen canvas of that size.
  virtual BrmResult GetCanvasInstance(ICanvas** out, bool onscreen, int width, int height) = 0;
  // The slide's pixel size at the current zoom (the rectangle is not used).
  virtual BrmResult GetSlideSize(const DRect& rect, int* width, int* height) = 0;
  virtual BrmResult GetDpi(uint32_t* dpi) = 0;

 protected:
  bool drawingActive = false;

 private:
  CanvasMetrics metrics;
  bool scrollBarsOnTheLeft = false;
  DRGBValue selectionColour{0, 255, 255, 255};
  DRGBValue selectedTextColour{0, 255, 255, 255};
  bool zoomEnabled = true;
};

}  // namespace lanternarium
