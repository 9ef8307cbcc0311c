// The doors through which WMF (type 5) and EMF (type 6) pictures are drawn and measured.
#pragma once

#include "platform/canvas/CanvasTypes.h"
#include "platform/core/ResultCodes.h"

class ICanvas;
class IBrmStream;

// Plays the picture into params->destRect; with params->incremental one record per call.
BrmResult RenderWMFGraphic(DGraphicParams* params, ICanvas* canvas);
BrmResult RenderEMFGraphic(DGraphicParams* params, ICanvas* canvas);
// WMF: always 1 x 1 at depth 8. EMF: the frame's size in hundredths of a millimetre, depth 8.
BrmResult GetWMFGraphicInfo(IBrmStream* stream, unsigned int* width, unsigned int* height, unsigned int* depth);
BrmResult GetEMFGraphicInfo(IBrmStream* stream, unsigned int* width, unsigned int* height, unsigned int* depth);
