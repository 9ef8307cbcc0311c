// Content measures of the sheet view: the height a row needs for its word-wrapped text, and the
// pixel size of a cell's content, for row auto-height and column auto-fit.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/cells/RowsColumns.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/view/CELTable.h"
#include "cellarium-engine/view/CellDisplayText.h"

namespace {

// Adds 7 percent and rounds down: 20 becomes 21.
uint32_t WithLeading(uint32_t pixels) { return pixels * 107 / 100; }

}  // namespace

// Works from the cheapest answer to the dearest: the column's font, a hidden row, a fixed height,
// an empty cell, and last a real line break of the text. It needs an attached drawing context,
// because the glyph heights come from the canvas. On failure the out value is left unwritten.
BrmResult CELTable::get_row_height_with_wordwrapping(int32_t column, int32_t row, uint32_t* twips) {
  if (twips == nullptr) return generalErrNULLPointer;
  xls_sheet_t* sheet = state.active_sheet();
  cel_draw_table_params_t* params = state.params;
  if (sheet == nullptr || params == nullptr) return generalErrNULLPointer;
  if (column < 0 || column > 255 || row < -1 || row > 65535) return generalErrInvalidParameter;
  // Row -1 asks for the height of one line in the column's own format, with no cell read.
  if (row == -1) {
    uint16_t xf = kXfDefaultCell;
    xls_get_col_xf(sheet, static_cast<uint32_t>(column), &xf);
    const xls_font_t* font = nullptr;
    BrmResult rc = xls_get_xf_biff_font(sheet, xf, &font);
    uint32_t line_height = 0;
    if (rc == NO_ERROR) rc = params->calc_glyph_height(&state, font, &line_height, nullptr, nullptr);
    if (rc == NO_ERROR) *twips = state.vertical_pixels_to_twips(WithLeading(line_height));
    return rc;
  }
  if (xls_is_row_hidden(sheet, static_cast<uint32_t>(row))) {
    *twips = 0;
    return NO_ERROR;
  }
  // A hard height is not measured against the text. It is already in twips, so the 7 percent is
  // applied directly: 300 gives 321.
  if (xls_row_height_is_hard(sheet, static_cast<uint32_t>(row))) {
    *twips = xls_get_row_height(sheet, static_cast<uint32_t>(row), nullptr) * 107 / 100;
    return NO_ERROR;
  }
  cel_read_cell_scope read;
  BrmResult rc =
      read.read(sheet, static_cast<uint32_t>(column), static_cast<uint32_t>(row), kReadCell | kReadFont | kReadXf,
                locale);
  if (rc != NO_ERROR) return rc;
  if (read.info.font == nullptr) return generalErrUnknownError;
  uint32_t line_height = 0, ascent = 0, descent = 0;
  rc = params->calc_glyph_height(&state, read.info.font, &line_height, &ascent, &descent);
  if (rc != NO_ERROR) return rc;
  // A missing cell still has a font to measure, and gets one line of it.
  if (!read.exists()) {
    *twips = state.vertical_pixels_to_twips(WithLeading(line_height));
    return NO_ERROR;
  }
  const uint32_t width = state.horizontal_twips_to_pixels(xls_get_col_width(sheet, static_cast<uint32_t>(column),
                                                                            nullptr, nullptr));
  CELPane& pane = panes[kMainPane];
  cel_multiline_t ml{};
  rc = pane.cel_multiline_init(&ml, &state, &read.info, width);
  uint32_t lines = 0;
  // Each successful step of cel_multiline_next is one broken line; just the count matters here,
  // not the line widths.
  for (BrmResult broken = NO_ERROR; rc == NO_ERROR && pane.cel_multiline_next(&ml, &broken);) ++lines;
  if (rc != NO_ERROR) return rc;
  // Text that fits on one line needs ascent plus descent, not the full line height: 12 and 4 give
  // 16, and 17 with leading.
  if (lines <= 1) {
    *twips = state.vertical_pixels_to_twips(WithLeading(ascent + descent));
    return NO_ERROR;
  }
  // The first line takes ascent plus descent, each further one a full line height, and the leading
  // is added once. With ascent 12, descent 4, line height 18 and three lines: 16 + 36 + (19 - 18)
  // = 53.
  const uint32_t pixels = ascent + descent + (lines - 1) * line_height + WithLeading(line_height) - line_height;
  *twips = state.vertical_pixels_to_twips(pixels);
  return NO_ERROR;
}

