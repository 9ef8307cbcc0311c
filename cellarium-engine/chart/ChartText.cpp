// Titles, axis titles and axis labels: a plain string with a font per character set, a string
// aligned on a point and cut with "..." to a width, and a string down the page one character per
// line for vertical axis titles.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "cellarium-engine/chart/CELChart.h"
#include "cellarium-engine/chart/ChartNumbers.h"
#include "cellarium-engine/util/Ucs2.h"
#include "platform/core/VString.h"

namespace {

constexpr uint16_t kDot = '.';
const uint16_t kEllipsis[] = {'.', '.', '.'};
constexpr uint32_t kEllipsisUnits = 3;

// Values other than top and middle map to the bottom anchor. draw_string_aligned calls this only
// for values up to CHART_VALIGN_BOTTOM; with a larger one the canvas keeps the anchor it already
// had.
CanvasTextAnchorPoint AnchorFor(uint32_t valign) {
  switch (valign) {
    case CHART_VALIGN_TOP: return kTextAnchorTop;
    case CHART_VALIGN_MIDDLE: return kTextAnchorMiddle;
    default: return kTextAnchorBottom;
  }
}

}  // namespace

// Without a font manager each character counts as Latin, so draw_string always takes its
// single-run path.
IBrmFontManager::CharacterSet CELChart::character_set(uint16_t c) const {
  return font_manager_ != nullptr ? font_manager_->GetCharacterSet(c) : IBrmFontManager::kCharSetLatin;
}

BrmResult CELChart::draw_string(const uint16_t* text, DRGBValue colour, int32_t x, int32_t y, uint32_t points,
                                bool bold) {
  if (canvas == nullptr || text == nullptr) return generalErrNULLPointer;
  // The colour is set before the empty-string check, so drawing an empty string still changes the
  // canvas's foreground colour.
  BrmResult rc = canvas->SetForegroundColor(&colour);
  if (rc != NO_ERROR || text[0] == 0) return rc;
  const uint32_t n = ucs2_len(text);
  const IBrmFontManager::CharacterSet first = character_set(text[0]);
  uint32_t same = 1;
  while (same < n && character_set(text[same]) == first) ++same;
  // The whole string shares one character set, so one font serves it and a single canvas call
  // draws it.
  if (same == n) {
    rc = set_font(points, bold, first);
    if (rc != NO_ERROR) return rc;
    VString s;
    rc = s.SetString(text, n, VString::kEncodingUTF16LE);
    if (rc != NO_ERROR) return rc;
    DPoint at{x, y};
    return canvas->DrawCharsAt(&s, 0, n, &at);
  }
  // With mixed character sets each character gets its own font, and x moves on by the width
  // measured in that font, so set_font must come before the measuring. From x = 10 with widths 7
  // and 12, the characters land at 10 and 17 and the next one at 29.
  for (uint32_t i = 0; i < n; ++i) {
    rc = set_font(points, bold, character_set(text[i]));
    unsigned int width = 0;
    if (rc == NO_ERROR) rc = canvas->GetUCharPixWidth(text[i], &width);
    DPoint at{x, y};
    if (rc == NO_ERROR) rc = canvas->DrawUCharAt(text[i], &at);
    if (rc != NO_ERROR) return rc;
    x = chart_to_int(static_cast<double>(x) + width);
  }
  return NO_ERROR;
}

