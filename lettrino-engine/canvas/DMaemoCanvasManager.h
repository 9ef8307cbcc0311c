// The device's canvas manager: text in UTF-8, canvases over the program's pixel buffers made by the
// platform's class factory, icons read from the icon folder, and the view's metrics always computed
// with a margin of one pixel and six inches of reference width.
#pragma once

#include "lettrino-engine/canvas/DCanvasManager.h"
#include "lettrino-engine/host/DLinuxResourceManager.h"
#include "platform/core/IBrmClassFactory.h"

namespace lettrino {

class DMaemoCanvasManager : public DCanvasManager {
 public:
  explicit DMaemoCanvasManager(DLinuxResourceManager* resources = nullptr);

  // Binds the screen canvas to the program's buffer; takes references on the font manager and
  // the factory.
  BrmResult Init(void* buffer, PixelFormat format, const DRect& rect, IBrmFontManager* fonts,
                 ILinuxClassFactory* factory);
  using DCanvasManager::Init;
  // A render canvas over the buffer of one drawing, released by UnInitRenderingCanvas.
  BrmResult InitRenderingCanvas(void* buffer, PixelFormat format, const DRect& rect);
  BrmResult UnInitRenderingCanvas() { return UnInitRenderCanvas(); }
  BrmResult EndDrawing();
  BrmResult DrawGrayScreen(const DRect* rect);

  BrmResult GetDeviceEncoding(VString::EncodeType* encoding) override;
  BrmResult RunResolutionDiagnostics(int width, int height) override;
  // An icon file that cannot be found draws a 20 x 20 grey square and measures 20 x 20.
  BrmResult DrawIconImage(DResourceManager::IconID icon, const DPoint& at) override;
  BrmResult GetIconDimensions(DResourceManager::IconID icon, int* width, int* height) override;

 protected:
  ~DMaemoCanvasManager() override;
  BrmResult CreateCanvas(ICanvas** canvas, CanvasType type, const DRect& rect) override;

 private:
  // The icon's file, null when it cannot be found; other failures are returned.
  BrmResult IconPath(DResourceManager::IconID icon, const char** path);

  DLinuxResourceManager* resourceManager;
  ILinuxClassFactory* classFactory = nullptr;
};

}  // namespace lettrino
