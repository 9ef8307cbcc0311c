#include "lettrino-engine/canvas/DMaemoCanvasManager.h"

#include <algorithm>

#include "platform/canvas/CanvasExports.h"
#include "platform/canvas/DCanvasOrlaCairo.h"
#include "platform/core/VFile.h"
#include "platform/core/VFileStream.h"
#include "platform/pictures/GraphicEntryPoints.h"

namespace lettrino {

namespace maemocanvas {

constexpr int kPlaceholderSide = 20;

// An icon's PNG file opened as a stream, closed on every path.
class IconStream {
 public:
  BrmResult Open(const char* path) {
    BrmResult result = file.Init(path);
    if (result == NO_ERROR) result = file.Open(VFile::kReadOnly);
    if (result != NO_ERROR) return result;
    opened = true;
    return stream.InitReadOnly(&file, 0, VFile::kToEndOfFile, false);
  }
  ~IconStream() {
    if (opened) file.Close();
  }
  VFileStream* Stream() { return &stream; }

 private:
  VFile file;
  VFileStream stream;
  bool opened = false;
};

// Point sizes drawn at the canvas's resolution.
void ScaleFonts(ICanvas* canvas) {
  if (auto* cairo = dynamic_cast<DCanvasOrlaCairo*>(canvas)) cairo->SetScaleFontFlag(true);
}

}  // namespace maemocanvas

DMaemoCanvasManager::DMaemoCanvasManager(DLinuxResourceManager* resources) : resourceManager(resources) {
  invertsSelectedGraphics = true;
}

DMaemoCanvasManager::~DMaemoCanvasManager() {
  UnInit();
  if (classFactory != nullptr) classFactory->Release();
  classFactory = nullptr;
}

BrmResult DMaemoCanvasManager::Init(void* buffer, PixelFormat format, const DRect& rect, IBrmFontManager* fonts,
                                    ILinuxClassFactory* factory) {
  if (fonts == nullptr || factory == nullptr) return generalErrInvalidParameter;
  if (classFactory != nullptr) classFactory->Release();
  classFactory = factory;
  classFactory->AddRef();
  BrmResult result = AdoptFontManager(fonts);
  if (result != NO_ERROR) return result;
  ICanvas* canvas = nullptr;
  result = CreateCanvas(&canvas, kCanvasTypeImage, rect);
  // Made outside a drawing, the screen canvas measures without a buffer behind it.
  if (result == NO_ERROR && buffer != nullptr)
    result = BrmCanvasSetBuffer(canvas, buffer, format, rect.width, rect.height);
  if (result == NO_ERROR) result = DCanvasManager::Init(canvas);
  if (result != NO_ERROR) {
    if (canvas != nullptr) canvas->ReleaseCanvas();
    return result;
  }
  maemocanvas::ScaleFonts(canvas);
  return NO_ERROR;
}

BrmResult DMaemoCanvasManager::CreateCanvas(ICanvas** canvas, CanvasType type, const DRect& rect) {
  if (canvas == nullptr) return generalErrInvalidParameter;
  *canvas = nullptr;
  if (classFactory == nullptr) return wpViewErrMemoryError;
  BrmResult result = classFactory->GetCanvasInstance(canvas, type, rect, classFactory->GetOffscreenCanvasBitDepth(),
                                                     nullptr, nullptr);
  if (result == NO_ERROR && *canvas == nullptr) result = wpViewErrMemoryError;
  if (result == NO_ERROR) result = (*canvas)->SetTextAnchorPoint(kTextAnchorTop);
  if (result != NO_ERROR && *canvas != nullptr) {
    (*canvas)->ReleaseCanvas();
    *canvas = nullptr;
  }
  return result;
}

BrmResult DMaemoCanvasManager::InitRenderingCanvas(void* buffer, PixelFormat format, const DRect& rect) {
  ICanvas* canvas = nullptr;
  BrmResult result = CreateCanvas(&canvas, kCanvasTypeImage, rect);
  if (result == NO_ERROR) result = BrmCanvasSetBuffer(canvas, buffer, format, rect.width, rect.height);
  if (result != NO_ERROR) {
    if (canvas != nullptr) canvas->ReleaseCanvas();
    return result;
  }
  maemocanvas::ScaleFonts(canvas);
  UnInitRenderCanvas();
  return InitRenderCanvas(canvas);
}

BrmResult DMaemoCanvasManager::EndDrawing() {
  if (RenderCanvas() == nullptr) return NO_ERROR;
  return BrmCanvasEndDrawing(RenderCanvas());
}

BrmResult DMaemoCanvasManager::DrawGrayScreen(const DRect* rect) {
  if (rect == nullptr || RenderCanvas() == nullptr) return generalErrInvalidParameter;
  DRGBValue grey{0, 230, 230, 230};
  BrmResult result = RenderCanvas()->SetForegroundColor(&grey);
  DRect copy = *rect;
  if (result == NO_ERROR) result = RenderCanvas()->FillRect(&copy, 0);
  return result;
}

BrmResult DMaemoCanvasManager::GetDeviceEncoding(VString::EncodeType* encoding) {
  if (encoding == nullptr) return generalErrInvalidParameter;
  *encoding = VString::kEncodingUTF8;
  return NO_ERROR;
}

BrmResult DMaemoCanvasManager::RunResolutionDiagnostics(int width, int height) {
  referenceTwips = 8640;
  margin = 1;
  return DCanvasManager::RunResolutionDiagnostics(width, height);
}

BrmResult DMaemoCanvasManager::IconPath(DResourceManager::IconID icon, const char** path) {
  *path = nullptr;
  if (icon != DResourceManager::kIconTextBoxAnchor && icon != DResourceManager::kIconUnsupportedFeature)
    return wpResourcesErrInvalidParam;
  if (resourceManager == nullptr) return NO_ERROR;
  const BrmResult result = resourceManager->GetIconBitmapPath(icon, path);
  if (result == wpResourcesErrFailedToLoad) {
    *path = nullptr;
    return NO_ERROR;
  }
  return result;
}

BrmResult DMaemoCanvasManager::GetIconDimensions(DResourceManager::IconID icon, int* width, int* height) {
  if (width != nullptr) *width = maemocanvas::kPlaceholderSide;
  if (height != nullptr) *height = maemocanvas::kPlaceholderSide;
  const char* path = nullptr;
  BrmResult result = IconPath(icon, &path);
  if (result != NO_ERROR || path == nullptr) return result;
  maemocanvas::IconStream file;
  result = file.Open(path);
  if (result == vfileErrFileNotFound) return NO_ERROR;
  if (result != NO_ERROR) return result;
  unsigned w = 0, h = 0, extra = 0;
  result = GetPNGGraphicInfo(file.Stream(), &w, &h, &extra);
  if (result != NO_ERROR) return result;
  if (width != nullptr) *width = static_cast<int>(w);
  if (height != nullptr) *height = static_cast<int>(h);
  return NO_ERROR;
}

BrmResult DMaemoCanvasManager::DrawIconImage(DResourceManager::IconID icon, const DPoint& at) {
  const char* path = nullptr;
  BrmResult result = IconPath(icon, &path);
  if (result != NO_ERROR) return result;
  ICanvas* canvas = RenderCanvas();
  if (canvas == nullptr) return generalErrInvalidParameter;
  DRect size{0, 0, 0, 0};
  result = canvas->GetCanvasSize(&size);
  if (result != NO_ERROR) return result;
  maemocanvas::IconStream file;
  if (path != nullptr) result = file.Open(path);
  if (path == nullptr || result == vfileErrFileNotFound) {
    DRGBValue grey{255, 100, 100, 100};
    unsigned short style = 1;
    result = canvas->SetForegroundColor(&grey);
    if (result == NO_ERROR) result = canvas->SetBrush(&style, nullptr);
    DRect square{at.x, at.y, maemocanvas::kPlaceholderSide, maemocanvas::kPlaceholderSide};
    if (result == NO_ERROR) result = canvas->FillRect(&square, 0);
    return result;
  }
  if (result != NO_ERROR) return result;
  unsigned w = 0, h = 0, extra = 0;
  result = GetPNGGraphicInfo(file.Stream(), &w, &h, &extra);
  if (result == NO_ERROR) result = file.Stream()->Seek(0, IBrmStream::kFromStart);
  if (result != NO_ERROR) return result;
  DRect destination{at.x, at.y, static_cast<int>(w), static_cast<int>(h)};
  DGraphicParams params{};
  params.type = kGraphicPNG;
  params.stream = file.Stream();
  params.destRect = &destination;
  result = canvas->RenderGraphic(&params);
  return result == graphicsErrOutOfBounds ? NO_ERROR : result;
}

}  // namespace lettrino
