// The canvas the engines draw on. Type 1 draws on an image of its own; type 0
// draws into a pixel buffer that the caller binds with SetBuffer and releases
// with EndDrawing. Characters are drawn from the current font's 4-bit gray
// maps.
#pragma once

#include <cairo.h>

#include "platform/canvas/DCanvasMVCairo.h"

class DCanvasOrlaCairo : public DCanvasMVCairo {
 public:
  DCanvasOrlaCairo();

  // bitDepth 32 selects 32-bit ARGB pixels, 16 selects 5-6-5 pixels.
  BrmResult InitCanvas(CanvasType type, const DRect& rect, unsigned short bitDepth,
                       IBrmFontManager* fontManager);
  BrmResult SetBuffer(void* pixels, PixelFormat format, int width, int height);
  void EndDrawing();

  BrmResult Init(CanvasType type, const DRect& rect, IBrmFontManager* fontManager) override;
  BrmResult CopyRect(ICanvas* source, DRect* sourceRect, DPoint* to) override;
  BrmResult DrawUCharAt(unsigned short character, DPoint* origin) override;
  BrmResult GetUCharPixWidth(unsigned short character, unsigned int* width) override;
  BrmResult RenderGraphic(DGraphicParams* params) override;
  BrmResult SetFont(const DFontSpec& spec, bool* exact) override;
  BrmResult SetFontInTwips(const DFontSpec& spec, bool* exact) override;
  ~DCanvasOrlaCairo() override;
  BrmResult GetNativePixel(DPoint* point, DRGBValue* out) override;
  BrmResult DrawNativePixel(DPoint* point) override;
  BrmResult RenderNativeGraphic(DGraphicParams* params) override;
  BrmResult GetNativeGraphicInfo(unsigned short type, IBrmStream* stream, unsigned int* width,
                                 unsigned int* height, unsigned int* third) override;
  virtual void SetScaleFontFlag(bool scale);

  // The glyph scratch surface of a type-0 canvas (null for type 1).
  cairo_surface_t* GetGlyphSurface() const { return glyphSurface; }

 private:
  // Brings the current font to the state's size at the current scaling.
  BrmResult SizeCurrentFont();
  void ReleaseDrawing();

  static constexpr int kGlyphSurfaceSize = 100;

  cairo_surface_t* glyphSurface;
  void* buffer;
  PixelFormat pixelFormat;
  int32_t bufferWidth;
  int32_t bufferHeight;
  uint32_t resolution;
  bool scaleFontFlag;
};
