/*
 * Carries the view's drawing requests to the canvas: filled rectangles, lines, and text with its
 * font and measurements. Positions are shifted by the origin and one pixel up and left before they
 * reach the canvas. Font requests from set_font and calc_glyph_height meet in select_font, which
 * skips the canvas call when its memo holds the same request. That works only while nothing else
 * changes the canvas font during the memo's life. Text measurement uses the font selected last, so
 * selection must come first.
 */
#include "cellarium-engine/view/CelDrawParams.h"

#include <algorithm>

#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/view/CELState.h"
#include "platform/core/VString.h"

namespace {

constexpr uint16_t kSolid = 1;
constexpr uint16_t kItalic = 0x0002;
constexpr uint16_t kNormalWeight = 400;

// Families 2 and 4 share one kind, and a value outside 1 to 5 gives no preference.
IBrmFontManager::FontKind KindOfFamily(uint8_t family) {
  switch (family) {
    case 1:
      return IBrmFontManager::kFontKindSerif;
    case 2:
    case 4:
      return IBrmFontManager::kFontKindSansSerif;
    case 3:
      return IBrmFontManager::kFontKindFixedPitch;
    case 5:
      return IBrmFontManager::kFontKindSymbol;
    default:
      return IBrmFontManager::kFontKindNone;
  }
}

uint32_t UnitsOf(const uint16_t* text) {
  uint32_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// Two records ask the canvas for the same font.
bool SameRequest(const xls_font_t& a, const xls_font_t& b) {
  // Weight matters just as bold or not, as in cel_font_spec, so 500 and 700 are the same request.
  // The record's height is not compared, because the caller compares the final size in twips.
  if (a.family != b.family || (a.weight > kNormalWeight) != (b.weight > kNormalWeight) ||
      (a.options & kItalic) != (b.options & kItalic)) {
    return false;
  }
  // Equal pointers settle the common case without reading the names, and also cover two null
  // names.
  if (a.name == b.name) return true;
  return a.name != nullptr && b.name != nullptr && ucs2_cmp(a.name, b.name) == 0;
}

}  // namespace

// Fills everything but the name, which the caller must set, as it has to own the string that the
// spec points to.
void cel_font_spec(const xls_font_t* font, IBrmFontManager::CharacterSet set, int32_t twips, DFontSpec* spec) {
  spec->characterSet = set;
  spec->kind = KindOfFamily(font->family);
  spec->size = twips;
  spec->bold = font->weight > kNormalWeight;
  spec->italic = (font->options & kItalic) != 0;
  spec->horizontalScale = 1.0f;
}

void cel_draw_table_params_t::set_origin(int32_t x, int32_t y) {
  origin_x = x;
  origin_y = y;
}

void cel_draw_table_params_t::draw_rect(int32_t x, int32_t y, int32_t width, int32_t height,
                                        const DRGBValue* colour, const DRect* clip) {
  // Sums are 64-bit so that large coordinates cannot overflow. The far edges are fixed before the
  // near ones are cut, so cutting shrinks the rectangle and does not shift it: x = -4 and width 10
  // at origin 0 span -5 to 5, and 0 to 5 is filled.
  int64_t left = int64_t{x} + origin_x - 1, top = int64_t{y} + origin_y - 1;
  int64_t right = left + width, bottom = top + height;
  left = std::max<int64_t>(left, 0);
  top = std::max<int64_t>(top, 0);
  if (clip != nullptr) {
    left = std::max<int64_t>(left, clip->x);
    right = std::min<int64_t>(right, int64_t{clip->x} + clip->width);
    top = std::max<int64_t>(top, clip->y);
    bottom = std::min<int64_t>(bottom, int64_t{clip->y} + clip->height);
  }
  if (right <= left || bottom <= top || canvas == nullptr || colour == nullptr) return;
  // A canvas is at most int-sized: larger extents are cut to what it can hold.
  constexpr int64_t kLimit = 0x3FFFFFFF;
  DRect r{static_cast<int>(std::min(left, kLimit)), static_cast<int>(std::min(top, kLimit)),
          static_cast<int>(std::min(right - left, kLimit)), static_cast<int>(std::min(bottom - top, kLimit))};
  // The canvas call takes a non-const pointer, so it gets a copy of the caller's colour.
  DRGBValue c = *colour;
  unsigned short style = kSolid;
  canvas->SetForegroundColor(&c);
  canvas->SetBrush(&style, nullptr);
  canvas->FillRect(&r, 0);
}

void cel_draw_table_params_t::draw_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t pen_width,
                                        const DRGBValue* colour, const DRect* clip) {
  if (canvas == nullptr || colour == nullptr) return;
  DPoint a{x1 + origin_x - 1, y1 + origin_y - 1};
  DPoint b{x2 + origin_x - 1, y2 + origin_y - 1};
  if (clip != nullptr) {
    for (DPoint* p : {&a, &b}) {
      // Each end is moved into the clip by itself: with a clip at 10 and width 50, an end at 100
      // becomes 60. Horizontal and vertical lines keep their direction. The clip's width and
      // height must not be negative, since std::clamp needs ordered bounds.
      p->x = std::clamp(p->x, clip->x, clip->x + clip->width);
      p->y = std::clamp(p->y, clip->y, clip->y + clip->height);
    }
  }
  DRGBValue c = *colour;
  unsigned short style = kSolid;
  canvas->SetForegroundColor(&c);
  canvas->SetPen(&style, pen_width, pen_width);
  canvas->DrawLine(&a, &b);
}

