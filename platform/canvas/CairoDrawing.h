// The cairo work shared by the cairo canvases: the current clip, pen and brush
// applied to a context, the shape paths (lines, rectangles, elliptic arcs,
// pies, chords, polygons, curves) and the gradients as linear patterns.
// Coordinates are device pixels; angles are radians, clockwise on the screen.
#pragma once

#include <cairo.h>

#include "platform/canvas/DGraphicsState.h"

class DCanvasCore;
#include "platform/core/Point.h"
#include "platform/core/ResultCodes.h"

namespace cairodraw {

void ApplyClip(cairo_t* cr, const DGraphicsState& state);
// Strokes and consumes the path (pen style 0 only discards it).
void ApplyPen(cairo_t* cr, const DGraphicsState& state);
// Fills with the foreground colour and keeps the path (brush style 1 only).
void ApplyFill(cairo_t* cr, const DGraphicsState& state);
void SetColor(cairo_t* cr, const DRGBValue& color);
// The cairo line width of a pen: the mean of its two sizes, at least 0.8.
double LineWidth(const DGraphicsState& state);

void Line(cairo_t* cr, const DGraphicsState& state, const DPoint& from, const DPoint& to);
void PolyLine(cairo_t* cr, const DGraphicsState& state, unsigned short count, const DPoint* points);
void Polygon(cairo_t* cr, const DGraphicsState& state, unsigned short count, const DPoint* points,
             bool fill);
// Sets the fill rule of a DFillMode and gives back the one it replaced.
cairo_fill_rule_t SetFillMode(cairo_t* cr, DFillMode mode);
void Bezier(cairo_t* cr, const DGraphicsState& state, const DPoint& p0, const DPoint& p1,
            const DPoint& p2, const DPoint& p3);
void Rect(cairo_t* cr, const DGraphicsState& state, const DRect& rect, unsigned short corner,
          bool fill);
void Ellipse(cairo_t* cr, const DGraphicsState& state, const DRect& rect, double start, double end,
             bool fill);
void Pie(cairo_t* cr, const DGraphicsState& state, const DRect& rect, double start, double end,
         bool fill);
void Chord(cairo_t* cr, const DGraphicsState& state, const DRect& rect, const DPoint& first,
           const DPoint& second, bool fill);
void ArcAngles(const DRect& rect, const DPoint& first, const DPoint& second, double* start,
               double* end);

// The gradient kinds of a request; each answers generalErrMemoryError when
// cairo cannot make the pattern.
BrmResult FillVerticalGradient(cairo_t* cr, const DRGBValue& c0, const DRGBValue& c1,
                               const DRect& rect);
BrmResult FillHorizontalGradient(cairo_t* cr, const DRGBValue& c0, const DRGBValue& c1,
                                 const DRect& rect);
BrmResult FillDiagonalGradient(cairo_t* cr, const DRGBValue& c0, const DRGBValue& c1,
                               const DRect& rect, bool flip);
BrmResult FillGradientTriangle(cairo_t* cr, const DRGBValue& c0, const DRGBValue& c1,
                               const DRect& rect, int kind);
BrmResult FillCentreGradient(cairo_t* cr, const DRGBValue& c0, const DRGBValue& c1,
                             const DRect& rect);

// A whole gradient request: the area clamped at the canvas's far edges and
// written back, then drawn with patterns, or by the software gradient for
// rectangular gradients around a corner.
BrmResult FillGradientRequest(cairo_t* cr, DCanvasCore* canvas, DGradientInfo* info);

}  // namespace cairodraw
