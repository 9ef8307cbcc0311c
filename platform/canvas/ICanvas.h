// The drawing interface of the whole system. Engines and picture players draw
// through it and never see a concrete canvas. Every operation answers a result
// code.
#pragma once

#include "platform/canvas/CanvasTypes.h"
#include "platform/core/Point.h"
#include "platform/core/ResultCodes.h"
#include "platform/fonts/IBrmFontManager.h"

// Declares the abstract set of drawing operations that lets callers hold a canvas without knowing
// its concrete class. Colours, pen, brush, font, clip, scaling and rotation are set by separate
// calls, while the line, ellipse and arc calls take geometry alone, so how a shape looks depends
// on the setters called before it. Answers come back through pointer arguments because the return
// value carries the result code. Lifetime runs by reference count, through AddRefCanvas and
// ReleaseCanvas.
class ICanvasCacheItem;
class IBrmFontManager;
class IBrmStream;
class VString;

// Every operation is pure virtual, so adding one leaves a concrete canvas abstract until it
// supplies the override. Several names are overloaded; a class that overrides just one overload
// hides the others from calls made through its own type, though not from calls through ICanvas.
class ICanvas {
 public:
  // Carries no bit depth. The tests and fuzzers call InitCanvas on the concrete class instead when
  // they need 16 or 32 bits.
  virtual BrmResult Init(CanvasType type, const DRect& rect, IBrmFontManager* fontManager) = 0;
  // Balance each call with one ReleaseCanvas. A newly constructed canvas already counts its
  // creator, which is why the tests pair new with a single release.
  virtual BrmResult AddRefCanvas() = 0;
  // The canvas destroys itself when its last reference goes.
  virtual BrmResult ReleaseCanvas() = 0;
  virtual BrmResult SaveToCache(ICanvasCacheItem* item) = 0;
  // Reading starts wherever the item stands, so a caller that has just saved to the same item must
  // move it back to its start first.
  virtual BrmResult LoadFromCache(ICanvasCacheItem* item) = 0;
  virtual BrmResult PushState() = 0;
  virtual BrmResult PopState() = 0;
  virtual BrmResult GetCanvasType(CanvasType* type) = 0;
  virtual BrmResult GetCanvasSize(DRect* rect) = 0;
  virtual BrmResult SetCanvasSize(DRect* rect) = 0;
  virtual BrmResult GetBitDepth(short* depth) = 0;
  virtual BrmResult SetRotation(short rotation) = 0;
  virtual BrmResult GetRotation(short* rotation) = 0;
  // Applies to coordinates of later drawing calls. On the cairo canvases a ratio of {1, 2} halves
  // them, so the point (20, 10) lands on (10, 5), until {1, 1} is set again.
  virtual BrmResult SetScaling(DRatio ratio) = 0;
  virtual BrmResult GetScaling(DRatio* ratio) = 0;
  virtual BrmResult SetClipRect(DRect* rect) = 0;
  virtual BrmResult GetClipRect(DRect* rect) = 0;
  virtual BrmResult SetForegroundColor(DRGBValue* color) = 0;
  virtual BrmResult GetForegroundColor(DRGBValue* color) = 0;
  virtual BrmResult SetBackgroundColor(DRGBValue* color) = 0;
  virtual BrmResult GetBackgroundColor(DRGBValue* color) = 0;
  virtual BrmResult ReleaseFont() = 0;
  virtual BrmResult GetPixel(DPoint* point, DRGBValue* out) = 0;
  virtual BrmResult GetPixel(int x, int y, DRGBValue* out) = 0;
  virtual BrmResult DrawPixel(DPoint* point) = 0;
  virtual BrmResult DrawPixel(int x, int y) = 0;
  virtual BrmResult DrawLine(DPoint* from, DPoint* to) = 0;
  virtual BrmResult DrawLine(int x1, int y1, int x2, int y2) = 0;
  virtual BrmResult DrawRect(DRect* rect, unsigned short radius) = 0;
  virtual BrmResult FillRect(DRect* rect, unsigned short radius) = 0;
  virtual BrmResult CopyRect(ICanvas* source, DRect* sourceRect, DPoint* to) = 0;
  virtual BrmResult DrawPolyLine(unsigned short count, DPoint* points) = 0;
  virtual BrmResult DrawPolygon(unsigned short count, DPoint* points) = 0;
  // The mode belongs to this call alone: the cairo canvases are back on the winding rule
  // afterwards. A count of 0 succeeds there and draws nothing.
  virtual BrmResult FillPolygon(unsigned short count, DPoint* points, DFillMode mode) = 0;
  virtual BrmResult DrawCubicBezierCurve(DPoint* p0, DPoint* p1, DPoint* p2, DPoint* p3) = 0;
  // The info is output as well as input, so reusing it starts from the reduced area: {10, 20, 100,
  // 50} on a 61 by 47 canvas comes back as {10, 20, 51, 27}.
  virtual BrmResult FillGradient(DGradientInfo* info) = 0;
  virtual BrmResult GetHorizontalScanLine(unsigned int row, unsigned int x, unsigned int* count,
                                          DRGBValue* out) = 0;
  virtual BrmResult SetHorizontalScanLine(unsigned int row, unsigned int x, unsigned int count,
                                          DRGBValue* values) = 0;
  virtual BrmResult DrawCharsAt(VString* text, unsigned int start, unsigned int count,
                                DPoint* at) = 0;
  virtual BrmResult SetTextAnchorPoint(CanvasTextAnchorPoint anchor) = 0;
  virtual BrmResult GetTextAnchorPoint(CanvasTextAnchorPoint* anchor) = 0;
  virtual BrmResult GetCharsInWidth(VString* text, unsigned int start, unsigned int maxWidth,
                                    unsigned int* fitting) = 0;
  virtual BrmResult GetTextCharsBounds(VString* text, unsigned int start, unsigned int count,
                                       unsigned int* width) = 0;
  virtual BrmResult DrawUCharAt(unsigned short character, DPoint* origin) = 0;
  virtual BrmResult GetUCharPixWidth(unsigned short character, unsigned int* width) = 0;
  virtual BrmResult RenderGraphic(DGraphicParams* params) = 0;
  virtual BrmResult GetGraphicInfo(unsigned short type, IBrmStream* stream, unsigned int* width,
                                   unsigned int* height, unsigned int* third) = 0;
  virtual BrmResult SetBrush(unsigned short* style, unsigned short* hatch) = 0;
  virtual BrmResult GetBrush(unsigned short* style, unsigned short* hatch) = 0;
  // On the cairo canvases the two sizes are averaged into one line width, so 3 and 4 give 3.5; 1
  // and 0 give 0.8 rather than 0.5.
  virtual BrmResult SetPen(unsigned short* style, unsigned int width, unsigned int height) = 0;
  virtual BrmResult GetPen(unsigned short* style, unsigned int* width, unsigned int* height) = 0;
  virtual BrmResult DrawEllipse(DRect* rect) = 0;
  // On the cairo canvases the points only give directions from the rectangle's centre, after being
  // clamped into it. Equal points make a full turn.
  virtual BrmResult DrawArc(DRect* rect, DPoint* from, DPoint* to) = 0;
  virtual BrmResult DrawArc(DRect* rect, double start, double end) = 0;
  virtual BrmResult DrawPie(DRect* rect, DPoint* from, DPoint* to) = 0;
  virtual BrmResult DrawChord(DRect* rect, DPoint* from, DPoint* to) = 0;
  virtual BrmResult FillEllipse(DRect* rect) = 0;
  virtual BrmResult FillPie(DRect* rect, DPoint* from, DPoint* to) = 0;
  virtual BrmResult DrawPie(DRect* rect, double start, double end) = 0;
  // Angles are in radians, growing clockwise on screen because y points down.
  virtual BrmResult FillPie(DRect* rect, double start, double end) = 0;
  virtual BrmResult FillChord(DRect* rect, DPoint* from, DPoint* to) = 0;
  virtual BrmResult SetFont(const DFontSpec& spec, bool* exact) = 0;
  virtual BrmResult SetFontInTwips(const DFontSpec& spec, bool* exact) = 0;
  virtual BrmResult GetCurrentFontProperties(DFontSpec* spec, unsigned short* ascent,
                                             unsigned short* descent, unsigned short* lineHeight,
                                             bool* scalable) = 0;
  virtual BrmResult GetCurrentFontPropertiesInTwips(DFontSpec* spec, unsigned short* ascent,
                                                    unsigned short* descent,
                                                    unsigned short* lineHeight, bool* scalable) = 0;
  virtual BrmResult DrawGlyph(unsigned short glyph, DPoint* at, unsigned int* width) = 0;
  virtual BrmResult GetGlyphPixWidth(unsigned short glyph, unsigned int* width) = 0;
  virtual BrmResult SetFontAndAttributes(unsigned int font, unsigned char size, bool bold,
                                         bool italic) = 0;
  virtual BrmResult NativeDrawUChar(unsigned short character, DPoint* at) = 0;
  virtual BrmResult NativeGetUCharPixWidth(unsigned short character, unsigned int* width) = 0;
  virtual BrmResult SetUseGlyphCache(bool use) = 0;

 protected:
  // Canvases end through ReleaseCanvas, never through delete on the interface.
  ~ICanvas() = default;
};
