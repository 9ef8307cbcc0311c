// Lays out and draws one text block of a slide inside its shape's text rectangle: words wrapped into
// lines, paragraph alignment, indents, spacing, tabs, bullets and numbers, character runs with their
// fonts, colours and underlines, and the vertical anchoring (a measuring pass first for middle and
// bottom). Characters are drawn one by one on the baseline.
#pragma once

#include <cstdint>
#include <vector>

#include "lanternarium-engine/model/PowerPointTextFormats.h"
#include "lanternarium-engine/model/ShapeRenderData.h"
#include "platform/canvas/ICanvas.h"

namespace lanternarium {

class DPowerPointSlideRendering;
class ISlide;

// Spacing in pixels: a percentage of base, or (negative) a length in slide units taken as whole points.
uint32_t ComputeSpacingPixels(int32_t spacing, uint32_t base, const DRatio& scale);
// The next default tab stop after x, in slide units and in pixels. An interval of 0 counts as 720 slide
// units, a scaled interval of 0 as 1 pixel.
uint32_t GetNextUnscaledTabPos(uint32_t x, const PowerPointParaFormat& format);
uint32_t GetNextScaledTabPos(uint32_t x, const PowerPointParaFormat& format, const DRatio& scale);
bool IsWordBreakChar(uint16_t c);
bool IsWhiteSpaceChar(uint16_t c);

// The text rectangle of a shape in pixels, clipped to the target.
// A rectangle cut to a canvas of width × height; one wholly outside becomes {-1, -1, -1, -1}.
DRect ClipRectIfOutofSlideBoundary(DRect rect, int width, int height);

struct TextFrame {
  int32_t x0;
  int32_t y0;
  int32_t width;
  int32_t height;
  int32_t bottom;  // the frame's bottom edge in slide units
};
TextFrame GetTextFrame(const ShapeRenderData& shape, const DRatio& scale, int targetWidth, int targetHeight);

// Vertical position (0 top, 1 middle, 2 bottom) and the alignment given to paragraphs without one
// (0xFFFF none).
struct TextAnchoring {
  int vertical;
  uint16_t alignment;
};
TextAnchoring GetTextAnchoring(const ShapeRenderData& shape);

class SlideTextLayout {
 public:
  SlideTextLayout(DPowerPointSlideRendering& rendering, ISlide* slide, uint32_t block, const ShapeRenderData& shape);
  // Lays the block out; with draw the characters are painted. height receives the final y in pixels.
  BrmResult Layout(bool draw, uint32_t* height);

 private:
  struct FormatRun {
    uint32_t start;
    uint32_t length;
    PowerPointParaFormat para;
    PowerPointCharFormat chars;
  };
  struct Word {
    uint32_t start;
    uint32_t width;
    uint32_t height;
    uint32_t end;
    uint32_t space;
    uint16_t ascent;
  };
  struct Line {
    uint32_t width;
    uint32_t height;
    uint32_t end;
    uint16_t ascent;
  };

  BrmResult Load();
  BrmResult Pass(bool draw, int32_t startY, int32_t* finalY);
  const FormatRun* CharRunAt(uint32_t offset) const;
  const FormatRun* ParaRunAt(uint32_t offset) const;
  BrmResult SelectFont(const FormatRun* run, IBrmFontManager::CharacterSet set);
  BrmResult Advance(uint32_t i, const FormatRun* run, uint32_t* width);
  BrmResult MeasureWord(uint32_t start, Word* word);
  BrmResult MeasureLine(uint32_t start, uint32_t maxWidth, Line* line);
  BrmResult DrawBullet(uint32_t offset, const PowerPointParaFormat& para, const FormatRun* run, bool draw, DPoint point,
                       uint32_t lineHeight, uint32_t* width);
  void DrawUnderline(int32_t x1, int32_t x2, int32_t y, uint32_t lineHeight);
  // The hit rectangle cut to the canvas, or all -1 when it lies outside, reported at character i.
  BrmResult ReportHit(uint32_t i);
  BrmResult NextHit();
  BrmResult HighlightHit(uint32_t i, DPoint baseline, uint32_t advance, uint32_t lineHeight, uint16_t ascent);
  IBrmFontManager::CharacterSet CharSetOf(uint16_t c) const;
  int32_t Px(int32_t slideUnits) const;

  DPowerPointSlideRendering& rendering;
  ICanvas* canvas;
  ISlide* slide;
  uint32_t block;
  const ShapeRenderData& shape;
  DRatio scale;
  std::vector<uint16_t> text;
  std::vector<uint8_t> widths;
  std::vector<FormatRun> paraRuns;
  std::vector<FormatRun> charRuns;
  std::vector<Word> words;
  TextFrame frame{};
  TextAnchoring anchoring{};
  bool wrap = true;
  uint32_t titleBlock = 0xFFFFFFFFu;
  // The find hit under way (pass 1 only): first and last character, its rectangle on this line.
  bool hitKnown = false;
  bool hitRestart = false;
  uint16_t hitStart = 0;
  uint16_t hitEnd = 0;
  DRect hitRect{};
  uint32_t slideId = 0;
  DRGBValue highlight{0, 0x33, 0x99, 0xFF};
  const FormatRun* selectedRun = nullptr;
  IBrmFontManager::CharacterSet selectedSet = IBrmFontManager::kCharSetNone;
};

}  // namespace lanternarium
