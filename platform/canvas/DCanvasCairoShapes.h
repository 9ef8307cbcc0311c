// What the two cairo canvases share: a context and an image surface, both
// owned, and the shape primitives (lines, rectangles, ellipses, arcs, pies,
// chords, polygons, curves) and gradients carried out with cairo on them. A
// subclass creates the surface and context and supplies the pixel operations.
#pragma once

#include <cairo.h>

#include "platform/canvas/DCanvasCore.h"

class DCanvasCairoShapes : public DCanvasCore {
 public:
  DCanvasCairoShapes();
  DCanvasCairoShapes(const DCanvasCairoShapes&) = delete;
  DCanvasCairoShapes& operator=(const DCanvasCairoShapes&) = delete;
  // Releases the surface and then the context.
  ~DCanvasCairoShapes() override;

  BrmResult FillGradient(DGradientInfo* info) override;
  BrmResult DrawNativeLine(DPoint* from, DPoint* to) override;
  BrmResult DrawNativeRect(DRect* rect, unsigned short radius) override;
  BrmResult FillNativeRect(DRect* rect, unsigned short radius) override;
  BrmResult DrawNativeEllipse(DRect* rect) override;
  BrmResult DrawNativeArc(DRect* rect, DPoint* from, DPoint* to) override;
  BrmResult DrawNativeArc(DRect* rect, double start, double end) override;
  BrmResult DrawNativePie(DRect* rect, DPoint* from, DPoint* to) override;
  BrmResult DrawNativeChord(DRect* rect, DPoint* from, DPoint* to) override;
  BrmResult FillNativeEllipse(DRect* rect) override;
  BrmResult FillNativePie(DRect* rect, DPoint* from, DPoint* to) override;
  BrmResult FillNativePie(DRect* rect, double start, double end) override;
  BrmResult DrawNativePie(DRect* rect, double start, double end) override;
  BrmResult FillNativeChord(DRect* rect, DPoint* from, DPoint* to) override;
  BrmResult FillNativePolygon(unsigned short count, DPoint* points, DFillMode mode) override;
  BrmResult DrawNativePolygon(unsigned short count, DPoint* points) override;
  BrmResult DrawNativePolyLine(unsigned short count, DPoint* points) override;
  BrmResult DrawNativeCubicBezierCurve(DPoint* p0, DPoint* p1, DPoint* p2, DPoint* p3) override;

 protected:
  // What drawing needs: a state and a context (none before a surface is made
  // or after it is released).
  BrmResult CheckDrawing() const;
  // Destroys the surface and then the context, and forgets both.
  void ReleaseCairo();

  cairo_t* context;
  cairo_surface_t* surface;
};