BrmResult CELChart::draw_string_aligned(const uint16_t* text, const DPoint& at, uint32_t points, uint32_t halign,
                                        uint32_t valign, uint32_t max_width) {
  if (canvas == nullptr || text == nullptr) return generalErrNULLPointer;
  VString s;
  BrmResult rc = s.SetString(text, ucs2_len(text), VString::kEncodingUTF16LE);
  // Measured in the font it is drawn in, so that centred text sits in the middle.
  if (rc == NO_ERROR) rc = set_font(points, false);
  if (rc != NO_ERROR) return rc;
  // A max_width of 0 means no limit. Otherwise a string that does not fit whole is shortened so
  // that the dots fit too: with a limit of 100 and dots 12 wide, the text gets 88.
  if (max_width != 0) {
    unsigned int fitting = 0;
    rc = canvas->GetCharsInWidth(&s, 0, max_width, &fitting);
    if (rc != NO_ERROR) return rc;
    if (fitting < s.GetNumChars()) {
      VString dots;
      rc = dots.SetString(kEllipsis, kEllipsisUnits, VString::kEncodingUTF16LE);
      unsigned int dots_width = 0;
      if (rc == NO_ERROR) rc = canvas->GetTextCharsBounds(&dots, 0, kEllipsisUnits, &dots_width);
      unsigned int kept = 0;
      // When the dots alone fill the width or exceed it, kept stays 0 and only the dots are drawn.
      // The check also keeps the unsigned subtraction from wrapping.
      if (rc == NO_ERROR && dots_width < max_width) rc = canvas->GetCharsInWidth(&s, 0, max_width - dots_width, &kept);
      if (rc != NO_ERROR) return rc;
      std::vector<uint16_t> cut(text, text + std::min<uint32_t>(kept, s.GetNumChars()));
      cut.insert(cut.end(), kEllipsis, kEllipsis + kEllipsisUnits);
      rc = s.SetString(cut.data(), static_cast<unsigned>(cut.size()), VString::kEncodingUTF16LE);
      if (rc != NO_ERROR) return rc;
    }
  }
  unsigned int width = 0;
  rc = canvas->GetTextCharsBounds(&s, 0, s.GetNumChars(), &width);
  if (rc != NO_ERROR) return rc;
  int32_t x = at.x;
  // The halving is integer division: a width of 15 centred on 100 starts at 93. Going through
  // double keeps the signed x from being converted to unsigned when a width is subtracted.
  if (halign == CHART_HALIGN_CENTRE) x = chart_to_int(static_cast<double>(x) - width / 2);
  if (halign == CHART_HALIGN_RIGHT) x = chart_to_int(static_cast<double>(x) - width);
  if (valign <= CHART_VALIGN_BOTTOM) {
    rc = canvas->SetTextAnchorPoint(AnchorFor(valign));
    if (rc != NO_ERROR) return rc;
  }
  // draw_string needs zero-terminated text, and s may now hold the shortened string instead of the
  // caller's, so its units are copied out with one extra for the terminator.
  std::vector<uint16_t> drawn(s.GetNumChars() + 1, 0);
  for (unsigned i = 0; i < s.GetNumChars(); ++i) drawn[i] = s.GetUCharAt(i);
  return draw_string(drawn.data(), kChartBlack, x, at.y, points, false);
}

BrmResult CELChart::draw_string_vertical(const uint16_t* text, const DPoint& at, uint32_t points, uint32_t valign,
                                         uint32_t max_height) {
  if (canvas == nullptr || text == nullptr) return generalErrNULLPointer;
  BrmResult rc = canvas->SetTextAnchorPoint(kTextAnchorBottom);
  if (rc == NO_ERROR) rc = set_font(points, false);
  unsigned short ascent = 0;
  unsigned short descent = 0;
  unsigned short line_height = 0;
  bool scalable = false;
  if (rc == NO_ERROR) rc = canvas->GetCurrentFontProperties(nullptr, &ascent, &descent, &line_height, &scalable);
  if (rc != NO_ERROR) return rc;
  // A font without height would stack every character on one spot.
  const int64_t h = static_cast<int64_t>(line_height) - 1;
  if (h <= 0) return NO_ERROR;
  const int64_t length = ucs2_len(text);
  int64_t drawn = length;
  int64_t total = length * h;
  bool cut = false;
  // Dots are spaced half a line apart, so three of them take 3 * (h / 2). With h = 12, ten
  // characters and a limit of 100, the text needs 120; the dots reserve 18, (100 - 18) / 12 keeps
  // 6 characters, and 72 + 18 stays within the limit.
  if (max_height != 0 && total > max_height) {
    const int64_t dots_room = 3 * (h / 2);
    drawn = max_height > dots_room ? (max_height - dots_room) / h : 0;
    total = drawn * h;
    cut = true;
  }
  int64_t y = at.y;
  if (valign == CHART_VALIGN_MIDDLE) y -= total / 2;
  if (valign == CHART_VALIGN_BOTTOM) y -= total;
  for (int64_t i = 0; i < drawn; ++i) {
    rc = set_font(points, false, character_set(text[i]));
    unsigned int width = 0;
    if (rc == NO_ERROR) rc = canvas->GetUCharPixWidth(text[i], &width);
    DPoint p{chart_to_int(static_cast<double>(at.x) - width / 2), chart_to_int(static_cast<double>(y))};
    if (rc == NO_ERROR) rc = canvas->DrawUCharAt(text[i], &p);
    if (rc != NO_ERROR) return rc;
    y += h;
  }
  if (!cut) return NO_ERROR;
  // After the last kept character y stands a full line further down, while dots need only half a
  // line, so half is taken back. Starting at 50 with h = 12 and 6 kept, y goes from 122 to 116 and
  // the dots land at 116, 122 and 128.
  if (y >= h) y -= h / 2;
  // The dots use the font of the first character left out. The index is in range because a cut
  // keeps fewer characters than the text has: drawn * h is at most max_height, which is below
  // length * h.
  rc = set_font(points, false, character_set(text[drawn]));
  unsigned int width = 0;
  if (rc == NO_ERROR) rc = canvas->GetUCharPixWidth(kDot, &width);
  for (int dot = 0; dot < 3 && rc == NO_ERROR; ++dot) {
    DPoint p{chart_to_int(static_cast<double>(at.x) - width / 2), chart_to_int(static_cast<double>(y))};
    rc = canvas->DrawUCharAt(kDot, &p);
    y += h / 2;
  }
  return rc;
}
