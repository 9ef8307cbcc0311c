// One loaded outline font: its size, bold, italic and width settings over a face loaded into the
// manager's scaler. The scaler holds one current font for all fonts of a manager, so a font pushes
// its settings again only when they changed or another font used the scaler since.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"
#include "platform/fonts/DFontGlyphCache.h"
#include "platform/fonts/IBrmFont.h"

class DOutlineFontScaler;
struct DOutlineFontMetrics;

class DFontZIzuz : public IBrmFont {
 public:
  DFontZIzuz();
  DFontZIzuz(const DFontZIzuz&) = delete;
  DFontZIzuz& operator=(const DFontZIzuz&) = delete;

  BrmResult AddRefFont() override;
  BrmResult ReleaseFont() override;
  BrmResult GetName(VString** name) override;
  BrmResult GetIsScalable(bool* scalable) override;
  BrmResult GetAscent(unsigned short* ascent) override;
  BrmResult GetDescent(unsigned short* descent) override;
  BrmResult GetAdvanceVert(unsigned short* advance) override;
  BrmResult SetSize(short points) override;
  BrmResult GetSize(short* points) override;
  BrmResult SetSizeInTwips(int twips) override;
  BrmResult GetSizeInTwips(int* twips) override;
  BrmResult SetBold(bool bold) override;
  BrmResult GetBold(bool* bold) override;
  BrmResult SetItalics(bool italic) override;
  BrmResult GetItalics(bool* italic) override;
  BrmResult SetHorizontalScaleFactor(float factor) override;
  BrmResult GetHorizontalScaleFactor(float* factor) override;
  bool RendersViaGrayMap() override;
  BrmResult RenderUnicodeChar(unsigned short character, bool draw, void** out) override;
  BrmResult GetGrayMap(unsigned short character, void** map) override;
  BrmResult FreeGrayMap(void** map) override;

  virtual ~DFontZIzuz();
  // 16.16 points; never below 2.0.
  virtual BrmResult SetSizeInPointsFixed(int size);

  // Loads face faceIndex of the file into the scaler; the font keeps a reference on the scaler.
  BrmResult Init(DOutlineFontScaler* scaler, const char* path, uint32_t faceIndex);
  BrmResult Release();
  BrmResult SetFontAsPerCurrState();
  // Corrects the vertical metrics of three faces whose reported ascent is too tall.
  static void AdjustFontMetrics(const char* name, DOutlineFontMetrics* metrics);
  void MarkDirty() { dirty = true; }
  // The horizontal size pushed into the scaler: size times the width factor, at least 4 points.
  int32_t GetHorizontalSizeFixed() const;

 private:
  BrmResult ScaleFontUnits(int32_t units, unsigned* pixels) const;
  uint32_t RoundedPoints() const;

  int32_t references;
  DOutlineFontScaler* scaler;
  DOutlineFontMetrics* metrics;
  int32_t size;
  bool bold;
  bool italic;
  // The styles the face is drawn in by itself: only the ones it lacks are synthesised.
  bool faceBold;
  bool faceItalic;
  char* scalerName;
  bool dirty;
  float horizontalScale;
  bool faceLoaded;
  DFontGlyphCache glyphs;
};
