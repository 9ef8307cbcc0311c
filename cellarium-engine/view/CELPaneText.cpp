// One cell's content on the canvas: its display text placed by alignment with its pad, on the
// bottom of its rectangle, underlined when the font says so, and word-wrapped into lines.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/view/CELPane.h"
#include "cellarium-engine/view/CelDrawParams.h"
#include "cellarium-engine/view/CellDisplayText.h"
#include "cellarium-engine/view/WordBreaks.h"

namespace {

constexpr uint8_t kAlignLeft = 1;
constexpr uint8_t kAlignCentre = 2;
constexpr uint8_t kAlignRight = 3;
constexpr uint16_t kLineFeed = 0x000A;
constexpr uint16_t kNormalWeight = 400;

enum class Placement { kLeft, kCentre, kRight, kRightByContent };

const xls_basic_value_t* BasicOf(const xls_cell_t* cell) {
  const xls_basic_value_t* basic = nullptr;
  if (cell == nullptr || xls_basic_value(&cell->value, &basic) != NO_ERROR) return nullptr;
  return basic;
}

bool IsTextFormat(const uint16_t* format) { return format != nullptr && format[0] == '@' && format[1] == 0; }

// An explicit alignment wins, then the text format @, which puts even numbers on the left, and
// last the type of the value. An array is judged by its first element, and an empty one goes left.
Placement PlacementOf(const xls_read_cell_info& info, const xls_basic_value_t* value) {
  switch (info.alignment & 7) {
    case kAlignRight:
      return Placement::kRight;
    case kAlignCentre:
      return Placement::kCentre;
    case kAlignLeft:
      return Placement::kLeft;
    default:
      break;
  }
  if (IsTextFormat(info.format)) return Placement::kLeft;
  const xls_basic_value_t* shown = value;
  if (shown != nullptr && shown->type == XLS_VALUE_ARRAY) {
    shown = shown->array->rows > 0 && shown->array->columns > 0 ? shown->array->elements : nullptr;
  }
  if (shown == nullptr) return Placement::kLeft;
  switch (shown->type) {
    case XLS_VALUE_INTEGER:
    case XLS_VALUE_NUMBER:
      return Placement::kRightByContent;
    case XLS_VALUE_ERROR:
    case XLS_VALUE_BOOLEAN:
      return Placement::kCentre;
    default:
      return Placement::kLeft;
  }
}

// The terminator counts as a candidate, which guarantees that the scan in cel_multiline_next ends.
bool IsCandidate(uint16_t c) { return c == 0 || c == kLineFeed || cel_is_break_space(c) || cel_is_break_punctuation(c); }

}  // namespace

BrmResult CELPane::draw_cell_content(xls_sheet_t* sheet, const cell_t& cell, const rect_t& text_rect,
                                     const rect_t& cell_rect, const DRect* clip) {
  if (clip == nullptr) return generalErrNULLPointer;
  cel_read_cell_scope read;
  BrmResult rc = read.read(sheet, cell.column, cell.row, kReadCell | kReadNumberFormat | kReadFont | kReadXf, locale);
  if (rc != NO_ERROR) return rc;
  if (!read.exists() || read.info.cell == nullptr || read.info.font == nullptr) return NO_ERROR;
  // The cell's interior, without the grid lines, under the mapping of the drawing context.
  DRect inside{clip->x - scroll_x, clip->y - scroll_y, clip->width - 1, clip->height - 1};
  if (inside.width <= 0 || inside.height <= 0) return NO_ERROR;
  ICanvas* canvas = state->params->canvas;
  DRect saved{};
  canvas->GetClipRect(&saved);
  // From here to the restore at the end there is no early return; errors travel in rc so that the
  // saved clip is put back.
  canvas->SetClipRect(&inside);
  cel_multiline_t ml{};
  rc = cel_multiline_init(&ml, state, &read.info, static_cast<uint32_t>(std::max(text_rect.x2 - text_rect.x1, 0)));
  BrmResult broken = NO_ERROR;
  // The breaker returns false both at the end of the text and on failure, so an error comes back
  // separately through broken.
  const bool has_line = rc == NO_ERROR && cel_multiline_next(&ml, &broken);
  if (rc == NO_ERROR) rc = broken;
  // Either one line is enough or the value is not a string; in the second case has_line is false
  // and ml.text, which is null, is not read. The cell's own value is drawn, on the bottom of the
  // cell.
  if (rc == NO_ERROR && (!has_line || ml.text[ml.position] == 0)) {
    rc = draw_cell_content_line(sheet, cell, text_rect, cell_rect, clip, read.info);
  } else if (rc == NO_ERROR) {
    rect_t t = text_rect, c = cell_rect;
    // Several lines hang from the top instead. With y1 100, a first line height of 15 and a line
    // height of 18 the bottoms are 116, 134 and 152.
    t.y2 = t.y1 + static_cast<int32_t>(ml.first_line_height) + 1;
    c.y2 = c.y1 + static_cast<int32_t>(ml.first_line_height) + 1;
    const int32_t visible_bottom = clip->y + clip->height;
    for (bool more = true; more && rc == NO_ERROR; more = cel_multiline_next(&ml, &rc)) {
      if (t.y2 - static_cast<int32_t>(ml.first_line_height) > visible_bottom) break;  // below what is seen
      // The display code takes a terminated string, so the slice is copied. The value below
      // borrows the copy, which lives until the end of this turn of the loop.
      std::unique_ptr<uint16_t, cel_free_text> line(ucs2_dupl(ml.text + ml.line_start, ml.position - ml.line_start));
      if (line == nullptr) {
        rc = generalErrMemoryError;
        break;
      }
      xls_value_t value{};
      value.kind = XLS_KIND_CONSTANT;
      value.constant.type = XLS_VALUE_TEXT;
      value.constant.text = line.get();
      rc = draw_line_of_value(sheet, t, c, clip, read.info, &value);
      t.y2 += static_cast<int32_t>(ml.line_height);
      c.y2 += static_cast<int32_t>(ml.line_height);
    }
  }
  canvas->SetClipRect(&saved);
  return rc;
}

