// The abstract base of every canvas: reference count, graphics state and its
// stack, scaling, clipping, colours, pen and brush, argument checks, and the
// reduction of every drawing call to the device primitives (the Native
// operations) that a concrete canvas implements.
//
// Callers pass logical coordinates; every one is multiplied by the scaling
// ratio before it reaches a primitive. Clip rectangles, scan lines, the canvas
// rectangle and gradient areas are device pixels.
#pragma once

#include <cstdint>

#include "platform/canvas/DGraphicsState.h"
#include "platform/canvas/ICanvas.h"
#include "platform/core/DStack.h"

class IBrmFont;
class IBrmStream;
class VFile;

// A picture request whose destination has a negative width or height (a code without a text of its
// own).
constexpr BrmResult canvasErrNegativeSize = 0x07371E06;

class DCanvasCore : public ICanvas {
 public:
  DCanvasCore();
  DCanvasCore(const DCanvasCore&) = delete;
  DCanvasCore& operator=(const DCanvasCore&) = delete;

  BrmResult AddRefCanvas() override;
  BrmResult ReleaseCanvas() override;
  BrmResult SaveToCache(ICanvasCacheItem* item) override;
  BrmResult LoadFromCache(ICanvasCacheItem* item) override;
  BrmResult PushState() override;
  BrmResult PopState() override;
  BrmResult GetCanvasType(CanvasType* type) override;
  BrmResult GetCanvasSize(DRect* rect) override;
  BrmResult SetCanvasSize(DRect* rect) override;
  BrmResult GetBitDepth(short* depth) override;
  BrmResult SetRotation(short rotation) override;
  BrmResult GetRotation(short* rotation) override;
  BrmResult SetScaling(DRatio ratio) override;
  BrmResult GetScaling(DRatio* ratio) override;
  BrmResult SetClipRect(DRect* rect) override;
  BrmResult GetClipRect(DRect* rect) override;
  BrmResult SetForegroundColor(DRGBValue* color) override;
  BrmResult GetForegroundColor(DRGBValue* color) override;
  BrmResult SetBackgroundColor(DRGBValue* color) override;
  BrmResult GetBackgroundColor(DRGBValue* color) override;
  BrmResult ReleaseFont() override;
  BrmResult GetPixel(DPoint* point, DRGBValue* out) override;
  BrmResult GetPixel(int x, int y, DRGBValue* out) override;
  BrmResult DrawPixel(DPoint* point) override;
  BrmResult DrawPixel(int x, int y) override;
  BrmResult DrawLine(DPoint* from, DPoint* to) override;
  BrmResult DrawLine(int x1, int y1, int x2, int y2) override;
  BrmResult DrawRect(DRect* rect, unsigned short radius) override;
  BrmResult FillRect(DRect* rect, unsigned short radius) override;
  BrmResult CopyRect(ICanvas* source, DRect* sourceRect, DPoint* to) override;
  BrmResult DrawPolyLine(unsigned short count, DPoint* points) override;
  BrmResult DrawPolygon(unsigned short count, DPoint* points) override;
  BrmResult FillPolygon(unsigned short count, DPoint* points, DFillMode mode) override;
  BrmResult DrawCubicBezierCurve(DPoint* p0, DPoint* p1, DPoint* p2, DPoint* p3) override;
  BrmResult FillGradient(DGradientInfo* info) override;
  BrmResult GetHorizontalScanLine(unsigned int row, unsigned int x, unsigned int* count,
                                  DRGBValue* out) override;
  BrmResult SetHorizontalScanLine(unsigned int row, unsigned int x, unsigned int count,
                                  DRGBValue* values) override;
  BrmResult DrawCharsAt(VString* text, unsigned int start, unsigned int count, DPoint* at) override;
  BrmResult SetTextAnchorPoint(CanvasTextAnchorPoint anchor) override;
  BrmResult GetTextAnchorPoint(CanvasTextAnchorPoint* anchor) override;
  BrmResult GetCharsInWidth(VString* text, unsigned int start, unsigned int maxWidth,
                            unsigned int* fitting) override;
  BrmResult GetTextCharsBounds(VString* text, unsigned int start, unsigned int count,
                               unsigned int* width) override;
  BrmResult RenderGraphic(DGraphicParams* params) override;
  BrmResult GetGraphicInfo(unsigned short type, IBrmStream* stream, unsigned int* width,
                           unsigned int* height, unsigned int* third) override;
  BrmResult SetBrush(unsigned short* style, unsigned short* hatch) override;
  BrmResult GetBrush(unsigned short* style, unsigned short* hatch) override;
  BrmResult SetPen(unsigned short* style, unsigned int width, unsigned int height) override;
  BrmResult GetPen(unsigned short* style, unsigned int* width, unsigned int* height) override;
  BrmResult DrawEllipse(DRect* rect) override;
  BrmResult DrawArc(DRect* rect, DPoint* from, DPoint* to) override;
  BrmResult DrawArc(DRect* rect, double start, double end) override;
  BrmResult DrawPie(DRect* rect, DPoint* from, DPoint* to) override;
  BrmResult DrawChord(DRect* rect, DPoint* from, DPoint* to) override;
  BrmResult FillEllipse(DRect* rect) override;
  BrmResult FillPie(DRect* rect, DPoint* from, DPoint* to) override;
  BrmResult DrawPie(DRect* rect, double start, double end) override;
  BrmResult FillPie(DRect* rect, double start, double end) override;
  BrmResult FillChord(DRect* rect, DPoint* from, DPoint* to) override;
  BrmResult SetFont(const DFontSpec& spec, bool* exact) override;
  BrmResult SetFontInTwips(const DFontSpec& spec, bool* exact) override;
  BrmResult GetCurrentFontProperties(DFontSpec* spec, unsigned short* ascent,
                                     unsigned short* descent, unsigned short* lineHeight,
                                     bool* scalable) override;
  BrmResult GetCurrentFontPropertiesInTwips(DFontSpec* spec, unsigned short* ascent,
                                            unsigned short* descent, unsigned short* lineHeight,
                                            bool* scalable) override;
  BrmResult DrawGlyph(unsigned short glyph, DPoint* at, unsigned int* width) override;
  BrmResult GetGlyphPixWidth(unsigned short glyph, unsigned int* width) override;
  BrmResult SetFontAndAttributes(unsigned int font, unsigned char size, bool bold,
                                 bool italic) override;
  BrmResult NativeDrawUChar(unsigned short character, DPoint* at) override;
  BrmResult NativeGetUCharPixWidth(unsigned short character, unsigned int* width) override;
  BrmResult SetUseGlyphCache(bool use) override;

