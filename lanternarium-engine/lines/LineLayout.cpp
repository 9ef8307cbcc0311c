// Laying out one line: loading its text in chunks, runs of one format each, x positions, where the
// line breaks, its visible and trimmed characters and its height.
#include <algorithm>

#include "lanternarium-engine/lines/DRenderEngine.h"
#include "lanternarium-engine/model/ISlide.h"

namespace lanternarium {

// Runs the layout steps in a fixed order, since each needs what the one before left: Parse fills
// the characters and runs, Break shortens the fitted count, CountVisible reads that count,
// CalcLineHeight measures the remaining runs. A failing step returns its error at once or skips
// the rest, and complete becomes true only when the last step has succeeded.
BrmResult DRenderEngine::PreRenderLine(const RenderSettings& settings) {
  if (settings.flattener == nullptr || model == nullptr || canvas == nullptr) return ssViewErrInvalidParam;
  ResetMemberVars();
  lineStart = settings.start;
  limit = settings.limit;
  flattener = settings.flattener;
  leftMargin = settings.leftMargin;
  rightMargin = settings.rightMargin;
  displayNoteIcons = settings.displayNoteIcons;
  lineEnd = settings.start;
  int32_t width = settings.width;
  // Parse takes the right indent off the local width, so the full width is kept apart for the tab
  // stops, whose indents are worked out from it.
  fullWidth = settings.width;
  uint32_t fitted = 0;
  bool overflowed = false;
  BrmResult result = Parse(&width, &fitted, &overflowed);
  if (result != NO_ERROR) return result;
  Break(&fitted, overflowed);
  visibleCount = CountVisible(fitted);
  availableWidth = width;
  result = CalcLineHeight();
  // The height is taken before MarkEnd cuts the runs, so spaces hanging past the width still count
  // for it.
  if (result == NO_ERROR) result = MarkEnd(fitted, width);
  complete = result == NO_ERROR;
  return result;
}

// Appends one more chunk, at most up to the end of the offset's block or the limit, whichever
// comes first. Reaching the limit or getting an empty chunk is no error: the call succeeds and
// loaded stays false, which Parse takes as the end of the text.
BrmResult DRenderEngine::LoadMoreText(uint32_t offset, bool* loaded) {
  *loaded = false;
  if (offset >= limit) return NO_ERROR;
  uint16_t slideIndex = 0, block = 0;
  uint32_t blockStart = 0, blockEnd = 0;
  BrmResult result = GetDisplayableRange(offset, &slideIndex, &block, &blockStart, &blockEnd);
  if (result != NO_ERROR) return result;
  const uint32_t end = std::min(blockEnd, limit);
  if (offset >= end) return NO_ERROR;
  VString chunk;
  result = GetText(offset, std::min(kChunk, end - offset), &chunk);
  if (result != NO_ERROR || chunk.GetNumChars() == 0) return result;
  // The codes are taken before Convert, so characters are classified by their UTF-16 value
  // whatever encoding the text is measured in. Both are indexed alike, from the line's start.
  for (uint32_t i = 0; i < chunk.GetNumChars(); ++i) codes.push_back(static_cast<char16_t>(chunk.GetUCharAt(i)));
  result = chunk.Convert(encoding);
  if (result == NO_ERROR) result = text.GetNumChars() == 0 ? text.Copy(chunk) : text.Concat(chunk);
  if (result != NO_ERROR) return result;
  // One entry more than there are codes: the extra one holds the x where the last character ends.
  characters.resize(codes.size() + 1);
  *loaded = true;
  return NO_ERROR;
}

// Opens an empty run with the newest format. An empty last run is overwritten rather than followed
// by another, so empty runs don't pile up when the format changes right after an isolated
// character.
BrmResult DRenderEngine::StartRun(uint32_t offset) {
  const uint32_t packed = TextRun::PackedOf(formats.empty() ? 0 : static_cast<uint32_t>(formats.size() - 1));
  if (!runs.empty() && runs.back().Length() == 0) {
    runs.back() = TextRun{offset, offset, packed};
    return NO_ERROR;
  }
  if (runs.size() == runs.capacity()) runs.reserve(runs.capacity() + 5);
  runs.push_back(TextRun{offset, offset, packed});
  return NO_ERROR;
}

// Gives one character a run of its own and leaves an empty run with the same format behind it for
// the text that follows. With a last run [2,5) and offset 5 the runs become [2,5), [5,6), [6,6).
// It needs a run to start from, so callers open one first.
BrmResult DRenderEngine::IsolateCharacter(uint32_t offset) {
  if (runs.empty()) return ssViewErrInvalidParam;
  if (runs.back().Length() != 0) StartRun(offset);
  runs.back().start = offset;
  runs.back().end = offset + 1;
  const uint32_t packed = runs.back().packed;
  if (runs.size() == runs.capacity()) runs.reserve(runs.capacity() + 5);
  runs.push_back(TextRun{offset + 1, offset + 1, packed});
  return NO_ERROR;
}

// The offset must not lie inside the last run, because isolating it there would move that run's
// start and lose characters. The height is written only on success.
BrmResult DRenderEngine::ParseIconChar(uint32_t offset, DOrlaResourceManager::IconID icon, int32_t* height) {
  if (height == nullptr || canvas == nullptr || offset >= kNone) return ssViewErrInvalidParam;
  if (!runs.empty() && offset < runs.back().end) return ssViewErrInvalidParam;
  int iconWidth = 0, iconHeight = 0;
  BrmResult result = canvas->GetIconDimensions(icon, &iconWidth, &iconHeight);
  if (result != NO_ERROR) return result;
  if (runs.empty()) StartRun(offset);
  result = IsolateCharacter(offset);
  if (result == NO_ERROR) *height = iconHeight + canvas->Metrics().minimumHeightUnit;
  return result;
}

// Works out the format at an offset and makes it the canvas's current font, which the width calls
// in Parse then use. Outside the notes view the slide's title block gets style 1.
BrmResult DRenderEngine::StoreCharFormat(uint32_t offset, uint32_t charSet) {
  uint16_t slideIndex = 0, block = 0;
  uint32_t blockStart = 0, blockEnd = 0;
  BrmResult result = GetDisplayableRange(offset, &slideIndex, &block, &blockStart, &blockEnd);
  if (result != NO_ERROR) return result;
  CharFormat format{10, 0, charSet};
  if (!NotesView()) {
    ISlide* slide = nullptr;
    result = SlideOf(slideIndex, &slide);
    if (result != NO_ERROR) return result;
    uint32_t titleBlock = kNone;
    if (slide->GetTitleTextBlock(&titleBlock) == NO_ERROR && titleBlock == block) format.style = 1;
    slide->Release();
  }
  // The format holds to the end of the block at most. Parse asks again from there even if the
  // character set stays the same, because the next block may differ in style.
  formatReach = blockEnd;
  // A format equal to the last one isn't stored again, so its index stays the same and Parse can
  // go on extending the current run.
  if (formats.empty() || !(formats.back() == format)) {
    if (formats.size() == formats.capacity()) formats.reserve(formats.capacity() + 5);
    formats.push_back(format);
  }
  return ApplyFontInfo(format);
}

// Walks the characters from lineStart, storing left edge, flags and type of each one and building
// the runs, until a paragraph end, a line break, the end of the text or the first character that
// doesn't fit. On return fitted is the number of characters taken and width has been narrowed by
// the right indent.
BrmResult DRenderEngine::Parse(int32_t* width, uint32_t* fitted, bool* overflowed) {
  const int32_t gap = canvas->Metrics().thirdOfW;
  int32_t x = 0;
  uint32_t i = 0;
  uint32_t offset = lineStart;
  uint32_t previousSet = kNone;
  BrmResult result = NO_ERROR;
  *overflowed = false;
  for (;; ++i, ++offset) {
    if (i >= codes.size()) {
      bool loaded = false;
      result = LoadMoreText(offset, &loaded);
      if (result != NO_ERROR) return result;
      if (!loaded) {
        // A line without characters still gets an empty run, from which Break reads lineEnd.
        if (runs.empty()) StartRun(offset);
        break;
      }
    }
    const uint16_t code = codes[i];
    DCharType type = kOrdinary;
    uint32_t flags = 0;
    GetCharType(code, &type, &flags);
    // The paragraph is set up before the character format, because measuring its number and labels
    // switches the canvas font and StoreCharFormat then applies the text's own.
    if (i == 0) {
      result = StoreParaFormat(offset, width, &x);
      if (result != NO_ERROR) return result;
      // On the first line of a bulleted paragraph the text starts one gap after the number.
      if (firstLine != 0 && paragraph.bulleted != 0) x = numberX + numberWidth + gap;
    }
    const uint32_t set = canvas->GetCharacterSet(code);
    if (set != previousSet || offset >= formatReach) {
      result = StoreCharFormat(offset, set);
      if (result != NO_ERROR) return result;
      previousSet = set;
    }
    const uint32_t format = static_cast<uint32_t>(formats.size() - 1);
    // The end test also catches a run that doesn't reach this offset. After an isolated character
    // the empty run left behind ends exactly here, so it is extended if the format still matches.
    if (runs.empty() || runs.back().Format() != format || runs.back().end != offset) StartRun(offset);

    int32_t left = x;
    bool stop = false;
    // The ending character belongs to the line and takes a gap's width, so there is something to
    // hit or select.
    if (type == kParagraphEnd || type == kLineBreak) {
      result = IsolateCharacter(offset);
      x += gap;
      if (type == kParagraphEnd) endsParagraph = 1;
      stop = true;
    } else if (type == kTab) {
      result = IsolateCharacter(offset);
      if (result == NO_ERROR) result = GetTabStopPosition(x, fullWidth, &x);  // the indents' width
    } else {
      if (type == kNonBreakingHyphen) {
        // Replaced in the codes and in the text alike, so that it is measured as a plain hyphen;
        // its type stays kNonBreakingHyphen.
        codes[i] = u'-';
        result = text.SetUCharAt(i, '-');
      }
      int w = 0;
      if (result == NO_ERROR) result = canvas->GetCharWidth(&text, i, &w);
      // The first character is taken whatever its width, so a line moves forward even if it is
      // very narrow. Spaces and non-breaking hyphens may run over: with width 100 and x 96, a
      // letter 6 wide stops the loop, while a space is stored and x becomes 102.
      if (result == NO_ERROR && i > 0 && x + w > *width && type != kSpace && type != kNonBreakingHyphen) {
        *overflowed = true;
        break;
      }
      x += w;
      runs.back().end = offset + 1;
    }
    if (result != NO_ERROR) return result;
    // Clamping the first character to the width keeps its right edge inside, so MarkEnd doesn't
    // trim it away.
    if (i == 0) {
      left = std::min(left, *width);
      x = std::min(x, *width);
    }
    characters[i] = CharEntry{left, flags, type};
    if (stop) {
      ++i;
      break;
    }
  }
  // Closes the table, so that the right edge of character i can be read as characters[i + 1].x,
  // also for the last one.
  characters[i].x = x;
  *fitted = i;
  return NO_ERROR;
}

// An index past the loaded text gives 0, the same answer as for a character that separates
// nothing.
uint32_t DRenderEngine::CharSeparatorAt(uint32_t index) const {
  if (index >= codes.size()) return 0;
  uint32_t flags = 0;
  GetCharType(static_cast<uint16_t>(codes[index]), nullptr, &flags);
  return flags & kSeparator;
}

// Moves the end of an overflowing line back to the start of the word that was cut. If "ab cd"
// overflows at d, n is 4; the walk passes c, stops at the space if that is a separator, and leaves
// n at 3, so "cd" goes to the next line.
void DRenderEngine::Break(uint32_t* fitted, bool overflowed) {
  uint32_t n = *fitted;
  if (overflowed && n > 0 && CharSeparatorAt(n - 1) == 0) {
    const uint32_t kind = CharSeparatorAt(n);
    uint32_t w = n;
    while (w > 0 && CharSeparatorAt(w - 1) == kind) --w;
    // If the walk reaches 0, the line is a single word and stays cut where it overflowed.
    if (w > 0) {
      n = w;
      // A tab before the moved word goes with it, unless the tab is all that would be left on the
      // line.
      if (w > 1 && characters[w - 1].type == kTab) n = w - 1;
    }
  } else if (overflowed && n > 1 && characters[n - 1].type == kTab && CharSeparatorAt(n) == 0) {
    n -= 1;
  }
  TrimTextRuns(&runs, n);
  if (runs.size() > 1 && runs.back().Length() == 0) runs.pop_back();
  // Read after the trimming, so that it is the offset where the next line starts.
  lineEnd = runs.empty() ? lineStart : runs.back().end;
  *fitted = n;
}

// Trailing spaces and line endings are not visible: "ab", a space and a paragraph end give 2 of 4.
uint32_t DRenderEngine::CountVisible(uint32_t fitted) const {
  uint32_t n = fitted;
  while (n > 0 && (characters[n - 1].type == kSpace || (characters[n - 1].flags & kLineEnding) != 0)) --n;
  return n;
}

// Leaves the format applied on the canvas. The font's height includes the part below the baseline,
// so 13 with 2 below gives an ascent of 11.
BrmResult DRenderEngine::HeightOf(const CharFormat& format, int32_t* itemAscent, int32_t* itemDescent) {
  BrmResult result = ApplyFontInfo(format);
  int height = 0, below = 0;
  if (result == NO_ERROR) result = canvas->GetFontHeight(&height, &below);
  *itemAscent = height - below;
  *itemDescent = below;
  return result;
}

// Measures the font that is applied at the moment, so the caller has to apply the right one first.
BrmResult DRenderEngine::GetAppliedFontHeightComponents(uint32_t iconId, uint32_t, int32_t* fontAscent,
                                                       int32_t* fontDescent, int32_t* above, int32_t* below) {
  if (fontAscent == nullptr || fontDescent == nullptr || canvas == nullptr) return ssViewErrInvalidParam;
  int height = 0, under = 0;
  BrmResult result = canvas->GetFontHeight(&height, &under);
  if (result != NO_ERROR) return result;
  *fontAscent = height - under;
  *fontDescent = under;
  // The icon stands at least one height unit below the baseline, and the ascent is then raised to
  // hold the rest of it. A font of 11 and 2 with a unit of 1 and an icon 20 high gives descent 2
  // and ascent 18.
  if (iconId != kNoIcon) {
    int iconWidth = 0, iconHeight = 0;
    result = canvas->GetIconDimensions(static_cast<DOrlaResourceManager::IconID>(iconId), &iconWidth, &iconHeight);
    if (result != NO_ERROR) return result;
    *fontDescent = std::max(*fontDescent, canvas->Metrics().minimumHeightUnit);
    *fontAscent = std::max(*fontAscent, iconHeight - *fontDescent);
  }
  if (above != nullptr) *above = 0;
  if (below != nullptr) *below = 0;
  return NO_ERROR;
}

BrmResult DRenderEngine::GetLineHeightForSlideTitle(int32_t* out) {
  if (out == nullptr) return ssViewErrInvalidParam;
  int32_t a = 0, d = 0;
  const BrmResult result = HeightOf(CharFormat{10, 1, IBrmFontManager::kCharSetLatin}, &a, &d);
  if (result == NO_ERROR) *out = a + d;
  return result;
}

// Adds the same 4 units above and at least 5 below as a title line gets in CalcLineHeight: 11 and
// 2 with a unit of 1 give 15 + 5 = 20.
BrmResult DRenderEngine::GetSlideIconHeight(int32_t* out) {
  if (out == nullptr) return ssViewErrInvalidParam;
  const int32_t u = canvas->Metrics().minimumHeightUnit;
  int32_t a = 0, d = 0;
  const BrmResult result = HeightOf(CharFormat{10, 0, IBrmFontManager::kCharSetLatin}, &a, &d);
  if (result == NO_ERROR) *out = a + 4 * u + std::max(d, 5 * u);
  return result;
}

// Takes the largest ascent and the largest descent separately, since all items share one baseline.
// Items of 11 and 2 and of 8 and 4 make a line of 11 + 4 = 15, higher than either.
BrmResult DRenderEngine::CalcLineHeight() {
  const int32_t u = canvas->Metrics().minimumHeightUnit;
  bool measured = false;
  int32_t a = 0, d = 0;
  BrmResult result = NO_ERROR;
  auto take = [&](int32_t itemAscent, int32_t itemDescent) {
    // The first item replaces the old values instead of competing with them.
    ascent = measured ? std::max(ascent, itemAscent) : itemAscent;
    descent = measured ? std::max(descent, itemDescent) : itemDescent;
    measured = true;
  };
  for (const TextRun& run : runs) {
    if (run.Length() == 0 || run.Format() >= formats.size()) continue;
    result = HeightOf(formats[run.Format()], &a, &d);
    if (result != NO_ERROR) return result;
    take(a, d);
  }
  // Icon, number and column label stand only on a paragraph's first line and not in the notes
  // view, so other lines don't grow for them.
  if (firstLine != 0 && !NotesView()) {
    if (paragraph.title != 0) {
      result = SlideIconAscent(&a, &d);
      if (result != NO_ERROR) return result;
      take(a + 4 * u, std::max(d, 5 * u));
    }
    if (paragraph.bulleted != 0) {
      result = HeightOf(numberFormat, &a, &d);
      if (result != NO_ERROR) return result;
      take(a, d);
    }
    if (paragraph.column != kNone) {
      result = HeightOf(columnFormat, &a, &d);
      if (result != NO_ERROR) return result;
      take(a, d);
    }
  }
  // A line with nothing to measure still gets one unit of height.
  if (!measured) {
    ascent = u;
    descent = 0;
  }
  return NO_ERROR;
}

BrmResult DRenderEngine::MarkEnd(uint32_t fitted, int32_t width) {
  SplitTextRunByCharCount(&runs, visibleCount, false);
  // characters[kept].x is the right edge of the last character kept. Spaces ending at 102 in a
  // width of 100 leave the runs and are added to trimmedCount, while lineEnd, set by Break, still
  // includes them.
  uint32_t kept = fitted;
  while (kept > 0 && characters[kept].x > width) --kept;
  TrimTextRuns(&runs, kept);
  trimmedCount += fitted - kept;
  return NO_ERROR;
}

}  // namespace lanternarium
