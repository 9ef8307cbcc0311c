// Drawing a prepared line into a rectangle of the render canvas: highlights and selection, text,
// pictures, icons, references, underlines, strikethrough, tab leaders and page-break rules.
#include <algorithm>

#include "lettrino-engine/lines/Decorations.h"
#include "lettrino-engine/lines/DRenderEngine.h"
#include "platform/canvas/CanvasClip.h"

namespace lettrino {

namespace linedrawing {

constexpr DRGBValue kReferenceBlue{0, 0, 0, 255};
constexpr DRGBValue kCommentYellow{0, 255, 255, 0};

// Compares the three colour channels only, so colours that differ in another field still count as
// the same.
bool SameRgb(const DRGBValue& a, const DRGBValue& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }
bool IsWhite(const DRGBValue& c) { return c.red == 255 && c.green == 255 && c.blue == 255; }

}  // namespace linedrawing

BrmResult DRenderEngine::RenderLineOfText(const RenderSettings& settings, const DrawSettings& draw, uint32_t* next,
                                          int32_t* height) {
  // Taken before the line is prepared, because preparing can change lineStart and the comparison
  // would then say nothing about reuse.
  const bool reused = settings.lineStart != kNoLine && settings.story == line.story && settings.lineStart == lineStart;
  BrmResult result = RenderLineOfText(settings, next, height);
  if (result != NO_ERROR) return result;
  // A reused line may still carry the selection marks of its last drawing.
  if (reused) UnmarkSelectedCharacters();
  result = ApplyJustification(line.width);
  if (result == NO_ERROR && draw.markSelection) result = MarkSelectedCharacters();
  if (result == NO_ERROR) result = DrawLineOffScreen(draw);
  return result;
}

// The index is not checked here: callers keep it below chars.size().
bool DRenderEngine::IsEndMark(uint32_t index) const {
  const uint32_t type = chars[index].charType;
  return type == IDataProvider::kCharParagraphEnd || type == IDataProvider::kCharLineBreak ||
         type == IDataProvider::kCharCellEnd || type == IDataProvider::kCharPageBreak ||
         type == IDataProvider::kCharColumnBreak;
}

// Needs a prepared line. Runs hold document offsets while chars and text are indexed from the
// line's start, so the loop adds up run lengths to turn one into the other.
BrmResult DRenderEngine::DrawLineOffScreen(const DrawSettings& draw) {
  if (canvasManager == nullptr || lineStart == kNoLine) return wpViewErrInvalidParam;
  const int32_t lineHeight = spaceAbove + ascent + descent + spaceBelow;
  DRect clip = draw.target;
  clip.height = std::max(0, std::min(clip.height, lineHeight - draw.yOffset));
  CanvasClip hold(canvasManager->RenderCanvas());
  BrmResult result = hold.Set(clip);
  if (result != NO_ERROR) return result;
  bool drewBreak = false;
  // A break before the paragraph only adds a rule at the top, and the text is still drawn. A line
  // that starts with a break character consists of its rule alone, placed one single line height
  // lower when the first rule is there too.
  if (beginsParagraph && pap.fPageBreakBefore) {
    result = DrawBreakLine(draw, 0);
    if (result != NO_ERROR) return result;
    drewBreak = true;
  }
  if (startsWithBreak) return DrawBreakLine(draw, spaceAbove + (drewBreak ? M().singleLineHeight : 0));
  if (number.shown && firstLine) {
    result = DrawAutoNumber(draw);
    if (result != NO_ERROR) return result;
  }
  uint32_t first = 0;
  for (size_t r = 0; r < runs.size(); ++r) {
    const uint32_t length = runs[r].end - runs[r].start;
    // DrawRun reads the x of the character behind the run as its right edge, so a run with no such
    // entry is skipped. The index still moves past it, which keeps later runs matched to their
    // characters.
    if (length > 0 && first + length < chars.size()) {
      result = DrawRun(draw, r, first);
      if (result != NO_ERROR) return result;
    }
    first += length;
  }
  return NO_ERROR;
}

// Splits the height of an icon or of the applied font into the part above the baseline and the
// part below, plus the shift of super- or subscript. ApplyFontInfo must have run first for text,
// since the flags come from appliedFont. A font 20 high with 4 below gives up 16, and a
// superscript is raised by 8.
BrmResult DRenderEngine::GetAppliedFontHeightComponents(uint32_t icon, int32_t* up, int32_t* down, int32_t* raise,
                                                        int32_t* drop) {
  *up = *down = *raise = *drop = 0;
  if (icon != 0) {
    int w = 0, h = 0;
    const BrmResult result = canvasManager->GetIconDimensions(static_cast<DResourceManager::IconID>(icon), &w, &h);
    *up = h;
    return result;
  }
  int height = 0, below = 0;
  const BrmResult result = canvasManager->GetFontHeight(&height, &below);
  if (result != NO_ERROR) return result;
  *up = height - below;
  *down = below;
  const uint32_t flags = appliedFont < formats.size() ? formats[appliedFont].flags : 0;
  if (flags & kRunSuperscript) *raise = *up / 2;
  if (flags & kRunSubscript) *drop = *up / 2;
  return NO_ERROR;
}

// Paints back to front: highlight, then glyphs, icon or picture, then underline and strikethrough,
// then the tab leader. The run's first character decides its kind for the whole run, so characters
// drawn in a special way need a run of their own.
BrmResult DRenderEngine::DrawRun(const DrawSettings& draw, size_t r, uint32_t i) {
  const TextRun& run = runs[r];
  const uint32_t n = run.end - run.start;
  const CharInfo& c = chars[i];
  const int32_t x1 = c.x, x2 = chars[i + n].x;
  const bool selected = (run.packed & 1) != 0 && canvasManager->renderSelections;
  // A format index past the end falls back to the last format; there must be at least one.
  const uint32_t formatIndex = std::min<uint32_t>(run.Format(), static_cast<uint32_t>(formats.size() - 1));
  const GraphicInfo* picture = c.charType == IDataProvider::kCharPicture ? GraphicAt(i) : nullptr;
  BrmResult result = ApplyFontInfo(formatIndex);
  if (result != NO_ERROR) return result;
  const CharFormat format = formats[formatIndex];
  int32_t up = 0, down = 0, raise = 0, drop = 0;
  if (picture != nullptr) {
    int w = 0, h = 0;
    result = canvasManager->GetGraphicDimensions(&picture->graphic, line.width, &w, &h);
    up = h;
  } else {
    result = GetAppliedFontHeightComponents(c.iconId, &up, &down, &raise, &drop);
  }
  if (result != NO_ERROR) return result;
  DRGBValue textColour = format.textColour, background = format.backgroundColour;
  if (c.charType == IDataProvider::kCharFootnoteReference || c.charType == IDataProvider::kCharEndnoteReference)
    textColour = linedrawing::kReferenceBlue;
  if (c.charType == IDataProvider::kCharCommentReference) background = linedrawing::kCommentYellow;
  // Characters from visibleCount on get no background, underline or strikethrough, yet a selection
  // still covers them. Only the first character is tested, so the run counts as visible or not as
  // a whole.
  if (selected || i < visibleCount) {
    result = DrawHighlight(draw, x1, x2, background, selected);
    if (result != NO_ERROR) return result;
  }
  const int32_t x = draw.target.x + x1 - draw.xOffset;
  // The run hangs from the common baseline by its own height. With target y 0, spaceAbove 4 and
  // ascent 16 the baseline is at 20: a run with up 12 starts at 8, and as a superscript raised by
  // 6 it starts at 2.
  const int32_t top = draw.target.y + spaceAbove + ascent + drop - up - raise - draw.yOffset;
  // The icon is tested first, so a picture character that carries an icon shows the icon.
  if (c.iconId != 0) {
    result = canvasManager->DrawIconImage(static_cast<DResourceManager::IconID>(c.iconId), DPoint{x, top});
  } else if (c.charType == IDataProvider::kCharPicture) {
    const GraphicType none{0, 0, 0, 0, nullptr};
    result = canvasManager->DrawGraphic(picture != nullptr ? &picture->graphic : &none, DPoint{x, top}, selected,
                                        line.width);
  } else if (c.charType != IDataProvider::kCharTab && c.charType != IDataProvider::kCharZeroWidth && !IsEndMark(i)) {
    result = canvasManager->SetTextColor(selected ? canvasManager->selectionTextColour : textColour);
    // Relies on the reference types being consecutive values from footnote to comment. A reference
    // draws its own string from the references map, and nothing if none is stored there.
    const bool reference = c.charType >= IDataProvider::kCharFootnoteReference &&
                           c.charType <= IDataProvider::kCharCommentReference;
    const auto found = references.find(i);
    if (result == NO_ERROR && reference && found != references.end()) {
      VString shown;
      result = shown.Copy(reinterpret_cast<const unsigned short*>(found->second.c_str()), VString::kEncodingUTF16LE);
      if (result == NO_ERROR) result = canvasManager->DrawChars(&shown, 0, shown.GetNumChars(), x, top);
    } else if (result == NO_ERROR && !reference) {
      result = canvasManager->DrawChars(&text, i, n, x, top);
    }
  }
  if (result != NO_ERROR) return result;
  if (i < visibleCount) {
    result = DrawLineFormatting(format, draw.target.x - draw.xOffset, x1, x2, top, up, IsSharedUnderlinedSuperscript(r),
                                i, n, selected);
    if (result != NO_ERROR) return result;
  }
  // This stands outside the visibleCount test, so a tab behind the visible characters keeps its
  // leader.
  if (c.charType == IDataProvider::kCharTab && ((run.packed >> 2) & 3) != 0)
    result = DrawTabLeader(draw, r, x1, x2, top, up);
  return result;
}

// A dotted leader sits 2 pixels higher than an underline, a dashed one at half height.
BrmResult DRenderEngine::DrawTabLeader(const DrawSettings& draw, size_t r, int32_t x1, int32_t x2, int32_t top,
                                       int32_t runAscent) {
  const uint32_t leader = (runs[r].packed >> 2) & 3;
  // Works on a copy so that the shared format keeps its flags. Overwriting them all with the
  // underline code also drops strikethrough, while the text colour stays.
  CharFormat copy = formats[std::min<uint32_t>(runs[r].Format(), static_cast<uint32_t>(formats.size() - 1))];
  uint32_t code = 1;
  int32_t a = runAscent;
  if (leader == 1) {
    code = 4;
    if (a > 2) a -= 2;
  } else if (leader == 2) {
    code = 6;
    a -= a / 2;
  }
  copy.flags = code << 12;
  const bool selected = (runs[r].packed & 1) != 0 && canvasManager->renderSelections;
  // The leader keeps 2 pixels clear at both ends; a tab of 4 pixels or less leaves an empty range
  // and draws nothing.
  return DrawLineFormatting(copy, draw.target.x - draw.xOffset, x1 + 2, x2 - 2, top, a, false, 0, 0, selected);
}

// True for an underlined superscript that directly touches a run at normal height with the same
// underline code. Its underline is then drawn at the neighbour's level, so that the line does not
// jump.
bool DRenderEngine::IsSharedUnderlinedSuperscript(size_t r) const {
  auto formatOf = [&](size_t k) -> const CharFormat& {
    return formats[std::min<uint32_t>(runs[k].Format(), static_cast<uint32_t>(formats.size() - 1))];
  };
  const CharFormat& own = formatOf(r);
  if ((own.flags & kRunSuperscript) == 0 || own.Underline() == 0) return false;
  auto shares = [&](size_t k) {
    const CharFormat& other = formatOf(k);
    return other.Underline() == own.Underline() && (other.flags & (kRunSuperscript | kRunSubscript)) == 0;
  };
  return (r > 0 && shares(r - 1)) || (r + 1 < runs.size() && shares(r + 1));
}

// Centres the rule in one single line height: with a height of 20 and thickness 2 it starts 9
// below the top.
BrmResult DRenderEngine::DrawBreakLine(const DrawSettings& draw, int32_t extraHeight) {
  const int32_t t = M().lineThickness;
  const int32_t y = draw.target.y + (M().singleLineHeight - t) / 2 + extraHeight - draw.yOffset;
  return canvasManager->DrawBlackRect(DRect{draw.target.x, y, draw.target.width, t});
}

BrmResult DRenderEngine::DrawHighlight(const DrawSettings& draw, int32_t x1, int32_t x2, const DRGBValue& colour,
                                       bool selected) {
  const int32_t left = draw.target.x - draw.xOffset + x1;
  DRect rect{left, draw.target.y, x2 - x1, draw.target.height};
  DRGBValue fill = colour;
  if (selected) {
    // Text whose background already has the selection colour takes the secondary one, or the
    // selection could not be seen on it.
    fill = linedrawing::SameRgb(colour, canvasManager->selectionColour) ? canvasManager->secondarySelectionColour
                                                                         : canvasManager->selectionColour;
  } else {
    if (linedrawing::IsWhite(colour)) return NO_ERROR;
    // The background covers ascent and descent but not the spacing around them, cut to the target.
    // With target y 0 and height 30, spaceAbove 6, yOffset 10 and a band 20 high, the band runs
    // from -4 to 16 and is filled from 0 to 16.
    const int32_t bandTop = draw.target.y + spaceAbove - draw.yOffset;
    const int32_t bandBottom = bandTop + ascent + descent;
    rect.y = std::max(draw.target.y, bandTop);
    rect.height = std::min(bandBottom, draw.target.y + draw.target.height) - rect.y;
  }
  if (rect.width <= 0 || rect.height <= 0) return NO_ERROR;
  BrmResult result = canvasManager->SetForeColor(fill);
  if (result == NO_ERROR) result = canvasManager->DrawFullRect(rect);
  return result;
}

BrmResult DRenderEngine::DrawWordsOnlyUnderline(int32_t shift, int32_t y, uint32_t first, uint32_t count) {
  const int32_t t = M().lineThickness;
  uint32_t k = first;
  // Stays one short of the entries in chars, because the x of the character behind a word is read
  // as its right edge.
  const uint32_t last = std::min<uint32_t>(first + count, static_cast<uint32_t>(chars.size() - 1));
  while (k < last) {
    auto inWord = [&](uint32_t j) {
      return chars[j].charType != IDataProvider::kCharSpace && chars[j].charType != IDataProvider::kCharTab &&
             (chars[j].breakClass & 2) == 0 && !IsEndMark(j);
    };
    if (!inWord(k)) {
      ++k;
      continue;
    }
    uint32_t end = k;
    while (end < last && inWord(end)) ++end;
    const int32_t xs = std::max(0, chars[k].x + shift), xe = std::max(0, chars[end].x + shift);
    if (xe > xs) {
      const BrmResult result = canvasManager->DrawFullRect(DRect{xs, y + t, xe - xs, t});
      if (result != NO_ERROR) return result;
    }
    k = end;
  }
  return NO_ERROR;
}

// Draws the underline first and the strikethrough after it. An underline code with no branch here
// draws no underline, but does not stop the strikethrough.
BrmResult DRenderEngine::DrawLineFormatting(const CharFormat& format, int32_t shift, int32_t x1, int32_t x2, int32_t top,
                                            int32_t runAscent, bool sharedSuperscript, uint32_t first, uint32_t count,
                                            bool selected) {
  // Parts left of the canvas are cut off here, since the patterned and wavy underlines return an
  // error for a negative start and that would end the drawing of the line. With shift -50, a run
  // from 10 to 90 is drawn from 0 to 40.
  const int32_t xs = std::max(0, x1 + shift), xe = std::max(0, x2 + shift);
  if (xe <= xs) return NO_ERROR;
  const uint32_t code = format.Underline();
  const bool strike = (format.flags & (kRunStrike | kRunDoubleStrike)) != 0;
  if (code == 0 && !strike) return NO_ERROR;
  BrmResult result = canvasManager->SetForeColor(selected ? canvasManager->selectionTextColour : format.textColour);
  if (result != NO_ERROR) return result;
  const int32_t t = M().lineThickness;
  // A superscript's top was raised by half its ascent, so adding that half again leads back to the
  // baseline: top 2 and ascent 12 give 2 + 12 + 6 = 20, against 14 when the underline is not
  // shared.
  const int32_t y = top + runAscent + (sharedSuperscript ? runAscent / 2 : 0);
  const UnderlinePattern pattern = PatternOfUnderline(code);
  // Without characters there are no words to find, so the words-only code becomes a plain rule.
  if (code == 1 || (code == 2 && count == 0)) {
    result = canvasManager->DrawFullRect(DRect{xs, y + t, xe - xs, t});
  } else if (code == 2) {
    result = DrawWordsOnlyUnderline(shift, y, first, count);
  } else if (code == 3) {
    result = canvasManager->DrawFullRect(DRect{xs, y, xe - xs, t});
    if (result == NO_ERROR) result = canvasManager->DrawFullRect(DRect{xs, y + 2 * t, xe - xs, t});
  } else if (code == 5) {
    result = canvasManager->DrawFullRect(DRect{xs, y + t, xe - xs, 2 * t});
  } else if (pattern.count != 0) {
    // A pattern is the same for the light and heavy kinds; only the height passed here tells them
    // apart.
    const bool heavy = code >= 10 && code <= 13 ? true : code == 17;
    result = DrawPatternUnderline(canvasManager, pattern, xs, xe, y + t, heavy ? 2 * t : t);
  } else if (code == 9 || code == 14 || code == 16) {
    // Takes y without the added thickness, because the wave adds t itself.
    result = DrawWavyUnderline(canvasManager, xs, xe, y, t, code);
  }
  if (result != NO_ERROR) return result;
  // When both flags are set, the single rule wins.
  if (format.flags & kRunStrike) return DrawStrikethrough(canvasManager, xs, xe, top, runAscent, t);
  if (format.flags & kRunDoubleStrike) return DrawDoubleStrikethrough(canvasManager, xs, xe, top, runAscent, t);
  return NO_ERROR;
}

}  // namespace lettrino
