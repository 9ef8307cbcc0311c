// Where a character of the held line sits, which character lies under an x, the caret's height and
// the line's first word.
#include <algorithm>

#include "lanternarium-engine/lines/DRenderEngine.h"

namespace lanternarium {

// Walks the runs, counting characters, until the index falls inside one. With runs 100-103 and
// 103-110, index 4 is the second character of the second run, offset 104. An index past the last
// character gives the end of the last run.
BrmResult DRenderEngine::MapLineCharIndexToDomainCharOffset(uint32_t index, uint32_t* offset) const {
  if (offset == nullptr) return ssViewErrInvalidParam;
  if (runs.empty()) {
    *offset = lineStart;
    return NO_ERROR;
  }
  uint32_t before = 0;
  for (const TextRun& run : runs) {
    if (index < before + run.Length()) {
      *offset = run.start + (index - before);
      return NO_ERROR;
    }
    before += run.Length();
  }
  *offset = runs.back().end;
  return NO_ERROR;
}

// The reverse mapping. An offset inside no run gives the total character count, which is the index
// of the entry that closes the line.
uint32_t DRenderEngine::LineIndexOfOffset(uint32_t offset) const {
  uint32_t before = 0;
  for (const TextRun& run : runs) {
    if (offset >= run.start && offset < run.end) return before + (offset - run.start);
    before += run.Length();
  }
  return before;
}

BrmResult DRenderEngine::GetVerticalCursorPosition(uint32_t offset, int32_t* height, int32_t* top) {
  if (height == nullptr || top == nullptr) return ssViewErrInvalidParam;
  if (runs.empty()) {
    *height = ascent + descent;
    *top = 0;
    return NO_ERROR;
  }
  const TextRun* chosen = &runs.front();
  for (const TextRun& run : runs) {
    // The strict comparison makes a caret on a run boundary take the height of the text before it:
    // with runs 0-5 and 5-9, offset 5 picks the first. At the line's start no run qualifies and
    // the first one stands.
    if (run.start < offset) chosen = &run;
  }
  if (chosen->Format() >= formats.size()) return ssViewErrInvalidParam;
  int32_t a = 0, d = 0;
  const BrmResult result = HeightOf(formats[chosen->Format()], &a, &d);
  if (result != NO_ERROR) return result;
  *height = a + d;
  *top = ascent - a;
  return NO_ERROR;
}

BrmResult DRenderEngine::GetTapCharType(uint32_t, TapCharType* tap) const {
  if (tap == nullptr) return ssViewErrInvalidParam;
  *tap = kTapNone;
  return NO_ERROR;
}

BrmResult DRenderEngine::GetClosestOffsetFromPosition(int32_t* x, bool allowAfterLineEnd, uint32_t* offset,
                                                      TapCharType* tap, uint32_t* tapOffset) {
  if (x == nullptr || offset == nullptr) return ssViewErrInvalidParam;
  const uint32_t total = CountTextRunCharacters(runs);
  if (tap != nullptr) {
    *tap = kTapNone;
    const int32_t textX = characters.empty() ? 0 : characters[0].x;
    if (firstLine != 0 && paragraph.title != 0 && *x >= slideIconX && *x < textX) {
      *tap = kTapSlideIcon;
    } else if (firstLine != 0 && paragraph.hasNote != 0) {
      int iconWidth = 0, iconHeight = 0;
      const BrmResult result = canvas->GetIconDimensions(DOrlaResourceManager::kIconNote, &iconWidth, &iconHeight);
      if (result != NO_ERROR) return result;
      if (*x > noteIconX && *x < noteIconX + iconWidth) *tap = kTapNoteIcon;
    }
    // Receives the offset of the line's first character whichever icon was hit, or none.
    if (tapOffset != nullptr) MapLineCharIndexToDomainCharOffset(0, tapOffset);
  }
  // The extra entry holds the right edge of the last character, read below as characters[k + 1]
  // and again when the caret ends up at total.
  if (characters.size() < total + 1) return ssViewErrInvalidParam;
  uint32_t caret = total;
  for (uint32_t k = 0; k < total; ++k) {
    const int32_t left = characters[k].x;
    const int32_t right = characters[k + 1].x;
    if (right > *x) {
      // The caret goes to the nearer side of the character. For one spanning 10 to 16, x 12 lands
      // before it and x 13 after it. An x left of the text gives 0, and one beyond it leaves the
      // caret at total.
      caret = *x >= left + (right - left) / 2 ? k + 1 : k;
      break;
    }
  }
  // Steps back over a paragraph end or line break, since a caret behind it would belong to the
  // next line.
  if (!allowAfterLineEnd && caret > 0 && (characters[caret - 1].flags & kLineEnding) != 0) --caret;
  if (caret == 0) {
    MapLineCharIndexToDomainCharOffset(0, offset);
  } else {
    // Taken as one past the character on the left, which keeps the caret with that character even
    // if the next run does not start where this one ends.
    MapLineCharIndexToDomainCharOffset(caret - 1, offset);
    *offset += 1;
  }
  *x = characters[caret].x;
  return NO_ERROR;
}

BrmResult DRenderEngine::GetPointInfo(const RenderSettings& settings, uint32_t* offset, int32_t* x,
                                      bool allowAfterLineEnd, int32_t* caretHeight, int32_t* caretTop,
                                      TapCharType* tap, uint32_t* tapOffset) {
  if (offset == nullptr || x == nullptr) return ssViewErrInvalidParam;
  BrmResult result = EnsureLine(settings);
  if (result != NO_ERROR) return result;
  // The incoming offset picks the direction: kNone looks up the offset nearest to x, anything else
  // looks up the x of that offset. Callers must therefore set it before the call.
  if (*offset == kNone) {
    result = GetClosestOffsetFromPosition(x, allowAfterLineEnd, offset, tap, tapOffset);
  } else {
    const uint32_t index = LineIndexOfOffset(*offset);
    if (index >= characters.size()) return ssViewErrIndexOutOfRange;
    *x = characters[index].x;
    if (tap != nullptr) *tap = kTapNone;
    if (tapOffset != nullptr) *tapOffset = *offset;
  }
  if (result == NO_ERROR && caretHeight != nullptr && caretTop != nullptr) {
    result = GetVerticalCursorPosition(*offset, caretHeight, caretTop);
  }
  return result;
}

// Widens from index both ways while the neighbours are of the same kind, separators or not. In "ab
// cd", index 3 gives 2 to 4 with separator set. The limit holds back only the forward search; both
// stop at the loaded text.
void DRenderEngine::GetWordBounds(uint32_t index, uint32_t limit, uint32_t* start, uint32_t* end,
                                  bool* separator) const {
  const uint32_t kind = CharSeparatorAt(index);
  const uint32_t known = static_cast<uint32_t>(codes.size());
  uint32_t e = index + 1;
  while (e < limit && e < known && CharSeparatorAt(e) == kind) ++e;
  uint32_t s = index;
  while (s > 0 && s - 1 < known && CharSeparatorAt(s - 1) == kind) --s;
  if (start != nullptr) *start = s;
  if (end != nullptr) *end = std::max(e, index + 1);
  if (separator != nullptr) *separator = kind != 0;
}

BrmResult DRenderEngine::IsLineBreakable(const RenderSettings& settings, bool* breakable, uint32_t* wordEnd) {
  if (breakable == nullptr || wordEnd == nullptr) return ssViewErrInvalidParam;
  const BrmResult result = EnsureLine(settings);
  if (result != NO_ERROR) return result;
  const uint32_t held = CountTextRunCharacters(runs) + trimmedCount;
  uint32_t end = 0;
  bool separator = false;
  // The search may look one character past the line, which shows whether the first word goes on.
  // With 5 characters held, a word ending there gives 5, while a longer one gives 6 and counts as
  // unbreakable.
  GetWordBounds(0, held + 1, nullptr, &end, &separator);
  // A line that opens with a separator can be broken right at its start.
  if (separator) {
    *wordEnd = lineStart;
  } else if (end <= held && end < codes.size()) {
    *wordEnd = lineStart + end;
  } else {
    *wordEnd = kNone;
  }
  *breakable = *wordEnd != kNone;
  return NO_ERROR;
}

}  // namespace lanternarium
