// The drawing back end of the engines' canvases: the device primitives carried
// out with cairo on an image surface (ARGB32 or RGB16_565), scan lines read and
// written straight in the surface's memory, and copies between canvases.
// Abstract: a subclass creates the surface and context.
#pragma once

#include <cairo.h>

#include "platform/canvas/DCanvasCairoShapes.h"

class DCanvasMVCairo : public DCanvasCairoShapes {
 public:
  DCanvasMVCairo();

  BrmResult CopyRect(ICanvas* source, DRect* sourceRect, DPoint* to) override;
  BrmResult DrawPolyLine(unsigned short count, DPoint* points) override;
  BrmResult DrawPolygon(unsigned short count, DPoint* points) override;
  BrmResult FillPolygon(unsigned short count, DPoint* points, DFillMode mode) override;
  BrmResult GetHorizontalScanLine(unsigned int row, unsigned int x, unsigned int* count,
                                  DRGBValue* out) override;
  BrmResult SetHorizontalScanLine(unsigned int row, unsigned int x, unsigned int count,
                                  DRGBValue* values) override;
  ~DCanvasMVCairo() override;
  BrmResult SetHorizontalScanLine(unsigned int row, unsigned int x, unsigned int count,
                                  DRGBValue* values, DRGBValue* transparent) override;
  BrmResult RepeatScanLine(unsigned int row, unsigned int count, DRGBValue* values) override;
  BrmResult GetNativePixel(DPoint* point, DRGBValue* out) override;
  BrmResult DrawNativePixel(DPoint* point) override;

  // The canvas owns the context from now on; one held before is not released.
  void SetCairo(cairo_t* context);
  cairo_surface_t* GetCairoSurface() const { return surface; }
  // The address of the top-left pixel and the row stride in bytes.
  BrmResult GetImageData(unsigned char** data, unsigned int* stride) const;
  void SetCurrentColor();
  void ApplyCurrentClip();
  void ApplyCurrentPen();
  void ApplyCurrentFill();
  static BrmResult GetArcAngles(const DRect* rect, const DPoint* first, const DPoint* second,
                                double* start, double* end);
  BrmResult Get16BitScanLine(unsigned row, unsigned x, unsigned* count, unsigned short* pixels);

 protected:
  // The columns [first, end) of a row that a scan line may touch: inside the
  // canvas, the clip and the surface. False when nothing of the span is
  // visible.
  bool VisibleSpan(unsigned row, unsigned x, unsigned count, int64_t* first, int64_t* end) const;
  BrmResult CheckPixels() const;
  // Moves to the first scaled point and draws lines through the rest.
  void AddScaledPath(unsigned short count, const DPoint* points);
  // Moves pixels inside this canvas's own surface, clamped to it on every side.
  BrmResult MovePixels(const DRect& from, const DPoint& to);
  BrmResult CompositeFrom(DCanvasMVCairo* source, const DRect& from, const DPoint& to);
  // A copy from another cairo canvas (null: this one). A copy within this
  // canvas moves the pixels when moveWithin, and is composited otherwise.
  BrmResult CopyFrom(ICanvas* source, DRect* sourceRect, DPoint* to, bool moveWithin);
};
