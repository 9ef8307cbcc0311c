// Hit testing and caret geometry of one prepared line: an x position turned into the closest
// document offset and back, the caret's height and top inside the line, and what kind of object a
// tapped character is.
#include <algorithm>

#include "lettrino-engine/lines/DRenderEngine.h"

namespace lettrino {

namespace linehittesting {

constexpr uint32_t kDisplayFieldResult = 2;

}  // namespace linehittesting

// Works in two directions, chosen by *offset on entry. The line is prepared again only when story
// or start differ, but it is aligned on each call, since the positions depend on the width asked
// for.
BrmResult DRenderEngine::GetPointInfo(const RenderSettings& settings, uint32_t* offset, int32_t* x, bool afterEnd,
                                      int32_t* caretHeight, int32_t* caretTop, uint32_t* tapType,
                                      uint32_t* tapOffset) {
  if (settings.lineStart == kNoLine || offset == nullptr || x == nullptr) return wpViewErrInvalidParam;
  if (provider == nullptr || canvasManager == nullptr) return wpViewErrInvalidParam;
  BrmResult result = NO_ERROR;
  if (settings.story != line.story || settings.lineStart != lineStart) result = PreRenderLine(settings);
  if (result == NO_ERROR) result = ApplyJustification(settings.width);
  if (result != NO_ERROR) return result;
  uint32_t type = kTapText, tapped = kNoLine;
  if (*offset == kNoLine) {
    result = GetClosestOffsetFromPosition(x, afterEnd, offset, &type, &tapped);
    if (result != NO_ERROR) return result;
  } else {
    uint32_t index = 0;
    bool inside = false;
    for (const TextRun& run : runs) {
      // With runs 10 to 15 and 20 to 25, offset 12 gives index 2, while hidden offset 17 stops at
      // index 5, the first character of the second run. An offset behind the line keeps the full
      // sum and gets the line's end.
      if (*offset < run.start) break;  // before the line, or in hidden text between two runs
      if (*offset < run.end) {
        index += *offset - run.start;
        inside = true;
        break;
      }
      index += run.end - run.start;
    }
    index = std::min<uint32_t>(index, static_cast<uint32_t>(chars.empty() ? 0 : chars.size() - 1));
    *x = chars.empty() ? 0 : chars[index].x;
    // An offset that no run holds keeps the text type, as the index then belongs to another
    // character.
    if (inside) {
      result = GetTapCharType(index, &type);
      if (result != NO_ERROR) return result;
    }
    tapped = *offset;
  }
  if (tapType != nullptr) *tapType = type;
  if (tapOffset != nullptr) *tapOffset = tapped;
  // Caret geometry is worked out only on request, because it changes the applied font.
  if (caretHeight == nullptr && caretTop == nullptr) return NO_ERROR;
  int32_t height = 0, top = 0;
  // In the lookup direction this already uses the offset just found.
  result = GetVerticalCursorPosition(*offset, &height, &top);
  if (caretHeight != nullptr) *caretHeight = height;
  if (caretTop != nullptr) *caretTop = top;
  return result;
}

// Finds the nearest character boundary and, separately, the character under x. The two can differ:
// a tap on the right half of a picture puts the caret behind it but still reports the picture.
BrmResult DRenderEngine::GetClosestOffsetFromPosition(int32_t* x, bool afterEnd, uint32_t* offset, uint32_t* tapType,
                                                      uint32_t* tapOffset) {
  if (x == nullptr || offset == nullptr) return wpViewErrInvalidParam;
  *offset = kNoLine;
  if (tapOffset != nullptr) *tapOffset = kNoLine;
  if (tapType != nullptr) *tapType = kTapText;
  // Keeps one entry in reserve, since each character's right edge is the x of the next one.
  const uint32_t count = std::min<uint32_t>(RunLengths(), chars.empty() ? 0 : static_cast<uint32_t>(chars.size() - 1));
  uint32_t index = count, tappedIndex = kNoLine, tapped = kTapText;
  // These starting values stand when x is right of all characters: the caret goes behind the last
  // one.
  bool after = count > 0;
  for (uint32_t k = 0; k < count; ++k) {
    const int32_t left = chars[k].x, right = chars[k + 1].x;
    if (*x >= left && *x < right) {
      uint32_t type = kTapText;
      const BrmResult result = GetTapCharType(k, &type);
      if (result != NO_ERROR) return result;
      if (type != kTapText) {
        tapped = type;
        tappedIndex = k;
      }
    }
    if (*x < right) {
      // For a character from 10 to 20, x 14 gives the place before it and x 15 the place behind
      // it. An x left of the line gives index 0.
      const bool rightHalf = *x >= left + (right - left) / 2;
      index = rightHalf ? k + 1 : k;
      after = rightHalf;
      break;
    }
  }
  // The place behind an end mark is where the next line starts, so unless afterEnd is set the
  // caret steps back in front of the mark.
  if (!afterEnd && after && index > 0) {
    const uint32_t type = chars[index - 1].charType;
    if (IsEndMark(index - 1) || type == IDataProvider::kCharPageBreak || type == IDataProvider::kCharColumnBreak) {
      --index;
      after = false;
    }
  }
  if (!chars.empty()) *x = chars[std::min<uint32_t>(index, static_cast<uint32_t>(chars.size() - 1))].x;
  // The document offset of a character index: found through the runs, so that hidden text between
  // runs is stepped over; behind the last character of a run with the after mark.
  auto offsetOf = [&](uint32_t i) {
    uint32_t sum = 0;
    for (const TextRun& run : runs) {
      const uint32_t length = run.end - run.start;
      if (i < sum + length) return run.start + (i - sum);
      sum += length;
    }
    return runs.empty() ? line.lineStart : runs.back().end;
  };
  // The side matters where hidden text separates two runs. With runs 10 to 15 and 20 to 25, index
  // 5 gives 15 when reached from the left character and 20 when reached from the right one.
  if (count == 0) {
    *offset = runs.empty() ? line.lineStart : runs.front().start;
  } else if (after) {
    *offset = offsetOf(index - 1) + 1;
  } else {
    *offset = offsetOf(index);
  }
  if (tappedIndex != kNoLine) {
    if (tapType != nullptr) *tapType = tapped;
    if (tapOffset != nullptr) *tapOffset = offsetOf(tappedIndex);
  }
  return NO_ERROR;
}

BrmResult DRenderEngine::GetTapCharType(uint32_t index, uint32_t* tapType) const {
  if (tapType == nullptr) return wpViewErrInvalidParam;
  *tapType = kTapText;
  // An index behind the last character counts as plain text, not as an error.
  if (index >= chars.size()) return NO_ERROR;
  const CharInfo& c = chars[index];
  switch (c.charType) {
    case IDataProvider::kCharPicture: {
      const GraphicInfo* picture = GraphicAt(index);
      if (picture == nullptr || picture->graphic.kind == GraphicType::kNone) {
        *tapType = kTapEmptyPicture;
        return NO_ERROR;
      }
      // A picture with content goes on to the icon and field tests below.
      break;
    }
    case IDataProvider::kCharFootnoteReference:
      *tapType = kTapFootnote;
      return NO_ERROR;
    case IDataProvider::kCharEndnoteReference:
      *tapType = kTapEndnote;
      return NO_ERROR;
    case IDataProvider::kCharCommentReference:
      *tapType = kTapComment;
      return NO_ERROR;
    default:
      break;
  }
  // Icons come before the field flag, so an object inside a field result is reported as the
  // object.
  if (c.iconId == 3) {
    *tapType = kTapDrawnObject;
  } else if (c.iconId == 4) {
    *tapType = kTapUnsupported;
  } else if ((c.displayFlags & linehittesting::kDisplayFieldResult) != 0) {
    *tapType = kTapFieldResult;
  }
  return NO_ERROR;
}

// Uses the same baseline sum as DrawRun, but relative to the line's top. A line without runs or
// formats gives its whole ascent and descent.
BrmResult DRenderEngine::GetVerticalCursorPosition(uint32_t offset, int32_t* caretHeight, int32_t* caretTop) {
  if (caretHeight == nullptr || caretTop == nullptr) return wpViewErrInvalidParam;
  if (runs.empty() || formats.empty()) {
    *caretHeight = ascent + descent;
    *caretTop = spaceAbove;
    return NO_ERROR;
  }
  if (startsWithBreak) {
    *caretHeight = M().singleLineHeight;
    *caretTop = spaceAbove;
    return NO_ERROR;
  }
  size_t run = 0;
  // At a border the caret takes the height of the run before it: with runs starting at 10 and 15,
  // offset 15 picks the first and 16 the second.
  if (runs.size() > 1 && offset > runs[1].start) {
    for (size_t r = 0; r < runs.size(); ++r)
      if (runs[r].start < offset) run = r;
  }
  const uint32_t index = std::min<uint32_t>(runs[run].Format(), static_cast<uint32_t>(formats.size() - 1));
  // The caret is as tall as the run's font at its own size, whatever the line's shrinking.
  const float scale = formats[index].scale;
  formats[index].scale = 1.0f;
  // Marks that no font is applied, so that the font is set again at the changed scale even if this
  // format was the last one used.
  appliedFont = 0x7fff;
  BrmResult result = ApplyFontInfo(index);
  int32_t up = 0, down = 0, raise = 0, drop = 0;
  if (result == NO_ERROR) result = GetAppliedFontHeightComponents(0, &up, &down, &raise, &drop);
  // Put back before the result is tested, so that a failure does not leave the shared format at
  // full size.
  formats[index].scale = scale;
  // The canvas now holds the unshrunk font, and the next drawing must not take it for the line's
  // own.
  appliedFont = 0x7fff;
  if (result != NO_ERROR) return result;
  *caretHeight = up + down;
  *caretTop = spaceAbove + ascent + drop - up - raise;
  return NO_ERROR;
}

}  // namespace lettrino
