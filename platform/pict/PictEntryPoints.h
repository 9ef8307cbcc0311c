// The doors through which a PICT picture (type 7) is drawn and measured.
#pragma once

#include "platform/canvas/CanvasTypes.h"
#include "platform/core/ResultCodes.h"

class ICanvas;
class IBrmStream;

// Plays the picture of params->stream into params->destRect (device pixels) on the canvas: all of it
// in one call, or one opcode per call when params->incremental is set (the player is kept in
// params->state until percentDone reaches 100; a call with cancel set ends it). A 512-byte file
// preamble in front of the picture is passed over.
BrmResult RenderPICTGraphic(DGraphicParams* params, ICanvas* canvas);

// The picture frame's width and height in picture units; depth is 0. Null outputs are refused.
BrmResult GetPICTGraphicInfo(IBrmStream* stream, unsigned int* width, unsigned int* height,
                             unsigned int* depth);
