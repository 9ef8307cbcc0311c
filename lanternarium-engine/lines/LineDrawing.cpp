// Drawing the held line: off screen into window 1, then copied to the screen; the model's selection
// is highlighted by splitting runs for the drawing, which the next render of the line rejoins.
#include <algorithm>

#include "lanternarium-engine/lines/DRenderEngine.h"
#include "lanternarium-engine/model/PptSelection.h"

namespace lanternarium {

namespace {

const DRGBValue kBlack{0, 0, 0, 0};

}  // namespace

BrmResult DRenderEngine::RenderLineOfText(const RenderSettings& settings, uint32_t* nextStart, int32_t* height,
                                          DrawSettings* draw) {
  if (nextStart == nullptr || height == nullptr) return ssViewErrInvalidParam;
  // Read before EnsureLine, which may lay out another line and so change both fields.
  const bool held = complete && lineStart == settings.start;
  BrmResult result = EnsureLine(settings);
  if (result != NO_ERROR) return result;
  // A kept line can still carry the splits and flags of its last drawing. They are undone first,
  // so that a selection that has since moved or vanished leaves no highlight.
  if (held) UnmarkSelectedCharacters(&runs);
  if (draw != nullptr) {
    if (draw->markSelection != 0) result = MarkSelectedCharacters();
    if (result == NO_ERROR) result = DrawLineOnScreen(*draw);
    if (result != NO_ERROR) return result;
  }
  *nextStart = lineEnd;
  *height = ascent + descent;
  return NO_ERROR;
}

// Turns the model's selection into flat offsets, splits the runs at both ends and flags the pieces
// between. With one run 10-20 and a selection 13-16, the runs become 10-13, 13-16 and 16-20, and
// the middle one is flagged. A selection that cannot be read or mapped is no error: the line is
// drawn without a highlight.
BrmResult DRenderEngine::MarkSelectedCharacters() {
  if (model == nullptr || flattener == nullptr || runs.empty()) return NO_ERROR;
  PptSelection selection{};
  if (model->GetSelection(&selection) != NO_ERROR || !IsValidSelection(&selection)) return NO_ERROR;
  if (IsSelectionInsertionPoint(selection)) return NO_ERROR;
  // Each end is placed in its own text block.
  uint32_t startBlock = 0, endBlock = 0, unused = 0;
  if (flattener->MapSlideIdToCharOffset(selection.start.slide, selection.start.block, &startBlock, &unused) != NO_ERROR ||
      flattener->MapSlideIdToCharOffset(selection.end.slide, selection.end.block, &endBlock, &unused) != NO_ERROR) {
    return NO_ERROR;
  }
  const uint32_t a = startBlock + selection.start.offset;
  const uint32_t b = endBlock + selection.end.offset;
  // The selection's start may lie after its end, so the two offsets are put in order before any
  // comparison.
  const uint32_t lo = std::min(a, b);
  const uint32_t hi = std::max(a, b);
  // Ranges are half-open, so a selection that only touches the line's first or last offset covers
  // nothing here.
  if (lo >= runs.back().end || hi <= runs.front().start) return NO_ERROR;
  SplitTextRunByOffset(&runs, lo, true);
  SplitTextRunByOffset(&runs, hi, true);
  for (TextRun& run : runs) {
    // An empty run lying on a boundary would pass both range tests, hence the length check.
    if (run.start >= lo && run.end <= hi && run.Length() > 0) run.packed |= kTextRunSelected;
  }
  return NO_ERROR;
}

// Erases and draws the visible slice of the line off screen, then copies it over in one step. The
// layout must already be in place, as both heights derive from ascent and descent.
BrmResult DRenderEngine::DrawLineOnScreen(const DrawSettings& draw) {
  if (draw.onscreenRect == nullptr || draw.offscreenRect == nullptr || canvas == nullptr) return ssViewErrInvalidParam;
  const int32_t lineHeight = ascent + descent;
  DRect off = *draw.offscreenRect;
  off.height = std::max(0, std::min(off.height, lineHeight - draw.offscreenY));
  BrmResult result = canvas->EraseRect(kDrawWindowOffscreen, off);
  if (result == NO_ERROR) result = DrawLineOffScreen(off, draw.offscreenX, draw.offscreenY);
  if (result != NO_ERROR) return result;
  DRect on = *draw.onscreenRect;
  on.height = std::max(0, std::min(on.height, lineHeight - draw.onscreenY));
  return CopyLineToScreen(off, draw.offscreenX, draw.offscreenY, on, draw.onscreenX, draw.onscreenY);
}

BrmResult DRenderEngine::CopyLineToScreen(const DRect& from, int32_t fromX, int32_t fromY, const DRect& to,
                                          int32_t toX, int32_t toY) {
  // Both offsets are positions within the line. If the buffer's left edge holds line x 20 and the
  // screen rectangle starts at line x 50, the source begins 30 to the right of from.x; y works the
  // same way.
  const DRect source{from.x + toX - fromX, from.y + toY - fromY, to.width, to.height};
  return canvas->CopyRect(kDrawWindowOffscreen, kDrawWindowOnscreen, source, DPoint{to.x, to.y});
}

BrmResult DRenderEngine::DrawSelection(const DRect& rect, int32_t xOffset, int32_t, int32_t x0, int32_t x1) {
  BrmResult result = canvas->SetForeColor(canvas->GetSelectionColor());
  // Line x becomes window x by adding rect.x and taking off the horizontal scroll. The fill takes
  // the full height of the rectangle, so runs of different font sizes get an even band.
  const DRect fill{rect.x + x0 - xOffset, rect.y, x1 - x0, rect.height};
  if (result == NO_ERROR) result = canvas->DrawFullRect(kDrawWindowOffscreen, fill);
  return result;
}

BrmResult DRenderEngine::SlideIconAscent(int32_t* iconAscent, int32_t* iconDescent) {
  const BrmResult result = ApplyFontInfo(slideNumberFormat);
  if (result != NO_ERROR) return result;
  const uint32_t icon = paragraph.hasNote != 0 ? static_cast<uint32_t>(DOrlaResourceManager::kIconNote) : kNoIcon;
  return GetAppliedFontHeightComponents(icon, slideNumberFormat.style, iconAscent, iconDescent, nullptr, nullptr);
}

// Draws the runs first and then, on a paragraph's first line outside the notes view, the slide
// icon and the labels. All of them share one baseline: an item starts ascent - a below the line's
// top, so a run with ascent 9 in a line with ascent 12 starts 3 lower.
BrmResult DRenderEngine::DrawLineOffScreen(const DRect& rect, int32_t xOffset, int32_t yOffset) {
  DRect saved{};
  BrmResult result = canvas->GetClippingRegion(kDrawWindowOffscreen, &saved);
  if (result == NO_ERROR) result = canvas->SetClippingRegion(kDrawWindowOffscreen, rect);
  if (result != NO_ERROR) return result;
  uint32_t index = 0;
  int32_t a = 0, d = 0;
  for (const TextRun& run : runs) {
    const uint32_t first = index;
    // Advanced before the skip tests, so that a skipped run still moves the character index of
    // those after it.
    index += run.Length();
    // The right edge of a run is the x of the entry after its last character, so characters needs
    // one entry more than the runs have characters.
    if (run.Length() == 0 || run.Format() >= formats.size() || index >= characters.size()) continue;
    result = HeightOf(formats[run.Format()], &a, &d);
    const bool selected = (run.packed & kTextRunSelected) != 0;
    if (result == NO_ERROR && selected) {
      result = DrawSelection(rect, xOffset, yOffset, characters[first].x, characters[index].x);
    }
    if (result != NO_ERROR) return result;
    const uint32_t type = characters[first].type;
    // These characters draw no glyph. The test comes after the selection fill, so a selected tab
    // or paragraph end is still highlighted.
    if (type == kTab || type == kParagraphEnd || type == kLineBreak) continue;
    result = canvas->SetTextColor(selected ? canvas->GetSelectedTextColor() : kBlack);
    if (result == NO_ERROR) {
      result = canvas->DrawChars(kDrawWindowOffscreen, &text, first, run.Length(), rect.x + characters[first].x - xOffset,
                                 rect.y + ascent - a - yOffset);
    }
    if (result != NO_ERROR) return result;
  }
  if (firstLine != 0 && !NotesView()) {
    if (paragraph.title != 0) {
      result = SlideIconAscent(&a, &d);
      if (result == NO_ERROR) {
        result = DrawSlideAndNoteIcons(DPoint{rect.x + slideIconX - xOffset, rect.y + ascent - a - yOffset},
                                       slideIconWidth, a);
      }
    }
    const struct {
      bool shown;
      const CharFormat& format;
      VString& label;
      int32_t x;
    } labels[] = {{paragraph.bulleted != 0, numberFormat, numberText, numberX},
                  {paragraph.column != kNone, columnFormat, columnText, columnX}};
    for (const auto& label : labels) {
      // Tested at the top of each pass, so a failure while drawing the icon or the previous label
      // stops the loop.
      if (result != NO_ERROR) return result;
      if (!label.shown || label.label.GetNumChars() == 0) continue;
      result = HeightOf(label.format, &a, &d);
      if (result == NO_ERROR) result = canvas->SetTextColor(kBlack);
      if (result == NO_ERROR) {
        result = canvas->DrawChars(kDrawWindowOffscreen, &label.label, 0, label.label.GetNumChars(),
                                   rect.x + label.x - xOffset, rect.y + ascent - a - yOffset);
      }
    }
  }
  if (result != NO_ERROR) return result;
  return canvas->SetClippingRegion(kDrawWindowOffscreen, saved);
}

BrmResult DRenderEngine::DrawSlideAndNoteIcons(const DPoint& at, int32_t width, int32_t iconAscent) {
  const int32_t u = canvas->Metrics().minimumHeightUnit;
  // Of the width, 3 units go to each slanted side, 2 to the right-hand bar and 1 stays free. With
  // u = 1 and width 29, d is 20, the right side stands at x + 26 and its bar ends at x + 28.
  const int32_t d = width - 9 * u;
  const int32_t x = at.x;
  const int32_t y = at.y;
  const int32_t a = iconAscent;
  BrmResult result = canvas->SetForeColor(kBlack);
  if (result == NO_ERROR) result = canvas->SetTextColor(kBlack);
  // The top edge, the left side and four slanted corners. The bottom and right edges are missing
  // here because the two filled bars below form them.
  const DPoint lines[][2] = {
      {{x + 3 * u, y}, {x + 3 * u + d, y}},
      {{x + 3 * u, y}, {x, y + 3 * u}},
      {{x, y + 3 * u}, {x, y + a}},
      {{x + 3 * u, y + a + 3 * u}, {x, y + a}},
      {{x + 3 * u + d, y + a + 3 * u}, {x + 6 * u + d, y + a}},
      {{x + 6 * u + d, y + 3 * u}, {x + 3 * u + d, y}},
  };
  for (const auto& line : lines) {
    if (result == NO_ERROR) result = canvas->DrawLine(kDrawWindowOffscreen, line[0], line[1]);
  }
  if (result == NO_ERROR) result = canvas->DrawFullRect(kDrawWindowOffscreen, DRect{x + 3 * u, y + a + 3 * u, d, 2 * u});
  if (result == NO_ERROR) result = canvas->DrawFullRect(kDrawWindowOffscreen, DRect{x + 6 * u + d, y + 3 * u, 2 * u, a - 3 * u});
  if (result == NO_ERROR) result = ApplyFontInfo(slideNumberFormat);
  if (result == NO_ERROR && slideNumberText.GetNumChars() > 0) {
    // The number is centred within d and shifted one unit right: with u = 1, d = 20 and a number 8
    // wide it starts at x + 10.
    result = canvas->DrawChars(kDrawWindowOffscreen, &slideNumberText, 0, slideNumberText.GetNumChars(),
                               x + 4 * u + (d - slideNumberWidth) / 2, y);
  }
  // The note icon sits at its place on the line, shifted as the slide icon is.
  if (result == NO_ERROR && paragraph.hasNote != 0) {
    result = canvas->DrawIconImage(kDrawWindowOffscreen, DOrlaResourceManager::kIconNote,
                                   DPoint{x - slideIconX + noteIconX, y});
  }
  return result;
}

}  // namespace lanternarium
