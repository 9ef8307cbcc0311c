// Picture detection by signature, and the doors through which raster pictures are drawn and measured.
// Picture types: 1 BMP, 2 DIB, 3 JPEG, 4 PNG, 5 WMF, 6 EMF, 7 PICT, 8 PDF image rows; 0 unknown.
#pragma once

#include "platform/canvas/CanvasTypes.h"
#include "platform/core/ResultCodes.h"

class ICanvas;
class IBrmStream;

enum GraphicType : unsigned {
  kGraphicUnknown = 0,
  kGraphicBMP = 1,
  kGraphicDIB = 2,
  kGraphicJPEG = 3,
  kGraphicPNG = 4,
  kGraphicWMF = 5,
  kGraphicEMF = 6,
  kGraphicPICT = 7,
  kGraphicPDF = 8,
};

// The type of the first signature that matches, 0 when none does (type 8 is never detected).
unsigned DetectGraphicType(IBrmStream* stream);

BrmResult RenderBMPGraphic(DGraphicParams* params, ICanvas* canvas);
BrmResult RenderDIBGraphic(DGraphicParams* params, ICanvas* canvas);
BrmResult RenderJPGGraphic(DGraphicParams* params, ICanvas* canvas);
// An interlaced or otherwise undrawable PNG gives generalErrNotImplemented.
BrmResult RenderPNGGraphic(DGraphicParams* params, ICanvas* canvas);
// params->stream is a PDF image stream (IPDFImageStream).
BrmResult RenderPDFGraphic(DGraphicParams* params, ICanvas* canvas);

// Sizes without drawing; null outputs are not written. extra: colours used (BMP, DIB), colour
// components (JPEG), bit depth of a channel after the decoder's transforms (PNG). GetPNGGraphicInfo
// passes the PNG decoder's own codes (150, 151, 161) through.
BrmResult GetBMPGraphicInfo(IBrmStream* stream, unsigned* width, unsigned* height, unsigned* extra);
BrmResult GetDIBGraphicInfo(IBrmStream* stream, unsigned* width, unsigned* height, unsigned* extra);
BrmResult GetJPGGraphicInfo(IBrmStream* stream, unsigned* width, unsigned* height, unsigned* extra);
BrmResult GetPNGGraphicInfo(IBrmStream* stream, unsigned* width, unsigned* height, unsigned* extra);
