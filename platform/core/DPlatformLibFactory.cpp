/*
 * Hands out the library's canvases, streams, font manager and OLE file functions by class id, from
 * one static factory. Canvases and streams are made new for each request, while the font manager
 * is made on first use and then shared. GetCanvasInstance combines the two: it fetches the shared
 * manager and initialises a new canvas with it.
 */
#include "platform/core/DPlatformLibFactory.h"

#include <new>

#include "platform/canvas/DCanvasOrlaCairo.h"
#include "platform/core/VFileStream.h"
#include "platform/core/ole/DOleStreamStream.h"
#include "platform/core/ole/OleFileFactory.h"
#include "platform/fonts/DFontManagerOrla.h"

namespace {

DPlatformLibFactory theFactory;

}  // namespace

extern "C" ILinuxClassFactory* BrmLinuxClassFactory() {
  theFactory.AddRef();
  return &theFactory;
}

DPlatformLibFactory::DPlatformLibFactory() : refCount(1), fontManager(nullptr) {}

DPlatformLibFactory::~DPlatformLibFactory() {
  if (fontManager != nullptr) fontManager->ReleaseFontManager();
  fontManager = nullptr;
}

int DPlatformLibFactory::AddRef() { return ++refCount; }

// The count stops at 1, the factory's own hold, because the object is static and must not be freed
// by its users.
int DPlatformLibFactory::Release() {
  if (refCount > 1) --refCount;
  return refCount;
}

unsigned short DPlatformLibFactory::GetOffscreenCanvasBitDepth() { return 32; }

// The factory keeps its own reference until its destructor and adds one for each caller, who must
// release it.
BrmResult DPlatformLibFactory::SharedFontManager(void** object) {
  if (fontManager == nullptr) {
    DFontManagerOrla* made = new (std::nothrow) DFontManagerOrla();
    if (made == nullptr) return generalErrMemoryError;
    fontManager = made;
    BrmResult result = fontManager->Init();
    if (result != NO_ERROR) return result;
  }
  fontManager->AddRefFontManager();
  *object = fontManager;
  return NO_ERROR;
}

BrmResult DPlatformLibFactory::GetInstance(unsigned id, void** object) {
  if (object == nullptr) return generalErrInvalidParameter;
  *object = nullptr;
  switch (id) {
    case kClassIdCanvas: {
      // Stored through an ICanvas pointer, so that the void pointer can be cast back to ICanvas,
      // as GetCanvasInstance does.
      ICanvas* canvas = new (std::nothrow) DCanvasOrlaCairo();
      if (canvas == nullptr) return generalErrMemoryError;
      *object = canvas;
      return NO_ERROR;
    }
    case kClassIdFileStream: {
      IBrmStream* stream = new (std::nothrow) VFileStream();
      if (stream == nullptr) return generalErrMemoryError;
      *object = stream;
      return NO_ERROR;
    }
    case kClassIdOleStream: {
      IBrmStream* stream = new (std::nothrow) DOleStreamStream();
      if (stream == nullptr) return generalErrMemoryError;
      *object = stream;
      return NO_ERROR;
    }
    case kClassIdFontManager:
      return SharedFontManager(object);
    // This id and the next yield a function's address, not an object, so there is nothing to
    // release.
    case kClassIdCreateOleFile:
      *object = reinterpret_cast<void*>(&CreateOleFile);
      return NO_ERROR;
    case kClassIdOpenOleFile:
      *object = reinterpret_cast<void*>(&OpenOleFile);
      return NO_ERROR;
    default:
      return generalErrUnknownProc;
  }
}

BrmResult DPlatformLibFactory::GetCanvasInstance(ICanvas** canvas, CanvasType type,
                                                 const DRect& rect, unsigned short bitDepth, void*,
                                                 DRGBValue*) {
  if (canvas == nullptr) return generalErrInvalidParameter;
  void* manager = nullptr;
  // Fetched before the canvas is made, so a failure here returns with *canvas untouched.
  BrmResult result = GetInstance(kClassIdFontManager, &manager);
  if (result != NO_ERROR) return result;
  void* made = nullptr;
  result = GetInstance(kClassIdCanvas, &made);
  *canvas = static_cast<ICanvas*>(made);
  if (result == NO_ERROR) {
    result = static_cast<DCanvasOrlaCairo*>(*canvas)->InitCanvas(
        type, rect, bitDepth, static_cast<IBrmFontManager*>(manager));
  }
  // Gives back the reference taken above, on success and failure alike; the factory's own keeps
  // the manager alive.
  static_cast<IBrmFontManager*>(manager)->ReleaseFontManager();
  return result;
}