BrmResult CELPane::draw_cell_content_line(xls_sheet_t* sheet, const cell_t&, const rect_t& text_rect,
                                          const rect_t& cell_rect, const DRect* clip, xls_read_cell_info& info) {
  return draw_line_of_value(sheet, text_rect, cell_rect, clip, info, info.cell != nullptr ? &info.cell->value : nullptr);
}

// Makes the display text, measures it, places it and draws it. The measuring pass has to come
// first because right and centre placement need the width.
BrmResult CELPane::draw_line_of_value(xls_sheet_t*, const rect_t& t, const rect_t& c, const DRect* clip,
                                      xls_read_cell_info& info, const xls_value_t* value) {
  if (value == nullptr || info.font == nullptr) return NO_ERROR;
  const uint32_t room_pixels = static_cast<uint32_t>(std::max(t.x2 - t.x1, 0));
  // Pixels become twips before the zoom is undone: 96 pixels at 96 dpi give 1440. The product is
  // 64 bits wide so it cannot overflow, and a dpi of 0 counts as 1.
  const uint32_t room = state->reverse_zoom(
      static_cast<uint32_t>(uint64_t{room_pixels} * 1440 / std::max<uint32_t>(state->horizontal_dpi, 1)));
  cel_display_text shown{};
  BrmResult rc = cel_view_display_text(workbook(), info, value, room, locale, &shown);
  // Ownership is taken before rc is looked at, so the text is freed on the error return too.
  std::unique_ptr<uint16_t, cel_free_text> text(shown.text);
  if (rc != NO_ERROR || text == nullptr || text.get()[0] == 0) return rc;
  const uint32_t count = ucs2_len(text.get());
  const DRGBValue colour = shown.has_colour ? shown.colour : info.font_colour;
  uint32_t w = 0;
  rc = draw_or_calc(info, t, clip, 0, 0, text.get(), count, colour, &w, true);
  uint32_t line_height = 0, descent = 0;
  if (rc == NO_ERROR) rc = state->params->calc_glyph_height(state, info.font, &line_height, nullptr, &descent);
  if (rc != NO_ERROR) return rc;
  const int32_t pad = static_cast<int32_t>(text_pad(line_height));
  const int32_t width = static_cast<int32_t>(w);
  int32_t x = t.x1 + pad;
  const xls_basic_value_t* basic = nullptr;
  xls_basic_value(value, &basic);
  switch (PlacementOf(info, basic)) {
    case Placement::kRight:
      x = t.x2 - width - pad;
      break;
    case Placement::kRightByContent:
      // With t.x2 128, a pad of 8 and a width of 40, x is 82. A width of 150 would give -28, so
      // with t.x1 64 it is held at 65 and the start of the number stays visible.
      x = std::max(t.x2 - width + 2 - pad, t.x1 + 1);
      break;
    case Placement::kCentre:
      // Centring goes by the cell, not by the widened text rectangle, which may have grown on one
      // side only. A cell from 64 to 128 with text 40 wide gives 76.
      x = c.x2 - (c.x2 - c.x1 + width) / 2;
      break;
    case Placement::kLeft:
      break;
  }
  const int32_t baseline = t.y2 - static_cast<int32_t>(descent);
  uint32_t drawn = 0;
  rc = draw_or_calc(info, t, clip, x, baseline, text.get(), count, colour, &drawn, false);
  if (rc != NO_ERROR || info.font->underline == 0) return rc;
  // Dividing by 720 instead of 1440 gives twice the font's pixel size, and a twentieth of that is
  // the thickness, at least 1. A u of 56 gives 2; bold raises it to 62, which gives 3.
  uint32_t u = state->zoom(static_cast<uint32_t>(std::min<uint64_t>(
                   uint64_t{info.font->height} * state->vertical_dpi, 0xFFFFFFFFu))) /
               720;
  if (info.font->weight > kNormalWeight) u += (u + 9) / 10;
  const int32_t thickness = u > 19 ? static_cast<int32_t>(u / 20) : 1;
  // Text that starts left of the clip is underlined from the clip's edge, and the line ends where
  // the drawing pass stopped advancing.
  const int32_t from = clip != nullptr ? std::max(x, clip->x) : x;
  const int32_t to = x + static_cast<int32_t>(drawn);
  if (to > from) state->params->draw_rect(from, baseline + thickness, to - from, thickness, &colour, nullptr);
  return NO_ERROR;
}

