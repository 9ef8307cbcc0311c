// Entry points for engines that hold only an ICanvas*: the rendered pixels, and
// binding and releasing a caller's pixel buffer. A null canvas answers
// generalErrNULLPointer; a canvas of another kind answers
// generalErrInvalidParameter.
#pragma once

#include "platform/canvas/ICanvas.h"

BrmResult BrmCanvasGetImageData(ICanvas* canvas, unsigned char** data, unsigned int* stride);
BrmResult BrmCanvasSetBuffer(ICanvas* canvas, void* pixels, PixelFormat format, int width,
                             int height);
BrmResult BrmCanvasEndDrawing(ICanvas* canvas);