// Both outs are zeroed before any reading, so a size of 0 means that part was not measured. Cells
// that are absent or show nothing still get the padding as width and one line as height.
void CELTable::get_content_size(cell_t cell, int32_t* width, int32_t* height, const xls_locale* cell_locale) {
  if (width == nullptr || height == nullptr) return;
  *width = 0;
  *height = 0;
  xls_sheet_t* sheet = state.active_sheet();
  cel_draw_table_params_t* params = state.params;
  if (sheet == nullptr || params == nullptr || cell.row < 0 || cell.column < 0) return;
  cel_read_cell_scope read;
  if (read.read(sheet, static_cast<uint32_t>(cell.column), static_cast<uint32_t>(cell.row),
                kReadCell | kReadNumberFormat | kReadFont | kReadXf, cell_locale) != NO_ERROR ||
      read.info.font == nullptr) {
    return;
  }
  uint32_t line_height = 0;
  if (params->calc_glyph_height(&state, read.info.font, &line_height, nullptr, nullptr) != NO_ERROR) return;
  const int32_t pad = static_cast<int32_t>(CELPane::text_pad(line_height));
  if (!read.exists() || read.info.cell == nullptr) {
    *width = pad;
    *height = static_cast<int32_t>(line_height);
    return;
  }
  const xls_basic_value_t* basic = nullptr;
  if (xls_basic_value(&read.info.cell->value, &basic) != NO_ERROR || basic == nullptr) return;
  CELPane& pane = panes[kMainPane];
  // Wrapped text is measured by its widest line within the current column width. This branch sets
  // just the width; the height stays 0.
  if (basic->type == XLS_VALUE_TEXT && (read.info.alignment & kXfWrap) != 0) {
    const uint32_t column_width =
        state.horizontal_twips_to_pixels(xls_get_col_width(sheet, static_cast<uint32_t>(cell.column), nullptr, nullptr));
    cel_multiline_t ml{};
    if (pane.cel_multiline_init(&ml, &state, &read.info, column_width) != NO_ERROR) return;
    uint32_t widest = 0;
    BrmResult broken = NO_ERROR;
    while (pane.cel_multiline_next(&ml, &broken)) widest = std::max(widest, ml.line_width);
    // The loop also ends when a line fails, and broken tells that from the end of the text; a
    // partial maximum is not reported.
    if (broken == NO_ERROR) *width = static_cast<int32_t>(widest) + pad;
    return;
  }
  cel_display_text shown{};
  const BrmResult rc =
      cel_view_display_text(state.workbook, read.info, &read.info.cell->value, 0, cell_locale, &shown);
  // Ownership is taken before the result is checked, so the text is freed on every return below.
  std::unique_ptr<uint16_t, cel_free_text> text(shown.text);
  if (rc != NO_ERROR) return;
  *height = static_cast<int32_t>(line_height);
  if (text == nullptr || text.get()[0] == 0) {
    *width = pad;
    return;
  }
  uint32_t text_width = 0;
  // calc_str_glyph_width measures with whatever font the canvas holds. calc_glyph_height left a
  // Latin selection at another scale, so the font has to be selected again for this text. The null
  // colour leaves the foreground alone.
  if (params->set_font(&state, read.info.font, params->character_set(text.get()[0]), nullptr) != NO_ERROR ||
      params->calc_str_glyph_width(text.get(), &text_width) != NO_ERROR) {
    return;
  }
  *width = pad + static_cast<int32_t>(text_width);
}
