/*
 * Makes canvases through a class factory, lays them over pixel buffers supplied by the caller, and
 * draws icons from PNG files. Init must come first, since CreateCanvas fails until it has stored
 * the factory. A drawing then runs from InitRenderingCanvas through the drawing calls to
 * EndDrawing and UnInitRenderingCanvas. Both kinds of canvas pass through CreateCanvas and
 * ScaleFonts, so text is anchored and scaled alike when measured and when drawn. Icon calls share
 * IconPath, which separates a missing icon, replaced by a placeholder, from a real error.
 */
#include "lettrino-engine/canvas/DMaemoCanvasManager.h"

#include "package/canvas/PngIconFile.h"
#include "platform/canvas/CanvasExports.h"
#include "platform/canvas/DCanvasOrlaCairo.h"

namespace lettrino {

namespace maemocanvas {

// Point sizes drawn at the canvas's resolution.
void ScaleFonts(ICanvas* canvas) {
  // The cast yields null for a null canvas or one of another class, which is then left unchanged.
  if (auto* cairo = dynamic_cast<DCanvasOrlaCairo*>(canvas)) cairo->SetScaleFontFlag(true);
}

}  // namespace maemocanvas

// The resource manager is only borrowed: no reference is taken or released, so it must outlive
// this object. It may be null, and icons then appear as placeholders.
DMaemoCanvasManager::DMaemoCanvasManager(DLinuxResourceManager* resources) : resourceManager(resources) {
  invertsSelectedGraphics = true;
}

// UnInit gives back the font manager's reference; the factory's own reference, taken in Init, is
// released after it.
DMaemoCanvasManager::~DMaemoCanvasManager() {
  UnInit();
  if (classFactory != nullptr) classFactory->Release();
  classFactory = nullptr;
}

// The factory is stored before CreateCanvas is called because that method makes its canvas with
// it. If binding the buffer or the base Init fails, the new canvas is released here.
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

// On failure *canvas is always null, whether the factory failed, returned no canvas, or the text
// anchor could not be set. Callers can therefore test the pointer alone to decide whether there is
// something to release.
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

// The new canvas is complete before the previous one is released, so failing to make it or to bind
// its buffer leaves the old render canvas in place.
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

// Ending without a render canvas is not an error, so callers need not track whether one was bound.
BrmResult DMaemoCanvasManager::EndDrawing() {
  if (RenderCanvas() == nullptr) return NO_ERROR;
  return BrmCanvasEndDrawing(RenderCanvas());
}

// Sets the colour on the canvas directly and leaves foreColour alone. The canvas stays grey, which
// does not affect later text or rules because they set their own colour.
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

// Both values are written again before each computation, so anything a caller stored in these
// public fields is overridden.
BrmResult DMaemoCanvasManager::RunResolutionDiagnostics(int width, int height) {
  referenceTwips = 8640;
  margin = 1;
  return DCanvasManager::RunResolutionDiagnostics(width, height);
}

// Three outcomes: a path; a null path with NO_ERROR, meaning "use the placeholder", when there is
// no resource manager or the icon fails to load; or an error. Icons other than the two accepted
// here are an error, not a placeholder.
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

// The placeholder size is stored first, so the early successful returns already have their answer.
// Either pointer may be null when only one side is wanted. A file that exists but cannot be read
// returns its error.
BrmResult DMaemoCanvasManager::GetIconDimensions(DResourceManager::IconID icon, int* width, int* height) {
  if (width != nullptr) *width = kIconPlaceholderSide;
  if (height != nullptr) *height = kIconPlaceholderSide;
  const char* path = nullptr;
  BrmResult result = IconPath(icon, &path);
  if (result != NO_ERROR || path == nullptr) return result;
  PngIconFile file;
  result = file.Open(path);
  if (result == vfileErrFileNotFound) return NO_ERROR;
  int w = 0, h = 0;
  if (result == NO_ERROR) result = file.ReadSize(&w, &h);
  if (result != NO_ERROR) return result;
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  return NO_ERROR;
}

BrmResult DMaemoCanvasManager::DrawIconImage(DResourceManager::IconID icon, const DPoint& at) {
  const char* path = nullptr;
  BrmResult result = IconPath(icon, &path);
  if (result != NO_ERROR) return result;
  ICanvas* canvas = RenderCanvas();
  if (canvas == nullptr) return generalErrInvalidParameter;
  PngIconFile file;
  if (path != nullptr) result = file.Open(path);
  // The null path is tested first because no file was opened then and result is still NO_ERROR
  // from IconPath.
  if (path == nullptr || result == vfileErrFileNotFound) return FillIconPlaceholder(canvas, at);
  if (result != NO_ERROR) return result;
  return file.Draw(canvas, at);
}

}  // namespace lettrino
