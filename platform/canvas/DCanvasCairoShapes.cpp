/*
 * Carries out the native shape calls by handing the context and the current drawing state to the
 * cairodraw functions. A call refuses null arguments, asks CheckDrawing whether a state and a
 * context exist, and then draws. Arcs and pies given by two points are first turned into angles
 * and passed to the overloads that take angles, while chords keep their points. Apart from
 * gradients, NO_ERROR means only that the request was issued, because cairo's own status is not
 * read.
 */
#include "platform/canvas/DCanvasCairoShapes.h"

#include "platform/canvas/CairoDrawing.h"

namespace {
// A whole circle in radians, the sweep that makes an arc a closed ellipse.
constexpr double kFullTurn = 6.283185307179586;
}  // namespace

// With no context, CheckDrawing refuses to draw until a subclass has created one.
DCanvasCairoShapes::DCanvasCairoShapes() : context(nullptr), surface(nullptr) {}

DCanvasCairoShapes::~DCanvasCairoShapes() { ReleaseCairo(); }

// The surface can go first because the context holds its own reference to it, so it lives until
// the context is destroyed. The null tests allow for a setup that stopped between the two, and
// clearing both pointers makes a second call harmless.
void DCanvasCairoShapes::ReleaseCairo() {
  if (surface != nullptr) cairo_surface_destroy(surface);
  if (context != nullptr) cairo_destroy(context);
  surface = nullptr;
  context = nullptr;
}

BrmResult DCanvasCairoShapes::CheckDrawing() const {
  // A missing state is reported ahead of a missing context, so a canvas lacking both answers
  // generalErrInvalidParameter.
  if (state == nullptr) return generalErrInvalidParameter;
  return context == nullptr ? generalErrNoOffscreenBuffer : NO_ERROR;
}

BrmResult DCanvasCairoShapes::DrawNativeLine(DPoint* from, DPoint* to) {
  if (from == nullptr || to == nullptr) return generalErrInvalidParameter;
  BrmResult result = CheckDrawing();
  if (result == NO_ERROR) cairodraw::Line(context, *state, *from, *to);
  return result;
}

BrmResult DCanvasCairoShapes::DrawNativePolyLine(unsigned short count, DPoint* points) {
  // A null list is refused even when count is 0; count itself is passed on unchecked.
  if (points == nullptr) return generalErrInvalidParameter;
  BrmResult result = CheckDrawing();
  if (result == NO_ERROR) cairodraw::PolyLine(context, *state, count, points);
  return result;
}

BrmResult DCanvasCairoShapes::DrawNativePolygon(unsigned short count, DPoint* points) {
  if (points == nullptr) return generalErrInvalidParameter;
  BrmResult result = CheckDrawing();
  // The last argument separates the paired calls here: false for the Draw forms, true for the Fill
  // forms.
  if (result == NO_ERROR) cairodraw::Polygon(context, *state, count, points, false);
  return result;
}

BrmResult DCanvasCairoShapes::FillNativePolygon(unsigned short count, DPoint* points,
                                                DFillMode mode) {
  if (points == nullptr) return generalErrInvalidParameter;
  BrmResult result = CheckDrawing();
  if (result != NO_ERROR) return result;
  // The fill rule belongs to the context and would outlast this call, so the earlier one is kept
  // and put back once the polygon is filled.
  const cairo_fill_rule_t before = cairodraw::SetFillMode(context, mode);
  cairodraw::Polygon(context, *state, count, points, true);
  cairo_set_fill_rule(context, before);
  return NO_ERROR;
}

BrmResult DCanvasCairoShapes::DrawNativeCubicBezierCurve(DPoint* p0, DPoint* p1, DPoint* p2,
                                                         DPoint* p3) {
  if (p0 == nullptr || p1 == nullptr || p2 == nullptr || p3 == nullptr)
    return generalErrInvalidParameter;
  BrmResult result = CheckDrawing();
  if (result == NO_ERROR) cairodraw::Bezier(context, *state, *p0, *p1, *p2, *p3);
  return result;
}

// The radius goes on as given, without being compared with the rectangle's size.
BrmResult DCanvasCairoShapes::DrawNativeRect(DRect* rect, unsigned short radius) {
  if (rect == nullptr) return generalErrInvalidParameter;
  BrmResult result = CheckDrawing();
  if (result == NO_ERROR) cairodraw::Rect(context, *state, *rect, radius, false);
  return result;
}

BrmResult DCanvasCairoShapes::FillNativeRect(DRect* rect, unsigned short radius) {
  if (rect == nullptr) return generalErrInvalidParameter;
  BrmResult result = CheckDrawing();
  if (result == NO_ERROR) cairodraw::Rect(context, *state, *rect, radius, true);
  return result;
}

