/*
 * Passes calls made through a plain ICanvas* to the concrete canvas that can serve them, found
 * with dynamic_cast: the pixel query looks for one class, the two buffer calls for another.
 */
#include "platform/canvas/CanvasExports.h"

#include "platform/canvas/DCanvasOrlaCairo.h"

BrmResult BrmCanvasGetImageData(ICanvas* canvas, unsigned char** data, unsigned int* stride) {
  // Tested before the cast, since dynamic_cast also turns null into null and the two cases answer
  // with different codes.
  if (canvas == nullptr) return generalErrNULLPointer;
  auto* cairoCanvas = dynamic_cast<DCanvasMVCairo*>(canvas);
  if (cairoCanvas == nullptr) return generalErrInvalidParameter;
  return cairoCanvas->GetImageData(data, stride);
}

BrmResult BrmCanvasSetBuffer(ICanvas* canvas, void* pixels, PixelFormat format, int width,
                             int height) {
  if (canvas == nullptr) return generalErrNULLPointer;
  auto* bufferCanvas = dynamic_cast<DCanvasOrlaCairo*>(canvas);
  if (bufferCanvas == nullptr) return generalErrInvalidParameter;
  return bufferCanvas->SetBuffer(pixels, format, width, height);
}

BrmResult BrmCanvasEndDrawing(ICanvas* canvas) {
  if (canvas == nullptr) return generalErrNULLPointer;
  auto* bufferCanvas = dynamic_cast<DCanvasOrlaCairo*>(canvas);
  if (bufferCanvas == nullptr) return generalErrInvalidParameter;
  // No outcome of EndDrawing is reported.
  bufferCanvas->EndDrawing();
  return NO_ERROR;
}