IBrmFontManager::CharacterSet cel_draw_table_params_t::character_set(uint16_t character) const {
  return font_manager != nullptr ? font_manager->GetCharacterSet(character) : IBrmFontManager::kCharSetLatin;
}

// Callers must have checked font and canvas for null, as both are used here unchecked.
BrmResult cel_draw_table_params_t::select_font(const xls_font_t* font, IBrmFontManager::CharacterSet set,
                                               uint32_t twips) {
  const int32_t size = static_cast<int32_t>(std::min<uint32_t>(twips, 0x7FFFFFFF));
  if (memo.on && memo.valid && memo.set == set && memo.twips == size && SameRequest(memo.font, *font)) {
    return NO_ERROR;
  }
  // The memo is invalid until the canvas accepts the new font; a failure part way then cannot
  // leave it vouching for a font that may no longer be selected.
  memo.valid = false;
  VString name;
  if (font->name != nullptr) {
    const BrmResult rc = name.SetString(font->name, UnitsOf(font->name), VString::kEncodingUTF16LE);
    if (rc != NO_ERROR) return rc;
  }
  DFontSpec spec{};
  cel_font_spec(font, set, size, &spec);
  spec.name = font->name != nullptr ? &name : nullptr;
  bool exact = false;
  const BrmResult rc = canvas->SetFontInTwips(spec, &exact);
  if (rc == NO_ERROR && memo.on) {
    // The whole record is replaced, which also drops the old font's metrics. The copied font still
    // points at the caller's name, so that string must stay alive as long as the memo can be
    // compared.
    memo = font_memo{true, true, *font, set, size, false, 0, 0, 0};
  }
  return rc;
}

BrmResult cel_draw_table_params_t::set_font(const CELState* state, const xls_font_t* font,
                                            IBrmFontManager::CharacterSet set, const DRGBValue* colour) {
  if (state == nullptr || font == nullptr || canvas == nullptr) return generalErrNULLPointer;
  const uint32_t divisor = font_resolution != 0 ? font_resolution : vertical_resolution;
  // Scales the height by the view's dpi over the output's resolution, with font_resolution taking
  // precedence. Height 200 at 96 dpi and 150 percent on a resolution of 72 gives 19200, then
  // 28800, then 400 twips. A zero divisor is read as 1.
  const uint32_t twips = state->zoom(font->height * state->vertical_dpi) / (divisor == 0 ? 1 : divisor);
  BrmResult rc = select_font(font, set, twips);
  if (rc == NO_ERROR && colour != nullptr) {
    DRGBValue c = *colour;
    rc = canvas->SetForegroundColor(&c);
  }
  return rc;
}

