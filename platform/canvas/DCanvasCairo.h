// A second cairo canvas over a caller's 32-bit pixel buffer, kept for callers
// that bind their own memory with a stride of their choosing. Shapes, pens,
// fills, clips and gradients are those of the engines' cairo canvas; its pixel
// operations work on the buffer directly, a pixel being the four DRGBValue
// bytes in their own order. Abstract: a subclass supplies text and pictures.
#pragma once

#include <cairo.h>

#include "platform/canvas/DCanvasCairoShapes.h"

class DCanvasCairo : public DCanvasCairoShapes {
 public:
  DCanvasCairo();
  ~DCanvasCairo() override;

  BrmResult InitCanvasCairo(CanvasType type, const DRect& rect, unsigned short bitDepth,
                            IBrmFontManager** fontManager, DRGBValue* transparent, void* buffer,
                            int stride);
  BrmResult InitCairo(const DRect& rect, unsigned short bitDepth, void* buffer, int stride);
  void UnInitCairo();
  BrmResult Get16BitScanLine(unsigned row, unsigned x, unsigned* count, unsigned short* pixels);

  BrmResult CopyRect(ICanvas* source, DRect* sourceRect, DPoint* to) override;
  BrmResult DrawPolyLine(unsigned short count, DPoint* points) override;
  BrmResult DrawPolygon(unsigned short count, DPoint* points) override;
  BrmResult FillPolygon(unsigned short count, DPoint* points, DFillMode mode) override;
  BrmResult GetHorizontalScanLine(unsigned int row, unsigned int x, unsigned int* count,
                                  DRGBValue* out) override;
  using DCanvasCore::SetHorizontalScanLine;
  BrmResult SetHorizontalScanLine(unsigned int row, unsigned int x, unsigned int count,
                                  DRGBValue* values, DRGBValue* transparent) override;
  BrmResult GetNativePixel(DPoint* point, DRGBValue* out) override;
  BrmResult DrawNativePixel(DPoint* point) override;

 protected:
  // The address of pixel (x, y) when it lies inside the canvas, the clip and
  // the buffer.
  unsigned char* PixelAt(int64_t x, int64_t y, bool clipped) const;

  unsigned char* buffer;  // the caller's, not owned
};
