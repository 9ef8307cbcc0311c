// The canvas manager of one view mode over the platform's canvases: window 0 bound to the caller's
// pixel buffer, window 1 an offscreen canvas of the same size. Window 0 is drawn on only while the
// drawing-active flag is set (during the engine's render and update calls); outside them its drawing
// operations do nothing and give 0. Zoom is per mille of a 640 x 480 reference slide; 0 fits it to
// the buffer.
#pragma once

#include <cstdint>

#include "lanternarium-engine/canvas/DCanvasManager.h"
#include "platform/canvas/CanvasTypes.h"
#include "platform/core/IBrmClassFactory.h"

namespace lanternarium {

class DOrlaCanvasManager final : public DCanvasManager {
 public:
  explicit DOrlaCanvasManager(DOrlaResourceManager* resources) : resourceManager(resources) {}
  ~DOrlaCanvasManager() override;

  // Binds window 0 to the caller's buffer (filled white first for format 0) and makes window 1 of
  // the same size; a reference is taken on the font manager. A null font manager, a width or height
  // of 0 or less, or a pixel count whose bytes overflow give 0x07370004 before the buffer is touched.
  BrmResult Init(void* buffer, PixelFormat format, int width, int height, IBrmFontManager* fonts);
  // A new canvas of the type over the rectangle, initialised with the font manager.
  BrmResult CreateCanvas(ICanvas** out, CanvasType type, const DRect& rect);
  // Only when no offscreen canvas exists and both sizes are positive.
  BrmResult CreateOffscreenWindow(int width, int height);
  BrmResult ResizeOnscreenCanvas(const DRect& rect);
  // Copies window 0's pixels into the destination, which holds at least as many bytes as the buffer
  // given to Init (its row stride times its height).
  BrmResult CopyCanvasTo(void* destination);
  // Fills the rectangle of window 0 with {0, 230, 230, 230}.
  BrmResult DrawGrayScreen(const DRect* rect);
  // As DrawIconImage; a missing icon file draws the 20 x 20 placeholder square.
  BrmResult DrawIcon(DrawWindowType window, DOrlaResourceManager::IconID icon, const DPoint& at);
  static bool IsDecorativeFont(const VString& name);

  // Zoom per mille; 0 fits the reference slide to the buffer.
  BrmResult SetZoom(uint32_t zoom);
  BrmResult SetSlideZoomToFitScreen();
  uint32_t GetZoom() const { return zoom; }
  // The largest 4:3 size in the rectangle.
  static BrmResult CalcSlideSize(const DRect& rect, int* width, int* height);

  BrmResult RunResolutionDiagnostics(int width, int height, int docWidth, int margin) override;
  BrmResult SetDpi(uint32_t newDpi) override;
  BrmResult LoadDisplayOptions(int width, int height) override;
  BrmResult GetDeviceEncoding(VString::EncodeType* encoding) override;
  int GetOffscreenWindowWidth() const override { return offscreenWidth; }
  int GetOffscreenWindowHeight() const override { return offscreenHeight; }
  BrmResult ResizeOffscreenWindow(int width, int height) override;
  BrmResult SetFontInfo(IBrmFontManager::FontKind kind, IBrmFontManager::CharacterSet set, uint32_t size,
                        uint32_t style) override;
  BrmResult SetTextColor(const DRGBValue& colour) override;
  BrmResult SetForeColor(const DRGBValue& colour) override;
  BrmResult GetFontHeight(int* height, int* second) override;
  BrmResult GetCharWidth(VString* text, uint32_t index, int* width) override;
  BrmResult GetIconDimensions(DOrlaResourceManager::IconID icon, int* width, int* height) override;
  BrmResult GetClippingRegion(DrawWindowType window, DRect* clip) override;
  BrmResult SetClippingRegion(DrawWindowType window, const DRect& clip) override;
  BrmResult DrawChars(DrawWindowType window, VString* text, uint32_t start, uint32_t count, int x, int y) override;
  BrmResult DrawLine(DrawWindowType window, const DPoint& from, const DPoint& to) override;
  BrmResult DrawFullRect(DrawWindowType window, const DRect& rect) override;
  BrmResult DrawEmptyRect(DrawWindowType window, const DRect& rect) override;
  BrmResult DrawSelectionRect(DrawWindowType window, const DRect& rect) override;
  BrmResult EraseRect(DrawWindowType window, const DRect& rect) override;
  BrmResult CopyRect(DrawWindowType source, DrawWindowType destination, const DRect& from, const DPoint& to) override;
  BrmResult DrawIconImage(DrawWindowType window, DOrlaResourceManager::IconID icon, const DPoint& at) override;
  BrmResult ConvertBulletCharacter(VString* bullet, const VString& fontName) override;
  uint32_t GetCharacterSet(uint16_t) const override { return 1; }
  BrmResult ReleaseCanvasObjects() override;
  BrmResult GetFontMgrInstance(IBrmFontManager** out) override;
  BrmResult GetCanvasInstance(ICanvas** out, bool onscreen, int width, int height) override;
  BrmResult GetSlideSize(const DRect& rect, int* width, int* height) override;
  BrmResult GetDpi(uint32_t* out) override;

 private:
  // The window's canvas when both canvases exist, else null.
  ICanvas* WindowCanvas(DrawWindowType window) const;
  // Fills or frames the rectangle in the fore colour.
  BrmResult DrawRectInForeColour(DrawWindowType window, const DRect& rect, bool fill);
  // Whether drawing aimed at the window is dropped: window 0 outside a render or update call.
  bool Deferred(DrawWindowType window) const { return window == kDrawWindowOnscreen && !drawingActive; }
  // The icon's file path; none (unknown id) leaves it null with 0.
  BrmResult IconPath(DOrlaResourceManager::IconID icon, const char** path);

  ICanvas* onscreen = nullptr;   // owned
  ICanvas* offscreen = nullptr;  // owned
  DOrlaResourceManager* resourceManager;
  IBrmFontManager* fontManager = nullptr;  // one reference
  ILinuxClassFactory* classFactory = nullptr;  // one reference
  DRect canvasRect{0, 0, 0, 0};
  uint32_t zoom = 1000;
  int offscreenWidth = 0;
  int offscreenHeight = 0;
  DRGBValue textColour{0, 0, 0, 0};
  DRGBValue foreColour{0, 0, 0, 0};
  DRect slideRect{0, 0, 640, 480};
  uint32_t dpi = 72;
};

}  // namespace lanternarium