BrmResult cel_draw_table_params_t::calc_glyph_height(const CELState* state, const xls_font_t* font,
                                                     uint32_t* line_height, uint32_t* ascent, uint32_t* descent) {
  if (state == nullptr || font == nullptr || canvas == nullptr) return generalErrNULLPointer;
  // Heights are measured with the Latin set at the zoomed height alone, without set_font's
  // resolution scaling. This can leave another font on the canvas than the one used for drawing,
  // so select again before drawing text.
  BrmResult rc = select_font(font, IBrmFontManager::kCharSetLatin, state->zoom(font->height));
  if (rc != NO_ERROR) return rc;
  if (!memo.has_metrics) {
    unsigned short a = 0, d = 0, h = 0;
    rc = canvas->GetCurrentFontPropertiesInTwips(nullptr, &a, &d, &h, nullptr);
    if (rc != NO_ERROR) return rc;
    // Metrics are kept just when the memo describes the font now selected; with the memo off,
    // select_font leaves it invalid and the canvas is asked again.
    if (memo.valid) {
      memo.has_metrics = true;
      memo.ascent = a;
      memo.descent = d;
      memo.line_height = h;
    }
    if (line_height != nullptr) *line_height = h;
    if (ascent != nullptr) *ascent = a;
    if (descent != nullptr) *descent = d;
    return NO_ERROR;
  }
  if (line_height != nullptr) *line_height = memo.line_height;
  if (ascent != nullptr) *ascent = memo.ascent;
  if (descent != nullptr) *descent = memo.descent;
  return NO_ERROR;
}

BrmResult cel_draw_table_params_t::calc_str_glyph_width(const uint16_t* text, uint32_t* width) {
  if (text == nullptr || width == nullptr || canvas == nullptr) return generalErrNULLPointer;
  VString s;
  const uint32_t n = UnitsOf(text);
  BrmResult rc = s.SetString(text, n, VString::kEncodingUTF16LE);
  unsigned w = 0;
  if (rc == NO_ERROR) rc = canvas->GetTextCharsBounds(&s, 0, n, &w);
  if (rc == NO_ERROR) *width = w;
  return rc;
}

// Moves *x past the character, so that successive calls set a run from left to right. With
// measure_only the position advances the same way but nothing is drawn. If any step fails, *x
// keeps its value.
BrmResult cel_draw_table_params_t::draw_glyph_on_canvas(uint16_t character, int32_t* x, int32_t y, const DRect*,
                                                        bool measure_only) {
  if (x == nullptr || canvas == nullptr) return generalErrNULLPointer;
  if (!measure_only) {
    DPoint at{*x + origin_x - 1, y + origin_y - 1};
    const BrmResult rc = canvas->DrawUCharAt(character, &at);
    if (rc != NO_ERROR) return rc;
  }
  VString s;
  BrmResult rc = s.SetString(&character, 1, VString::kEncodingUTF16LE);
  unsigned w = 0;
  if (rc == NO_ERROR) rc = canvas->GetTextCharsBounds(&s, 0, 1, &w);
  if (rc == NO_ERROR) *x += static_cast<int32_t>(w);
  return rc;
}

BrmResult cel_draw_table_params_t::draw_string_on_canvas(const CELState* state, const xls_font_t* font,
                                                         const DRGBValue* colour, const uint16_t* text,
                                                         uint32_t count, int32_t x, int32_t y, const DRect*,
                                                         uint32_t maximum_width, uint32_t* width,
                                                         bool measure_only) {
  if (text == nullptr || width == nullptr || canvas == nullptr) return generalErrNULLPointer;
  // An empty run returns before text[0] is read to choose the character set, which then applies to
  // the whole run.
  if (count == 0) {
    *width = 0;
    return NO_ERROR;
  }
  VString s;
  BrmResult rc = s.SetString(text, count, VString::kEncodingUTF16LE);
  if (rc == NO_ERROR) rc = set_font(state, font, character_set(text[0]), colour);
  if (rc != NO_ERROR) return rc;
  unsigned w = 0;
  if (measure_only) {
    // Measuring gives the full width and ignores maximum_width.
    rc = canvas->GetTextCharsBounds(&s, 0, count, &w);
    if (rc == NO_ERROR) *width = w;
    return rc;
  }
  DPoint at{x + origin_x - 1, y + origin_y - 1};
  unsigned fitting = 0;
  // If 4 of 10 characters fit, 5 are drawn. Their measured width can then pass the limit, so the
  // reported width is capped at maximum_width.
  rc = canvas->GetCharsInWidth(&s, 0, maximum_width, &fitting);
  if (rc != NO_ERROR) return rc;
  // A partly visible character is drawn too, and the clip cuts it.
  if (fitting < count) ++fitting;
  rc = canvas->DrawCharsAt(&s, 0, fitting, &at);
  if (rc == NO_ERROR) rc = canvas->GetTextCharsBounds(&s, 0, fitting, &w);
  if (rc == NO_ERROR) *width = std::min<uint32_t>(w, maximum_width);
  return rc;
}