// Gathers neighbouring characters of one character set into a run and flushes it when the set
// changes, at a line feed and at the end. Empty text returns success without writing width, so
// callers start it at 0.
BrmResult CELPane::draw_or_calc(xls_read_cell_info& cell, const rect_t& text_rect, const DRect* clip, int32_t x,
                                int32_t y, const uint16_t* text, uint32_t count, DRGBValue colour, uint32_t* width,
                                bool measure_only) {
  if (text == nullptr || count == 0 || text[0] == 0) return NO_ERROR;
  if (width == nullptr || cell.font == nullptr) return generalErrNULLPointer;
  cel_draw_table_params_t* params = state->params;
  const int32_t start_x = x;
  uint32_t run = 0;
  const auto flush = [&](uint32_t end) -> BrmResult {
    if (end <= run) return NO_ERROR;
    const int64_t room = int64_t{text_rect.x2} - x;
    // Measuring ignores the rectangle, which lets measure_span pass an empty one.
    if (!measure_only && room <= 0) return NO_ERROR;  // wholly beyond the rectangle: nothing shows
    uint32_t drawn = 0;
    const BrmResult rc = params->draw_string_on_canvas(state, cell.font, &colour, text + run, end - run, x, y, clip,
                                                       static_cast<uint32_t>(std::max<int64_t>(room, 0)), &drawn,
                                                       measure_only);
    x += static_cast<int32_t>(drawn);
    return rc;
  };
  BrmResult rc = NO_ERROR;
  int32_t previous = -1;
  uint32_t i = 0;
  for (; i < count && rc == NO_ERROR; ++i) {
    if (!measure_only && x >= text_rect.x2) break;
    const uint16_t c = text[i];
    if (c == kLineFeed) {
      // A line feed ends the run and is left out of the next, so it is neither drawn nor measured.
      rc = flush(i);
      run = i + 1;
      continue;
    }
    const IBrmFontManager::CharacterSet set = params->character_set(c);
    if (previous < 0 || set != previous) {
      // The pending run must go out before set_font, while the font of its own script is still
      // current.
      rc = flush(i);
      if (rc == NO_ERROR) rc = params->set_font(state, cell.font, set, &colour);
      run = i;
      previous = set;
    }
  }
  if (rc == NO_ERROR) rc = flush(count);
  if (rc == NO_ERROR) *width = static_cast<uint32_t>(x - start_x);
  return rc;
}

