// The device canvas managers of the engine: one per pagination, bound to the caller's buffer for
// the length of one render.
#include <new>

#include "lettrino-engine/canvas/DMaemoCanvasManager.h"
#include "lettrino-engine/interface/DLTNEngine.h"

namespace lettrino {

// The caller owns one reference on success and must release it; on failure after the null check,
// *out is null. Outside a render the canvas is made with a null buffer, and SetRenderingCanvas
// binds the real one later.
BrmResult DLTNEngine::CreateCanvasManager(DCanvasManager** out) {
  if (out == nullptr) return generalErrInvalidParameter;
  *out = nullptr;
  auto* canvas = new (std::nothrow) DMaemoCanvasManager(resourceManager);
  if (canvas == nullptr) return generalErrMemoryError;
  const BrmResult result = canvas->Init(renderBuffer, kPixelFormatARGB32, DRect{0, 0, renderWidth, renderHeight},
                                        fontManager, classFactory);
  if (result != NO_ERROR) {
    // Gives back the creator's reference, the one held here, so a failed Init leaves nothing for
    // the caller.
    canvas->Release();
    return result;
  }
  *out = canvas;
  return NO_ERROR;
}

// The cast relies on canvas being a DMaemoCanvasManager, as CreateCanvasManager makes. The render
// buffer and its size must be set before this call.
BrmResult DLTNEngine::SetRenderingCanvas(DCanvasManager* canvas) {
  if (canvas == nullptr) return generalErrInvalidParameter;
  return static_cast<DMaemoCanvasManager*>(canvas)->InitRenderingCanvas(renderBuffer, kPixelFormatARGB32,
                                                                         DRect{0, 0, renderWidth, renderHeight});
}

BrmResult DLTNEngine::ReleaseRenderingCanvas(DCanvasManager* canvas) {
  if (canvas == nullptr) return generalErrInvalidParameter;
  return static_cast<DMaemoCanvasManager*>(canvas)->UnInitRenderingCanvas();
}

}  // namespace lettrino
