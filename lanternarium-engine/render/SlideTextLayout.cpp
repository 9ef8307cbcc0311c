/*
 * Lays out and draws the text of one shape on a slide. Layout loads the text with its format runs,
 * frame and anchoring, then walks the characters with Pass. Middle and bottom text that is to be
 * drawn takes two passes, because its height must be known before its start. Pass moves a pen
 * position, asks MeasureWord and MeasureLine where lines break and how high they are, and draws
 * bullets, underlines and search highlights on the way. The passes share the cached advances and
 * words, while selectedRun and selectedSet track the font set on the canvas.
 */
#include "lanternarium-engine/render/SlideTextLayout.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "lanternarium-engine/action/FindResultListMgr.h"
#include "lanternarium-engine/canvas/DCanvasManager.h"
#include "lanternarium-engine/model/IDataProvider.h"
#include "lanternarium-engine/model/ISlide.h"
#include "lanternarium-engine/ppt-slide/SlideTextRuns.h"
#include "lanternarium-engine/render/DPowerPointSlideRendering.h"
#include "lanternarium-engine/render/SlideShapeGeometry.h"
#include "platform/core/VString.h"

namespace lanternarium {

namespace {

constexpr uint16_t kTab = 9, kVerticalTab = 11, kReturn = 13, kSpace = 32, kHyphen = 45;
constexpr uint16_t kNoAlignment = 0xFFFF;
constexpr int kPropCharColor = 448;
constexpr uint32_t kNoneTextType = 0xFFFFFFFFu;
// A text block's run lists are bounded by its length; a model answering more is cut off here.
constexpr size_t kMostRuns = 0x10000;

// An inch is 914400 EMU and 576 slide units, so 91440 EMU gives 57.6, cut to 57. The value is read
// as signed, so an inset may be negative.
int32_t InsetToSlideUnits(uint32_t emu) {
  return static_cast<int32_t>(static_cast<float>(static_cast<int32_t>(emu)) / 914400.0 * 576.0);
}

// An unset or zero size falls back to 720, so that NextStop has no zero interval to divide by.
uint32_t TabInterval(const PowerPointParaFormat& format) {
  const uint32_t interval = (format.flags & kParaDefaultTab) != 0 ? format.defaultTabSize : 720;
  return interval != 0 ? interval : 720;
}

// Whether a 0-terminated UTF-16 name holds the needle, exactly.
bool NameContains(const uint16_t* name, std::u16string_view needle) {
  std::u16string hay;
  for (size_t i = 0; name[i] != 0; ++i) hay.push_back(static_cast<char16_t>(name[i]));
  return hay.find(needle) != std::u16string::npos;
}

// The stop lies strictly beyond x: with an interval of 720, 100 goes to 720 and 720 goes to 1440.
uint32_t NextStop(uint32_t x, uint32_t interval) {
  return interval * static_cast<uint16_t>(x / interval + 1);
}

}  // namespace

// A spacing of 0 or more is a percentage of base, so 120 of 20 pixels is 24. A negative one is a
// fixed distance in slide units, cut to a multiple of 8: -100 becomes 96 units, or 16 pixels at
// 1/6, whatever the base.
uint32_t ComputeSpacingPixels(int32_t spacing, uint32_t base, const DRatio& scale) {
  if (spacing >= 0) return static_cast<uint32_t>(static_cast<uint64_t>(spacing) * base / 100);
  const int64_t points = -static_cast<int64_t>(spacing) / 8;
  return static_cast<uint32_t>(ScaleToPixels(static_cast<int32_t>(points * 8), scale));
}

uint32_t GetNextUnscaledTabPos(uint32_t x, const PowerPointParaFormat& format) {
  return NextStop(x, TabInterval(format));
}

uint32_t GetNextScaledTabPos(uint32_t x, const PowerPointParaFormat& format, const DRatio& scale) {
  // Stops are multiples of the scaled interval: 720 at 1/6 is 120, so x = 130 goes to 240. An
  // interval that scales to 0 is replaced by 1 to keep the division valid.
  const auto scaled = static_cast<uint16_t>(ScaleToPixels(static_cast<int32_t>(TabInterval(format)), scale));
  return NextStop(x, scaled != 0 ? scaled : 1);
}

// The hyphen counts as white space, so MeasureWord puts its width with the trailing space and it
// plays no part in whether the word fits.
bool IsWhiteSpaceChar(uint16_t c) {
  return c == kTab || c == kVerticalTab || c == kReturn || c == kSpace || c == kHyphen;
}

// Each ideograph in this range ends a word by itself, which lets a line break between two of them
// without a space.
bool IsWordBreakChar(uint16_t c) { return IsWhiteSpaceChar(c) || (c >= 0x4E00 && c <= 0x9FBF); }

// A rectangle wholly outside comes back as all -1. Otherwise the part beyond an edge is cut off: x
// = -10 with width 30 becomes x = 0 with width 20.
DRect ClipRectIfOutofSlideBoundary(DRect r, int width, int height) {
  if (r.x >= width || r.y >= height || r.x + r.width <= 0 || r.y + r.height <= 0) return DRect{-1, -1, -1, -1};
  if (r.x < 0) {
    r.width += r.x;
    r.x = 0;
  }
  if (r.y < 0) {
    r.height += r.y;
    r.y = 0;
  }
  r.width = std::min(r.width, width - r.x);
  r.height = std::min(r.height, height - r.y);
  return r;
}

TextFrame GetTextFrame(const ShapeRenderData& shape, const DRatio& scale, int targetWidth, int targetHeight) {
  const ShapeRect& a = shape.anchor;
  const int32_t width = a.right - a.left, height = a.bottom - a.top;
  const auto inset = [&](int slot, int32_t extent) {
    if (!PropSet(shape, slot)) return 0;
    const int32_t v = InsetToSlideUnits(PropValue(shape, slot));
    // An inset that reaches the shape's own extent counts as 0.
    return v < extent ? v : 0;
  };
  int32_t left = a.left + 72 + inset(kSlotTextLeft, width);
  int32_t top = a.top + inset(kSlotTextTop, height);
  int32_t right = a.right - inset(kSlotTextRight, width);
  int32_t bottom = a.bottom - inset(kSlotTextBottom, height);
  if ((shape.shapeFlags & kShapeFlagTextWidened) != 0) {
    left -= 102;
    top -= 40;
    right += 50;
  }
  bottom = std::max(bottom, top);
  TextFrame f{};
  f.x0 = static_cast<int16_t>(ScaleToPixels(left, scale));
  f.y0 = static_cast<int16_t>(ScaleToPixels(top, scale));
  f.width = right < left ? 0 : ScaleToPixels(right - left, scale);
  f.height = ScaleToPixels(bottom - top, scale);
  // Kept in slide units, unlike the other fields; Layout scales it when bottom-anchored text is
  // taller than the frame.
  f.bottom = bottom;
  // Keeps the frame inside the target: with a target width of 960, x0 = 900 and a width of 100,
  // the width becomes 59.
  if (f.x0 + f.width >= targetWidth) f.width = std::max(0, targetWidth - f.x0 - 1);
  if (f.y0 + f.height >= targetHeight) f.height = std::max(0, targetHeight - f.y0 - 1);
  return f;
}

// In the result, vertical is 0 for top, 1 for middle and 2 for bottom. An alignment of 1 centres
// the paragraphs that set none of their own, and kNoAlignment leaves them as they are. Table cells
// are centred both ways whatever their anchor property says.
TextAnchoring GetTextAnchoring(const ShapeRenderData& shape) {
  if ((shape.shapeFlags & kShapeFlagTableCell) != 0) return TextAnchoring{1, 1};
  if (!PropSet(shape, kSlotAnchorText)) return TextAnchoring{0, kNoAlignment};
  switch (PropValue(shape, kSlotAnchorText)) {
    case 1: case 4: return TextAnchoring{1, 1};
    case 2: case 7: return TextAnchoring{2, kNoAlignment};
    case 3: case 8: return TextAnchoring{0, 1};
    case 5: case 9: return TextAnchoring{2, 1};
    default: return TextAnchoring{0, kNoAlignment};
  }
}

SlideTextLayout::SlideTextLayout(DPowerPointSlideRendering& r, ISlide* s, uint32_t b, const ShapeRenderData& sh)
    : rendering(r), canvas(r.canvas), slide(s), block(b), shape(sh), scale(r.scale) {}

int32_t SlideTextLayout::Px(int32_t slideUnits) const { return ScaleToPixels(slideUnits, scale); }

IBrmFontManager::CharacterSet SlideTextLayout::CharSetOf(uint16_t c) const {
  if (c >= 0x4E00 && c <= 0x9FBF) return IBrmFontManager::kCharSetSimplifiedChinese;
  if (c >= 0x0590 && c <= 0x05FF) return IBrmFontManager::kCharSetHebrew;
  if (c >= 0x0600 && c <= 0x06FF) return IBrmFontManager::kCharSetArabic;
  if (c >= 0x0E00 && c <= 0x0E7F) return IBrmFontManager::kCharSetThai;
  return IBrmFontManager::kCharSetLatin;
}

BrmResult SlideTextLayout::Load() {
  uint16_t* raw = nullptr;
  uint32_t length = 0;
  BrmResult result = slide->GetTextBlockText(block, &raw, &length);
  if (result != NO_ERROR) return result;
  if (raw != nullptr) text.assign(raw, raw + length);
  delete[] raw;
  if (text.empty()) return NO_ERROR;
  widths.assign(text.size(), 0);
  slide->GetTitleTextBlock(&titleBlock);
  uint32_t count = 0;
  slide->GetTextBlockCount(&count);
  uint32_t charType = kNoneTextType;
  if ((shape.contentFlags & kShapeHasOutlineText) != 0) {
    charType = shape.outlineTextIndex;
  } else if ((shape.contentFlags & kShapeHasTextHeader) != 0) {
    charType = shape.textType;
  }
  if (count >= 3 && charType != kNoneTextType && charType >= 2 && (shape.contentFlags & kShapeIsPlaceholder) != 0 &&
      shape.placeholderType == 14) {
    charType = 1;
  }
  const uint32_t paraType = (shape.contentFlags & kShapeHasTextHeader) != 0 ? shape.textType : kNoneTextType;
  // Runs are read up front, up to the text's length; a run that cannot be read ends the list.
  for (uint32_t start = 0; start < text.size() && paraRuns.size() < kMostRuns;) {
    FormatRun run{};
    run.start = start;
    uint16_t level = 0;
    // The run index is passed in 16 bits, and kMostRuns keeps it within that range. A run of
    // length 0 has to end the loop, as start would not move on.
    if (slide->GetTextBlockParaFmtRun(block, paraType, static_cast<uint16_t>(paraRuns.size()), &run.length, &level,
                                      &run.para) != NO_ERROR || run.length == 0) {
      break;
    }
    paraRuns.push_back(run);
    start += run.length;
  }
  for (uint32_t start = 0; start < text.size() && charRuns.size() < kMostRuns;) {
    FormatRun run{};
    run.start = start;
    if (slide->GetTextBlockCharFmtRun(block, charType, static_cast<uint16_t>(charRuns.size()), &run.length,
                                      &run.chars) != NO_ERROR || run.length == 0) {
      break;
    }
    charRuns.push_back(run);
    start += run.length;
  }
  if (rendering.canvasManager != nullptr) highlight = rendering.canvasManager->GetSelectionColor();
  wrap = !(PropSet(shape, kSlotWrapText) && PropValue(shape, kSlotWrapText) == 2);
  frame = GetTextFrame(shape, scale, rendering.targetWidth, rendering.targetHeight);
  anchoring = GetTextAnchoring(shape);
  return NO_ERROR;
}

// Runs follow each other from offset 0, so the first one ending beyond offset contains it. Text
// past the last run uses that run's format, and null comes back only when no run was read. Callers
// keep the pointer, so the list must not grow after Load.
const SlideTextLayout::FormatRun* SlideTextLayout::CharRunAt(uint32_t offset) const {
  for (const FormatRun& run : charRuns) {
    if (offset < run.start + run.length) return &run;
  }
  return charRuns.empty() ? nullptr : &charRuns.back();
}

const SlideTextLayout::FormatRun* SlideTextLayout::ParaRunAt(uint32_t offset) const {
  for (const FormatRun& run : paraRuns) {
    if (offset < run.start + run.length) return &run;
  }
  return paraRuns.empty() ? nullptr : &paraRuns.back();
}

// Sets the font and, where the run has one, the text colour, but skips both when the same run and
// character set are already selected. Code that changes the canvas font by other means must clear
// selectedRun, as DrawBullet does. A null run never counts as already selected.
BrmResult SlideTextLayout::SelectFont(const FormatRun* run, IBrmFontManager::CharacterSet set) {
  if (run == selectedRun && set == selectedSet && run != nullptr) return NO_ERROR;
  selectedRun = run;
  selectedSet = set;
  const PowerPointCharFormat none{};
  const PowerPointCharFormat& f = run != nullptr ? run->chars : none;
  uint16_t name[34] = {};
  uint16_t characterSet = 0, pitch = 0, family = 0;
  IDataProvider* model = rendering.model;
  const bool named = model != nullptr && model->GetFontInfo(f.font, &characterSet, &pitch, &family, name,
                                                            sizeof(name)) == NO_ERROR;
  name[33] = 0;
  VString face;
  if (named && name[0] != 0) face.Copy(name, VString::kEncodingUTF16LE);
  DFontSpec spec{};
  spec.name = named && name[0] != 0 ? &face : nullptr;
  spec.characterSet = set;
  spec.kind = static_cast<IBrmFontManager::FontKind>(GetFontKindFromPptFontFamily(family));
  const bool styled = (f.flags & kCharStyle) != 0;
  spec.bold = styled && (f.style & kStyleBold) != 0;
  spec.italic = styled && (f.style & kStyleItalic) != 0;
  // One point is 8 slide units: a size of 18 is 144 units, or 24 pixels at 1/6. Without a size the
  // font is 12 pixels at whatever scale.
  spec.size = (f.flags & kCharSize) != 0 ? static_cast<int16_t>(Px(f.size * 8)) : 12;
  spec.horizontalScale = 1.0f;
  if ((f.flags & kCharColor) != 0) {
    DRGBValue colour{};
    if (rendering.GetColor(nullptr, f.color, kPropCharColor, &colour) == NO_ERROR) canvas->SetForegroundColor(&colour);
  }
  bool exact = false;
  return canvas->SetFont(spec, &exact);
}

// Advances above 255 pixels do not fit the byte cache and are measured each time.
BrmResult SlideTextLayout::Advance(uint32_t i, const FormatRun* run, uint32_t* width) {
  // A cached advance returns without touching the canvas, so a caller that goes on to draw has to
  // select the font itself. An advance of 0 looks like an empty slot and is measured again.
  if (widths[i] != 0) {
    *width = widths[i];
    return NO_ERROR;
  }
  BrmResult result = SelectFont(run, CharSetOf(text[i]));
  unsigned w = 0;
  if (result == NO_ERROR) result = canvas->GetUCharPixWidth(text[i], &w);
  if (result != NO_ERROR) return result;
  if (w <= 255) widths[i] = static_cast<uint8_t>(w);
  *width = w;
  return NO_ERROR;
}

// A word runs up to the first character after a break that is not white space, so it carries its
// trailing white space; a return closes it at once. For the text ab, two blanks, cd, the word at 0
// has the width of a and b, the space of both blanks and an end of 4. Results are kept by start
// offset, so the second pass finds them ready.
BrmResult SlideTextLayout::MeasureWord(uint32_t start, Word* word) {
  for (const Word& cached : words) {
    if (cached.start == start) {
      *word = cached;
      return NO_ERROR;
    }
  }
  *word = Word{start, 0, 0, start, 0, 0};
  bool broken = false;
  const FormatRun* measured = nullptr;
  uint32_t j = start;
  for (; j < text.size(); ++j) {
    const uint16_t c = text[j];
    if (broken && !IsWhiteSpaceChar(c)) break;
    const FormatRun* run = CharRunAt(j);
    // The font is measured only where the format run changes; the word takes the largest height
    // and ascent among its runs.
    if (run != measured || word->height == 0) {
      measured = run;
      BrmResult result = SelectFont(run, CharSetOf(c));
      unsigned short ascent = 0, descent = 0, lineHeight = 0;
      bool scalable = false;
      if (result == NO_ERROR) result = canvas->GetCurrentFontProperties(nullptr, &ascent, &descent, &lineHeight, &scalable);
      if (result != NO_ERROR) return result;
      word->height = std::max<uint32_t>(word->height, lineHeight);
      word->ascent = std::max(word->ascent, ascent);
    }
    uint32_t advance = 0;
    const BrmResult result = Advance(j, run, &advance);
    if (result != NO_ERROR) return result;
    (IsWhiteSpaceChar(c) ? word->space : word->width) += advance;
    if (IsWordBreakChar(c)) broken = true;
    if (c == kReturn) {
      ++j;
      break;
    }
  }
  word->end = std::max(j, start + 1);
  words.push_back(*word);
  return NO_ERROR;
}

// Adds up words until the next one would reach maxWidth or a break character ends the line. The
// width includes the left margin but not the white space after the last word. With no margin, a
// limit of 100 and words of 40, 40 and 30 with 5 of space each, the third would reach 90 + 30 =
// 120, so the width is 45 + 40 = 85.
BrmResult SlideTextLayout::MeasureLine(uint32_t start, uint32_t maxWidth, Line* line) {
  *line = Line{0, 0, start, 0};
  const FormatRun* para = ParaRunAt(start);
  uint32_t running = 0;
  if (para != nullptr && (para->para.flags & kParaLeftMargin) != 0 && para->para.leftMargin != 0) {
    running = static_cast<uint32_t>(std::max(0, Px(para->para.leftMargin)));
  }
  for (uint32_t pos = start; pos < text.size();) {
    Word word{};
    const BrmResult result = MeasureWord(pos, &word);
    if (result != NO_ERROR) return result;
    if (running + word.width >= maxWidth) {
      // A first word too wide for the line is still taken, so that the line has a width, height
      // and ascent to be drawn with.
      if (line->width == 0) line->width = running + word.width;
      if (line->height == 0) line->height = word.height;
      if (line->ascent == 0) line->ascent = word.ascent;
      if (line->end == 0) line->end = word.end;
      break;
    }
    line->width = running + word.width;
    line->height = std::max(line->height, word.height);
    line->ascent = std::max(line->ascent, word.ascent);
    line->end = word.end;
    bool ends = false;
    for (uint32_t k = word.start; k < word.end; ++k) ends = ends || text[k] == kReturn || text[k] == kVerticalTab;
    if (ends) break;
    running += word.width + word.space;
    if (running >= maxWidth) break;
    pos = word.end;
  }
  return NO_ERROR;
}

// x1 and x2 count from the frame's left edge, while y is a canvas coordinate. The thickness is a
// twelfth of the line height rounded up, so 20 gives 2 and 25 gives 3. The canvas's own pen is put
// back afterwards.
void SlideTextLayout::DrawUnderline(int32_t x1, int32_t x2, int32_t y, uint32_t lineHeight) {
  if (x1 == x2) return;
  const uint32_t t = std::max<uint32_t>(1, (lineHeight + 11) / 12);
  const int32_t at = y + static_cast<int32_t>(t >> 1);
  unsigned short style = 0;
  unsigned int penWidth = 0, penHeight = 0;
  canvas->GetPen(&style, &penWidth, &penHeight);
  canvas->SetPen(nullptr, t, t);
  canvas->DrawLine(frame.x0 + x1, at, frame.x0 + x2, at);
  canvas->SetPen(&style, penWidth, penHeight);
}

// Draws the bullet, or with draw false only measures it; the width stays 0 when the paragraph's
// bullet is off. An automatic number from the slide takes the place of the bullet character. point
// holds the top of the line, and the distance to the baseline is added here. The text colour is
// put back at the end, but the font is not.
BrmResult SlideTextLayout::DrawBullet(uint32_t offset, const PowerPointParaFormat& para, const FormatRun* run, bool draw,
                                      DPoint point, uint32_t lineHeight, uint32_t* width) {
  *width = 0;
  if ((para.flags & kParaBulletChar) == 0 || para.bulletChar == 0 || (para.flags & kParaBulletFlags) == 0 ||
      (para.bulletFlags & 1) == 0) {
    return NO_ERROR;
  }
  VString number;
  bool isBullet = false;
  if (slide->GetTextBlockAutoNumber(block, kNoneTextType, offset, &number, &isBullet) != NO_ERROR ||
      number.GetNumBytes() == 0) {
    const uint16_t one[2] = {para.bulletChar, 0};
    number.Copy(one, VString::kEncodingUTF16LE);
  }
  if (number.GetEncoding() != VString::kEncodingUTF16LE) number.Convert(VString::kEncodingUTF16LE);
  std::vector<uint16_t> glyphs;
  const uint16_t* wide = number.GetWideStringPointer();
  for (unsigned k = 0; wide != nullptr && wide[k] != 0 && k < 64; ++k) glyphs.push_back(wide[k]);
  if (glyphs.empty()) return NO_ERROR;
  DRGBValue saved{};
  canvas->GetForegroundColor(&saved);
  const PowerPointCharFormat none{};
  const PowerPointCharFormat& f = run != nullptr ? run->chars : none;
  uint16_t name[34] = {};
  uint16_t characterSet = 0, pitch = 0, family = 0;
  const uint16_t fontIndex = (para.flags & kParaBulletFont) != 0 ? para.bulletFont : f.font;
  const bool named = rendering.model != nullptr &&
                     rendering.model->GetFontInfo(fontIndex, &characterSet, &pitch, &family, name, sizeof(name)) ==
                         NO_ERROR &&
                     name[0] != 0;
  name[33] = 0;
  int32_t size = (f.flags & kCharSize) != 0 ? Px(f.size * 8) : Px(96);
  if ((para.flags & kParaBulletSize) != 0) size = size * para.bulletSize / 100;
  if ((para.flags & kParaBulletColor) != 0) {
    DRGBValue colour{};
    const uint32_t word = para.bulletColor != 0 ? para.bulletColor : f.color;
    if (rendering.GetColor(nullptr, word, 0, &colour) == NO_ERROR) canvas->SetForegroundColor(&colour);
  }
  VString face;
  if (named) face.Copy(name, VString::kEncodingUTF16LE);
  DFontSpec spec{named ? &face : nullptr, IBrmFontManager::kCharSetLatin, IBrmFontManager::kFontKindNone, size,
                 false, false, 1.0f};
  bool exact = false;
  canvas->SetFont(spec, &exact);
  // The canvas now holds the bullet's font, so the next SelectFont must not take its shortcut.
  selectedRun = nullptr;
  if (named && glyphs[0] == 0x2022 && NameContains(name, u"YingyDingSpecial")) glyphs[0] = 0x009F;
  uint32_t total = 0;
  std::vector<uint32_t> advances;
  for (uint16_t g : glyphs) {
    unsigned w = 0;
    canvas->GetUCharPixWidth(g, &w);
    advances.push_back(w);
    total += w;
  }
  if (total == 0) {
    glyphs.assign(1, kHyphen);
    advances.assign(1, 0);
  }
  const int32_t spacing = (para.flags & kParaLineSpacing) != 0 ? para.lineSpacing : 100;
  point.y += static_cast<int32_t>(ComputeSpacingPixels(spacing, lineHeight, scale));
  if ((para.flags & kParaBulletSize) != 0 && para.bulletSize < 75) point.y -= 2;
  if (draw) {
    for (size_t k = 0; k < glyphs.size(); ++k) {
      DPoint at = point;
      canvas->DrawUCharAt(glyphs[k], &at);
      point.x += static_cast<int32_t>(advances[k]);
    }
  }
  canvas->SetForegroundColor(&saved);
  *width = total;
  return NO_ERROR;
}

BrmResult SlideTextLayout::NextHit() {
  bool found = false;
  const BrmResult result = rendering.findHits->GetNextFindResultInTextBlock(slideId, block, &found, &hitStart, &hitEnd);
  hitKnown = result == NO_ERROR && found;
  hitRestart = false;
  return result;
}

BrmResult SlideTextLayout::ReportHit(uint32_t i) {
  const DRect clipped = ClipRectIfOutofSlideBoundary(hitRect, rendering.targetWidth, rendering.targetHeight);
  return rendering.findHits->AddRect(slideId, block, static_cast<uint16_t>(i), clipped);
}

// Paints the background of one character if it lies in the current hit and widens hitRect by its
// advance. hitEnd is inclusive: at that character the rectangle is reported and the next hit
// fetched. The character must be drawn after this call, or the fill would cover it.
BrmResult SlideTextLayout::HighlightHit(uint32_t i, DPoint baseline, uint32_t advance, uint32_t lineHeight,
                                        uint16_t ascent) {
  if (i == hitStart || hitRestart) {
    hitRect = DRect{baseline.x, baseline.y - ascent, 0, static_cast<int>(lineHeight)};
    hitRestart = false;
  }
  if (i < hitStart || i > hitEnd) return NO_ERROR;
  DRGBValue saved{};
  canvas->GetForegroundColor(&saved);
  canvas->SetForegroundColor(&highlight);
  DRect cell{baseline.x, baseline.y - ascent, static_cast<int>(advance), static_cast<int>(lineHeight)};
  BrmResult result = canvas->FillRect(&cell, 0);
  canvas->SetForegroundColor(&saved);
  hitRect.width += static_cast<int>(advance);
  if (result == NO_ERROR && i == hitEnd) {
    result = ReportHit(i);
    if (result == NO_ERROR) result = NextHit();
  }
  return result;
}

// x and y are relative to the frame, while baselineY is a canvas coordinate. Measuring and drawing
// follow the same walk, so that the measured height fits what is drawn later. For each character
// the order is paragraph format, word fit and wrap, line height, bullet, alignment, baseline and
// then the character itself, because later steps use the results of earlier ones.
BrmResult SlideTextLayout::Pass(bool draw, int32_t startY, int32_t* finalY) {
  int32_t x = 0, y = startY;
  uint32_t lineHeight = 0;
  uint16_t lineAscent = 0;
  if (draw && rendering.findHits != nullptr) {
    const BrmResult result = NextHit();
    if (result != NO_ERROR) return result;
  }
  bool underline = false;
  int32_t underlineStart = 0;
  PowerPointParaFormat para{};
  const FormatRun* paraRun = nullptr;
  selectedRun = nullptr;
  const auto lineAdvance = [&](uint32_t h) {
    const bool spaced = (para.flags & kParaLineSpacing) != 0 && para.lineSpacing != 0;
    return static_cast<int32_t>(spaced ? ComputeSpacingPixels(para.lineSpacing, h, scale) : h);
  };
  const auto marginPx = [&]() { return (para.flags & kParaLeftMargin) != 0 ? Px(para.leftMargin) : 0; };
  const auto closeUnderline = [&](int32_t to, int32_t baseline) {
    if (draw && underline) DrawUnderline(underlineStart, to, baseline + 1, lineHeight);
  };
  // Moves the start of a line for alignment 1, centred, and 2, right. In a frame of 400, a line of
  // 100 starting at 0 goes to 150 or to 299. A line as wide as the frame keeps its start.
  const auto align = [&](uint32_t i, int32_t* atX) -> BrmResult {
    if (para.alignment != 1 && para.alignment != 2) return NO_ERROR;
    const int32_t maxWidth = frame.width - *atX;
    Line line{};
    const BrmResult result = MeasureLine(i, static_cast<uint32_t>(std::max(0, maxWidth)), &line);
    if (result != NO_ERROR) return result;
    if (static_cast<int32_t>(line.width) >= frame.width) return NO_ERROR;
    if (para.alignment == 1) {
      *atX += (maxWidth - static_cast<int32_t>(line.width)) / 2;
    } else {
      *atX = frame.width - static_cast<int32_t>(line.width) - 1;
    }
    return NO_ERROR;
  };
  uint32_t wordEnd = 0;
  int32_t baselineY = 0;
  for (uint32_t i = 0; i < text.size(); ++i) {
    const uint16_t c = text[i];
    const bool newPara = i == 0 || text[i - 1] == kReturn;
    bool newLine = newPara || text[i - 1] == kVerticalTab;
    const FormatRun* nextPara = ParaRunAt(i);
    if (nextPara != paraRun) {
      paraRun = nextPara;
      // A copy, because alignment and left margin may be changed below without touching the stored
      // run.
      para = paraRun != nullptr ? paraRun->para : PowerPointParaFormat{};
      if (anchoring.alignment != kNoAlignment && (para.flags & kParaAlignment) == 0) {
        para.alignment = anchoring.alignment;
        para.flags |= kParaAlignment;
      }
      if ((para.flags & kParaAlignment) == 0) para.alignment = 0;
    }
    if (newPara && i > 0 && (para.flags & kParaSpaceBefore) != 0) {
      // lineHeight still belongs to the previous line here, so a percentage is taken of that.
      y += static_cast<int32_t>(ComputeSpacingPixels(para.spaceBefore, lineHeight, scale));
    }
    const FormatRun* run = CharRunAt(i);
    // Tested before MeasureWord, which can move selectedRun on to a later run.
    if (run != selectedRun && underline) {
      const bool underlined = run != nullptr && (run->chars.flags & kCharStyle) != 0 &&
                              (run->chars.style & kStyleUnderline) != 0;
      if (!underlined) {
        closeUnderline(x, baselineY);
        underline = false;
      }
    }
    bool wrapped = false;
    if (i == wordEnd) {
      Word word{};
      BrmResult result = MeasureWord(i, &word);
      if (result != NO_ERROR) return result;
      wordEnd = word.end;
      // The fit is decided for the whole word at its first character, without its trailing white
      // space: in a frame of 400, a word of 25 at x = 380 wraps. A word that already starts a
      // paragraph or follows a vertical tab stays where it is, however wide.
      if (wrap && i > 0 && !newLine && x + static_cast<int32_t>(word.width) >= frame.width) {
        // Has to come before y and lineHeight change, as the underline belongs to the line just
        // finished.
        closeUnderline(x, baselineY);
        x = marginPx();
        underlineStart = x;
        y += lineAdvance(lineHeight);
        Line line{};
        // A hit that runs over the break is reported as one rectangle per line: the part so far
        // goes out now, and hitRestart begins a new one.
        if (draw && hitKnown && hitStart < i && i <= hitEnd) {
          result = ReportHit(i);
          if (result != NO_ERROR) return result;
          hitRestart = true;
        }
        result = MeasureLine(i, static_cast<uint32_t>(std::max(0, frame.width - x)), &line);
        if (result != NO_ERROR) return result;
        lineHeight = line.height;
        lineAscent = line.ascent;
        wrapped = true;
      }
    }
    if (newLine) {
      Line line{};
      const BrmResult result = MeasureLine(i, static_cast<uint32_t>(std::max(0, frame.width - x)), &line);
      if (result != NO_ERROR) return result;
      lineHeight = line.height;
      lineAscent = line.ascent;
    }
    bool aligned = false;
    if (newPara && block != titleBlock && (para.flags & kParaBulletChar) != 0 && c != kReturn) {
      // Equal margin and indent leave no room for the bullet, so it is measured first and, if it
      // has a width, the margin moves to 90 units past the indent. The change lives in para and
      // holds for the later lines of this run.
      if ((para.flags & kParaLeftMargin) != 0 && (para.flags & kParaIndent) != 0 && para.leftMargin == para.indent) {
        uint32_t measured = 0;
        DrawBullet(i, para, run, false, DPoint{0, 0}, lineHeight, &measured);
        if (measured != 0) para.leftMargin = static_cast<uint16_t>(para.indent + 90);
      }
      int32_t bulletX = (para.flags & kParaIndent) != 0 ? Px(para.indent) : 0;
      if (newLine) {
        // The bullet is placed by the line's alignment and the text then follows it, so aligned
        // keeps the text from being aligned a second time below.
        const BrmResult result = align(i, &bulletX);
        if (result != NO_ERROR) return result;
        aligned = para.alignment == 1 || para.alignment == 2;
      }
      uint32_t bulletWidth = 0;
      const BrmResult result = DrawBullet(i, para, run, draw, DPoint{frame.x0 + bulletX, frame.y0 + y}, lineHeight,
                                          &bulletWidth);
      if (result != NO_ERROR) return result;
      if ((para.flags & kParaIndent) != 0 && bulletWidth == 0) {
        // No bullet shows: the line starts at the indent and is aligned as a line without one.
        x = Px(para.indent);
        aligned = false;
      } else {
        x = bulletX + static_cast<int32_t>(bulletWidth);
        if ((para.flags & kParaLeftMargin) != 0) x = std::max(x, Px(para.leftMargin));
      }
      underlineStart = x;
    }
    if ((newLine || wrapped) && !aligned) {
      const BrmResult result = align(i, &x);
      if (result != NO_ERROR) return result;
    }
    if (!underline && run != nullptr && (run->chars.flags & kCharStyle) != 0 &&
        (run->chars.style & kStyleUnderline) != 0) {
      underline = true;
      underlineStart = x;
    }
    const int32_t spacing = (para.flags & kParaLineSpacing) != 0 ? para.lineSpacing : 100;
    // The baseline lies one spaced line height below the top of the line: a frame.y0 of 50, y of
    // 0, height of 24 and spacing of 100 percent give 74.
    baselineY = frame.y0 + y + static_cast<int32_t>(ComputeSpacingPixels(spacing, lineHeight, scale));
    if (c == kReturn || c == kVerticalTab) {
      closeUnderline(x, baselineY);
      underlineStart = 0;
      const int32_t nextX = c == kVerticalTab ? marginPx() : 0;
      uint32_t h = lineHeight;
      // An empty paragraph whose line measured no height takes the run's size, or 12, so that it
      // still fills a line.
      if (c == kReturn && i > 0 && text[i - 1] == kReturn && lineHeight == 0) {
        h = run != nullptr && (run->chars.flags & kCharSize) != 0 ? run->chars.size : 12;
        lineHeight = h;
      }
      y += lineAdvance(h);
      if (c == kReturn && (para.flags & kParaSpaceAfter) != 0) {
        y += static_cast<int32_t>(ComputeSpacingPixels(para.spaceAfter, lineHeight, scale));
      }
      x = nextX;
    } else if (c == kTab) {
      if ((para.flags & kParaLeftMargin) != 0 && x < marginPx()) {
        x = marginPx();
      } else {
        const auto next = static_cast<int32_t>(GetNextScaledTabPos(static_cast<uint32_t>(std::max(0, x)), para, scale));
        // A stop past the frame becomes the first stop of the next line: with stops every 120 in a
        // frame of 200, x = 130 would reach 240, so x becomes 120 and y moves on.
        if (next > frame.width) {
          x = static_cast<int32_t>(GetNextScaledTabPos(0, para, scale));
          y += lineAdvance(lineHeight);
        } else {
          x = next;
        }
      }
    } else {
      // Needed even when the advance is cached, because Advance then leaves the font unselected.
      BrmResult result = SelectFont(run, CharSetOf(c));
      uint32_t advance = 0;
      if (result == NO_ERROR) result = Advance(i, run, &advance);
      if (result != NO_ERROR) return result;
      if (draw && hitKnown) {
        result = HighlightHit(i, DPoint{frame.x0 + x, baselineY}, advance, lineHeight, lineAscent);
        if (result != NO_ERROR) return result;
      }
      // Control characters take up their advance but are not drawn.
      if (draw && c >= 32) {
        DPoint at{frame.x0 + x, baselineY};
        result = canvas->DrawUCharAt(c, &at);
        if (result != NO_ERROR) return result;
      }
      x += static_cast<int32_t>(advance);
    }
  }
  closeUnderline(x, baselineY);
  // y has not yet moved past a last line that lacks a return, so its height and a quarter more are
  // added here: 24 gives 30.
  if (!text.empty() && text.back() != kReturn) y += static_cast<int32_t>(lineHeight + lineHeight / 4);
  *finalY = y;
  return NO_ERROR;
}

BrmResult SlideTextLayout::Layout(bool draw, uint32_t* height) {
  BrmResult result = slide->GetSlideID(&slideId);
  if (result == NO_ERROR) result = Load();
  if (result != NO_ERROR || text.empty()) {
    if (height != nullptr && result == NO_ERROR) *height = 0;
    return result;
  }
  int32_t startY = 0;
  int32_t measured = 0;
  if (anchoring.vertical != 0) {
    result = Pass(false, 0, &measured);
    if (result != NO_ERROR) return result;
    if (!draw) {
      if (height != nullptr) *height = static_cast<uint32_t>(std::max(0, measured));
      return NO_ERROR;
    }
    const int32_t T = frame.height, H = measured;
    // Text that fits is pushed down by the spare height: with T = 200 and H = 120, startY is 40
    // for middle and 80 for bottom.
    if (H < T) {
      startY = anchoring.vertical == 1 ? (T - H) >> 1 : T - H;
    } else if (anchoring.vertical == 2) {
      // Bottom text taller than the frame moves the frame up, so that the text ends at the frame's
      // scaled lower edge.
      if (frame.y0 + T > H) frame.y0 = Px(frame.bottom) - H;
    } else if (rendering.targetHeight > H) {
      // Taller middle text keeps its centre on the frame's but does not start above 0: y0 = 100, T
      // = 50 and H = 90 give 100 + 25 - 45 = 80.
      frame.y0 = std::max(0, frame.y0 + T / 2 - H / 2);
    }
  }
  int32_t finalY = 0;
  result = Pass(draw, startY, &finalY);
  if (height != nullptr) *height = static_cast<uint32_t>(std::max(0, finalY));
  return result;
}

}  // namespace lanternarium