// Text is borrowed from the cell in info, which must stay held while the breaker is in use. For a
// value that is not a string it stays null, and cel_multiline_next then yields no line.
BrmResult CELPane::cel_multiline_init(cel_multiline_t* ml, CELState* view_state, xls_read_cell_info* info,
                                      uint32_t width) {
  if (ml == nullptr || view_state == nullptr || info == nullptr || info->font == nullptr) return generalErrNULLPointer;
  *ml = cel_multiline_t{};
  ml->cell = info;
  ml->width = width;
  uint32_t ascent = 0, descent = 0;
  const BrmResult rc =
      view_state->params->calc_glyph_height(view_state, info->font, &ml->line_height, &ascent, &descent);
  if (rc != NO_ERROR) return rc;
  ml->first_line_height = ascent + descent;
  const xls_basic_value_t* basic = BasicOf(info->cell);
  ml->text = basic != nullptr && basic->type == XLS_VALUE_TEXT ? basic->text : nullptr;
  const uint32_t pixel_size = view_state->zoom(static_cast<uint32_t>(
                                  std::min<uint64_t>(uint64_t{info->font->height} * view_state->vertical_dpi,
                                                     0xFFFFFFFFu))) /
                              1440;
  // A font 13 pixels high gets the minimum of 8, one of 100 pixels gets 13.
  ml->pad = std::max<uint32_t>(8, (pixel_size + 7) / 8);
  return NO_ERROR;
}

BrmResult CELPane::measure_span(cel_multiline_t* ml, uint32_t first, uint32_t end, uint32_t* width) {
  *width = 0;
  if (end <= first) return NO_ERROR;
  return draw_or_calc(*ml->cell, rect_t{}, nullptr, 0, 0, ml->text + first, end - first, ml->cell->font_colour, width,
                      true);
}

// Finds the next line as line_start up to position. False means no more text or a failure, and
// only a failure writes result. Without the wrap flag all the remaining text is one line.
bool CELPane::cel_multiline_next(cel_multiline_t* ml, BrmResult* result) {
  if (ml == nullptr || ml->text == nullptr || ml->text[ml->position] == 0) return false;
  const uint16_t* text = ml->text;
  uint32_t w = 0;
  if ((ml->cell->alignment & kXfWrap) == 0) {
    ml->line_start = ml->position;
    const uint32_t end = ml->position + ucs2_len(text + ml->position);
    if (BrmResult rc = measure_span(ml, ml->line_start, end, &w); rc != NO_ERROR) {
      if (result != nullptr) *result = rc;
      return false;
    }
    ml->position = end;
    ml->line_width = w + 2 * ml->pad;
    return true;
  }
  if (ml->started) {
    if (text[ml->position] == kLineFeed) {
      ++ml->position;
    } else {
      while (text[ml->position] != 0 && cel_is_break_space(text[ml->position])) ++ml->position;
    }
    // When nothing but the skipped break characters was left, there is no further line.
    if (text[ml->position] == 0) return false;
  }
  ml->started = true;
  const uint32_t start = ml->position;
  ml->line_start = start;
  // Holds the last candidate that fitted; while it equals start, no later break point has been
  // found.
  uint32_t q = start;
  for (uint32_t p = start;; ++p) {
    const uint16_t c = text[p];
    if (!IsCandidate(c)) continue;
    const bool ends_line = c == 0 || c == kLineFeed;
    // A line feed and the terminator take no room; space and punctuation stay with the line.
    if (BrmResult rc = measure_span(ml, start, ends_line ? p : p + 1, &w); rc != NO_ERROR) {
      if (result != nullptr) *result = rc;
      return false;
    }
    // With a width of 64, a pad of 8 and 8 pixels a character, "aaa " takes 32 and fits, while
    // "aaa bbb " takes 64, which with the pad is 72 and too wide. The line then breaks at the
    // space at index 3.
    if (w + ml->pad > ml->width) {
      if (q == start) {
        // A first word wider than the line is kept whole and runs over. Stepping past a candidate
        // right at the start makes sure that each call moves on.
        ml->position = p == start ? p + 1 : p;
        uint32_t overflow = 0;
        measure_span(ml, start, ml->position, &overflow);
        ml->line_width = overflow + 2 * ml->pad;
      } else {
        // Punctuation stays on the line it ends, while a space is left for the next call to skip.
        ml->position = cel_is_break_punctuation(text[q]) ? q + 1 : q;
      }
      return true;
    }
    q = p;
    ml->line_width = w + 2 * ml->pad;
    if (ends_line) {
      ml->position = c == kLineFeed ? p + 1 : p;
      return true;
    }
  }
}