BrmResult DCanvasCairoShapes::DrawNativeEllipse(DRect* rect) {
  // The null and drawing checks are left to the arc overload. That call is virtual, so a subclass
  // overriding it also changes ellipse outlines, but not filled ellipses, which go to cairodraw
  // directly.
  return DrawNativeArc(rect, 0.0, kFullTurn);
}

BrmResult DCanvasCairoShapes::FillNativeEllipse(DRect* rect) {
  if (rect == nullptr) return generalErrInvalidParameter;
  BrmResult result = CheckDrawing();
  if (result == NO_ERROR) cairodraw::Ellipse(context, *state, *rect, 0.0, kFullTurn, true);
  return result;
}

// Angles are in radians, as the full turn passed for an ellipse shows; they are neither normalised
// nor put in order here.
BrmResult DCanvasCairoShapes::DrawNativeArc(DRect* rect, double start, double end) {
  if (rect == nullptr) return generalErrInvalidParameter;
  BrmResult result = CheckDrawing();
  if (result == NO_ERROR) cairodraw::Ellipse(context, *state, *rect, start, end, false);
  return result;
}

BrmResult DCanvasCairoShapes::DrawNativeArc(DRect* rect, DPoint* from, DPoint* to) {
  if (rect == nullptr || from == nullptr || to == nullptr) return generalErrInvalidParameter;
  double start = 0.0, end = 0.0;
  // Needs only the rectangle and the points, so it can run before the drawing check, which the
  // overload called next makes. The null tests must stay ahead of it because all three pointers
  // are dereferenced here.
  cairodraw::ArcAngles(*rect, *from, *to, &start, &end);
  return DrawNativeArc(rect, start, end);
}

BrmResult DCanvasCairoShapes::DrawNativePie(DRect* rect, double start, double end) {
  if (rect == nullptr) return generalErrInvalidParameter;
  BrmResult result = CheckDrawing();
  if (result == NO_ERROR) cairodraw::Pie(context, *state, *rect, start, end, false);
  return result;
}

BrmResult DCanvasCairoShapes::FillNativePie(DRect* rect, double start, double end) {
  if (rect == nullptr) return generalErrInvalidParameter;
  BrmResult result = CheckDrawing();
  if (result == NO_ERROR) cairodraw::Pie(context, *state, *rect, start, end, true);
  return result;
}

BrmResult DCanvasCairoShapes::DrawNativePie(DRect* rect, DPoint* from, DPoint* to) {
  if (rect == nullptr || from == nullptr || to == nullptr) return generalErrInvalidParameter;
  double start = 0.0, end = 0.0;
  cairodraw::ArcAngles(*rect, *from, *to, &start, &end);
  // Two doubles select the overload taking angles, so both ways of asking for a pie outline end in
  // the same code.
  return DrawNativePie(rect, start, end);
}

BrmResult DCanvasCairoShapes::FillNativePie(DRect* rect, DPoint* from, DPoint* to) {
  if (rect == nullptr || from == nullptr || to == nullptr) return generalErrInvalidParameter;
  double start = 0.0, end = 0.0;
  cairodraw::ArcAngles(*rect, *from, *to, &start, &end);
  return FillNativePie(rect, start, end);
}

BrmResult DCanvasCairoShapes::DrawNativeChord(DRect* rect, DPoint* from, DPoint* to) {
  if (rect == nullptr || from == nullptr || to == nullptr) return generalErrInvalidParameter;
  BrmResult result = CheckDrawing();
  // No chord call takes angles, so this one makes the drawing check itself and leaves the points
  // to cairodraw.
  if (result == NO_ERROR) cairodraw::Chord(context, *state, *rect, *from, *to, false);
  return result;
}

BrmResult DCanvasCairoShapes::FillNativeChord(DRect* rect, DPoint* from, DPoint* to) {
  if (rect == nullptr || from == nullptr || to == nullptr) return generalErrInvalidParameter;
  BrmResult result = CheckDrawing();
  if (result == NO_ERROR) cairodraw::Chord(context, *state, *rect, *from, *to, true);
  return result;
}

BrmResult DCanvasCairoShapes::FillGradient(DGradientInfo* info) {
  if (info == nullptr) return generalErrInvalidParameter;
  BrmResult result = CheckDrawing();
  if (result != NO_ERROR) return result;
  // Takes the canvas as well as the context, and may change info, whose area comes back clamped.
  // Its result is returned, so a failure inside the gradient code reaches the caller.
  return cairodraw::FillGradientRequest(context, this, info);
}