  virtual BrmResult SetCharSpacing(float spacing);
  virtual BrmResult SetWordSpacing(float spacing);
  virtual BrmResult BlendColors(DRGBValue* src, unsigned char alpha, DRGBValue* dst,
                                DRGBValue* out);
  virtual BrmResult DrawPixel(int x, int y, unsigned char alpha);
  virtual ~DCanvasCore();
  // Values equal to *mask in all four bytes are skipped; mask may be null.
  virtual BrmResult SetHorizontalScanLine(unsigned int row, unsigned int x, unsigned int count,
                                          DRGBValue* values, DRGBValue* mask);
  // Sets the first count pixels of a row (row > 0) to values, the very values the row above was just
  // set to: a canvas holding its own pixels copies the row above whole; this one sets the scan line.
  virtual BrmResult RepeatScanLine(unsigned int row, unsigned int count, DRGBValue* values);
  // Moves a device point from the text anchor to the baseline.
  virtual BrmResult AdjustPoint(DPoint* point);
  virtual BrmResult SetNativeClipRect(DRect* rect);

  virtual BrmResult GetNativePixel(DPoint* point, DRGBValue* out) = 0;
  virtual BrmResult DrawNativePixel(DPoint* point) = 0;
  virtual BrmResult DrawNativeLine(DPoint* from, DPoint* to) = 0;
  virtual BrmResult DrawNativeRect(DRect* rect, unsigned short radius) = 0;
  virtual BrmResult FillNativeRect(DRect* rect, unsigned short radius) = 0;
  virtual BrmResult DrawNativeEllipse(DRect* rect) = 0;
  virtual BrmResult DrawNativeArc(DRect* rect, DPoint* from, DPoint* to) = 0;
  virtual BrmResult DrawNativeArc(DRect* rect, double start, double end) = 0;
  virtual BrmResult DrawNativePie(DRect* rect, DPoint* from, DPoint* to) = 0;
  virtual BrmResult DrawNativeChord(DRect* rect, DPoint* from, DPoint* to) = 0;
  virtual BrmResult FillNativeEllipse(DRect* rect) = 0;
  virtual BrmResult FillNativePie(DRect* rect, DPoint* from, DPoint* to) = 0;
  virtual BrmResult FillNativePie(DRect* rect, double start, double end) = 0;
  virtual BrmResult DrawNativePie(DRect* rect, double start, double end) = 0;
  virtual BrmResult FillNativeChord(DRect* rect, DPoint* from, DPoint* to) = 0;
  virtual BrmResult FillNativePolygon(unsigned short count, DPoint* points, DFillMode mode) = 0;
  virtual BrmResult DrawNativePolygon(unsigned short count, DPoint* points) = 0;
  virtual BrmResult DrawNativePolyLine(unsigned short count, DPoint* points);
  virtual BrmResult DrawNativeCubicBezierCurve(DPoint* p0, DPoint* p1, DPoint* p2, DPoint* p3);
  virtual BrmResult RenderNativeGraphic(DGraphicParams* params) = 0;
  virtual BrmResult GetNativeGraphicInfo(unsigned short type, IBrmStream* stream,
                                         unsigned int* width, unsigned int* height,
                                         unsigned int* third) = 0;

  // Called once by the concrete canvas's Init. *fontManager may be null; the
  // pointer may not.
  BrmResult InitCanvasCore(CanvasType type, const DRect& rect, unsigned short bitDepth,
                           IBrmFontManager** fontManager, DRGBValue* transparent);
  BrmResult GetTransparency(bool* has, DRGBValue* color);
  // Copies the stream's bytes from its current position into the file, which is created when it
  // does not exist and emptied first.
  BrmResult WriteGraphicOutToFile(IBrmStream* stream, VFile* file);

  // A picture's destination width or height in device pixels: scaled, rounded up when the division
  // leaves a remainder and at least 1; a negative length stays as it is.
  int ScaleGraphicLength(int value) const;
  // Runs RenderNativeGraphic with the destination scaled to device pixels and gives the caller's
  // rectangle back afterwards.
  BrmResult RenderScaledGraphic(DGraphicParams* params);

  BrmResult ScalePoint(DPoint* point);
  BrmResult ScaleRect(DRect* rect);
  // A scaled length: computed in 64 bits and held inside the int range.
  int ScaleValue(int value) const;

  // 1 when something remains, 0 when nothing does. The right and bottom edges
  // count as inside.
  static int ClipPoint(DPoint* point, DRect* bound);
  static int ClipLine(DPoint* from, DPoint* to, DRect* bound);
  static int ClipRect(DRect* rect, DRect* bound);
  // Against the canvas rectangle, then the clip rectangle.
  int ClipPoint(DPoint* point);
  int ClipLine(DPoint* from, DPoint* to);
  int ClipRect(DRect* rect);

  static BrmResult GetElipsePoint(DRect* rect, double angle, DPoint* out);
  static BrmResult GetArcPoints(DRect* rect, double a1, double a2, DPoint* out1, DPoint* out2);

 protected:
  // A spacing in logical units as device pixels at the current scaling.
  float DeviceStep(float spacing) const;
  BrmResult ScaledCopy(unsigned short count, const DPoint* points, DPoint** copy);
  // Checks and scales the rectangle and, when outFrom is given, the two
  // reference points.
  BrmResult ScaledArc(DRect* rect, DPoint* from, DPoint* to, DRect* outRect, DPoint* outFrom,
                      DPoint* outTo);

  int32_t refCount;
  DRect canvasRect;
  DGraphicsState* state;
  DStack<DGraphicsState*> savedStates;
  CanvasType canvasType;
  IBrmFontManager* fontManager;
  IBrmFont* currentFont;
  uint16_t fontAscent;
  uint16_t fontLineHeight;
  DRGBValue transparentColor;
  bool hasTransparentColor;
};
