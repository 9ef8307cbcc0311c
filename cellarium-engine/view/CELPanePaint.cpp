// The painting of a pane: row by row, cell by cell, each cell's overflow, background, content and
// borders (grid lines are a cell's own bottom and right borders), and the merged ranges last.
#include <algorithm>

#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/cells/RowsColumns.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/model/CellCache.h"
#include "cellarium-engine/os/CelConfig.h"
#include "cellarium-engine/view/CELPane.h"
#include "cellarium-engine/view/CelDrawParams.h"
#include "cellarium-engine/view/CELTable.h"
#include "cellarium-engine/view/MergedRanges.h"

namespace {

constexpr int32_t kLastColumn = 255;
constexpr int32_t kLastRow = 65535;
constexpr DRGBValue kWhite{0, 255, 255, 255};
constexpr DRGBValue kBlack{0, 0, 0, 0};
constexpr DRGBValue kGrid{0, 182, 182, 182};
constexpr uint8_t kAlignRight = 3;
constexpr uint8_t kAlignCentre = 2;

bool IsWhite(const DRGBValue& c) { return c.red == 255 && c.green == 255 && c.blue == 255; }

// The string a cell shows as itself: a text constant or a formula's text result; null otherwise.
const uint16_t* StringValue(const xls_cell_t* cell) {
  if (cell == nullptr) return nullptr;
  const xls_basic_value_t* basic = nullptr;
  if (xls_basic_value(&cell->value, &basic) != NO_ERROR || basic == nullptr) return nullptr;
  // The text is borrowed from the cell, not copied, so the caller must keep the cell referenced
  // while using it.
  return basic->type == XLS_VALUE_TEXT ? basic->text : nullptr;
}

// A neighbour stops overflowing text when it holds a value; an empty value does not.
bool HoldsValue(xls_sheet_t* sheet, int32_t column, int32_t row) {
  auto_value_t handle{nullptr};
  if (xls_get_cell_value(sheet, column, row, &handle) != NO_ERROR || handle.cell == nullptr) return false;
  // Anything that is not a constant counts as held, whatever it evaluates to. The answer is taken
  // before the handle is released.
  const bool holds = handle.cell->value.kind != XLS_KIND_CONSTANT || handle.cell->value.constant.type != XLS_VALUE_EMPTY;
  auto_value_release(&handle);
  return holds;
}

// Clamped edges may cross and give a negative width or height; pane_render tests for that.
DRect RectBetween(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { return DRect{x1, y1, x2 - x1, y2 - y1}; }

}  // namespace

// The sheet pixels just past what the pane shows. Canvas pixel k shows sheet pixel k + 1 + offset,
// so the last one shown is the content width + offset, and lines at the limit fall outside the
// canvas: a cell cut by the view's edge draws no grid line along that edge, and abutting tiles show
// no seams.
int32_t CELPane::right_limit_of_view() const { return content.x2 - content.x1 + scroll_x + 1; }

// With content 100 high and scroll_y 50 the limit is 151: the last canvas pixel, 99, shows sheet
// pixel 150.
int32_t CELPane::bottom_limit_of_view() const { return content.y2 - content.y1 + scroll_y + 1; }

// An eighth of the line height rounded up, but at least 8: heights up to 64 give 8, 65 gives 9 and
// 100 gives 13.
uint32_t CELPane::text_pad(uint32_t line_height) { return std::max<uint32_t>(8, (line_height + 7) / 8); }

// Paints the visible rows first and the merged ranges after them. Within a row the overflow
// extents come first, since the text, clip and borders of a cell depend on them. A failure in
// extents, background or content ends both loops and skips the merged pass, yet still reaches the
// origin reset at the bottom.
void CELPane::pane_render() {
  if (content.x1 == 0 && content.y1 == 0 && content.x2 == 0 && content.y2 == 0) return;
  cel_draw_table_params_t* params = state->params;
  xls_sheet_t* sheet = state->active_sheet();
  if (params == nullptr || sheet == nullptr) return;
  const int32_t ox = scroll_x, oy = scroll_y;
  const int32_t right_limit = right_limit_of_view();
  const int32_t bottom_limit = bottom_limit_of_view();
  cel_sheet_merged_ranges holder(sheet);
  const cel_merged_ranges& merged = holder.ranges();
  params->set_origin(-ox, -oy);
  // The row search takes twips, so a negative offset is raised to 0 and the value is capped at
  // 0x7FFFFFFF to stay positive in the signed argument. The result is a starting point: the loop
  // passes over rows that end at or above the offset.
  const uint32_t estimate = xls_find_row(sheet, static_cast<int32_t>(std::min<uint32_t>(
                                                    state->vertical_pixels_to_twips(oy < 0 ? 0 : oy), 0x7FFFFFFF)));
  int32_t row = static_cast<int32_t>(std::min<uint32_t>(estimate, kLastRow));
  int32_t first_row = -1, low_column = kLastColumn + 1, high_column = -1;
  bool failed = false;
  for (; row <= kLastRow && !failed; ++row) {
    int32_t top = 0, bottom = 0;
    state->vertical_row_pos(row, &top, &bottom);
    if (top == bottom) continue;  // hidden
    if (top >= bottom_limit) break;
    if (bottom <= oy) continue;
    if (first_row < 0) first_row = row;
    // Columns start at 0 rather than at the first visible one, because long text in a column left
    // of the view can run into it.
    for (int32_t column = 0; column <= kLastColumn;) {
      const cell_t cell{row, column};
      int32_t left = 0, right = 0, cell_top = top, cell_bottom = bottom;
      uint32_t flags = 0;
      const bool in_merge =
          get_merged_cell_extents(&cell, merged, &left, &right, &cell_top, &cell_bottom, &flags);
      if (left >= right_limit) break;
      if (left == right) {  // hidden
        ++column;
        continue;
      }
      int32_t skip = 0;
      DRect border{};
      // A merged cell gets just its borders here; fill and text wait for draw_merged_cells, which
      // handles the range as a whole.
      if (in_merge) {
        border = RectBetween(std::max(left, ox), std::max(cell_top, oy), std::min(right, right_limit),
                             std::min(cell_bottom, bottom_limit));
      } else {
        int32_t extent_left = left, extent_right = right;
        if (check_string_extents(sheet, &cell, &extent_left, &extent_right, top, bottom, &skip) != NO_ERROR) {
          failed = true;
          break;
        }
        const DRect clip = RectBetween(std::max(extent_left, ox), std::max(top, oy),
                                       std::min(extent_right, right_limit), std::min(bottom, bottom_limit));
        // The edges have crossed, so the cell and its overflow end left of the view. With scroll_x
        // 200 and an extent ending at 128 the width is -72.
        if (clip.width < 0) {
          column += 1 + skip;
          continue;
        }
        // The fill covers the cell's own columns, while the text gets the widened extents;
        // check_string_extents has already filled the neighbours.
        if (draw_cell_background(sheet, cell, rect_t{std::max(left, ox), std::max(top, oy), right, bottom}, nullptr,
                                 false) != NO_ERROR ||
            draw_cell_content(sheet, cell, rect_t{extent_left, top, extent_right, bottom},
                              rect_t{left, top, right, bottom}, &clip) != NO_ERROR) {
          failed = true;
          break;
        }
        // Using the clip as the border rectangle puts the lines round the whole overflowing text
        // and none through it.
        border = clip;
      }
      low_column = std::min(low_column, column);
      high_column = std::max(high_column, column);
      if (border.width > 0 && border.height > 0) draw_cell_border(sheet, cell, border, flags);
      // Neighbours taken over on the right are stepped past, since painting them would draw over
      // the text.
      column += 1 + skip;
    }
    if (failed) break;
  }
  // After the loop, row is the first one not painted, or 65536 when the sheet ran out. With no
  // visible row there is no range to paint.
  if (!failed && first_row >= 0) draw_merged_cells(sheet, merged, low_column, first_row, high_column, row);
  params->set_origin(0, 0);
}

// The first stored range that holds the cell decides. The column edges are the cell's own in
// either case, and top and bottom stay as the caller set them except at the range's first cell.
// For a range of columns 1 to 3 and rows 1 to 2, the cell at row 1, column 1 gets 2 + 8 = 10,
// which leaves it only its top and left borders.
bool CELPane::get_merged_cell_extents(const cell_t* cell, const cel_merged_ranges& merged, int32_t* left,
                                      int32_t* right, int32_t* top, int32_t* bottom, uint32_t* flags) const {
  state->horizontal_col_pos(cell->column, left, right);
  *flags = 0;
  for (uint32_t k = 0; k < merged.count; ++k) {
    const cell_rect_t m = cel_normalized_range(merged.ranges[k]);
    if (cell->row < m.first_row || cell->row > m.last_row || cell->column < m.first_column ||
        cell->column > m.last_column) {
      continue;
    }
    if (cell->column > m.first_column) *flags |= kMergedNotFirstColumn;
    if (cell->column < m.last_column) *flags |= kMergedNotLastColumn;
    if (cell->row > m.first_row) *flags |= kMergedNotFirstRow;
    if (cell->row < m.last_row) *flags |= kMergedNotLastRow;
    // The first cell stands for the full height of the range, so its left border runs down all the
    // merged rows.
    if (cell->row == m.first_row && cell->column == m.first_column) {
      state->vertical_row_pos(m.first_row, top, nullptr);
      state->vertical_row_pos(m.last_row, nullptr, bottom);
    }
    return true;
  }
  return false;
}

// Widens left and right over empty neighbours until the text fits, a neighbour holds a value or
// the sheet ends, and on the right also where the view ends. Neighbours are filled on the way, and
// skip counts those taken on the right. Wrapped text, empty strings and non-text values keep the
// cell's own edges.
BrmResult CELPane::check_string_extents(xls_sheet_t* sheet, const cell_t* cell, int32_t* left, int32_t* right,
                                        int32_t top, int32_t bottom, int32_t* skip) {
  cel_read_cell_scope read;
  BrmResult rc = read.read(sheet, cell->column, cell->row, kReadCell | kReadFont | kReadXf, locale);
  if (rc != NO_ERROR) return rc;
  const uint16_t* text = StringValue(read.info.cell);
  if (text == nullptr || text[0] == 0 || (read.info.alignment & kXfWrap) != 0 || read.info.font == nullptr) {
    return NO_ERROR;
  }
  cel_draw_table_params_t* params = state->params;
  uint32_t width = 0, line_height = 0;
  // The font has to be set before measuring, since calc_str_glyph_width takes none. The whole
  // string is measured in the font for the script of its first character.
  rc = params->set_font(state, read.info.font, params->character_set(text[0]), nullptr);
  if (rc == NO_ERROR) rc = params->calc_str_glyph_width(text, &width);
  if (rc == NO_ERROR) rc = params->calc_glyph_height(state, read.info.font, &line_height, nullptr, nullptr);
  if (rc != NO_ERROR) return rc;
  const int64_t needed = int64_t{width} + text_pad(line_height);
  if (needed <= int64_t{*right} - *left) return NO_ERROR;
  // Text 151 wide with a pad of 8 in a 64 pixel cell lacks 95: right alignment takes them all from
  // the left, centring takes 47 left and 48 right, and other alignments take them from the right.
  const int64_t excess = needed - (int64_t{*right} - *left);
  const uint8_t alignment = read.info.alignment & 7;
  int64_t left_excess = 0, right_excess = 0;
  if (alignment == kAlignRight) {
    left_excess = excess;
  } else if (alignment == kAlignCentre) {
    left_excess = excess / 2;
    right_excess = excess - left_excess;
  } else {
    right_excess = excess;
  }
  const int32_t ox = scroll_x, oy = scroll_y;
  for (int32_t c = cell->column - 1; c >= 0 && left_excess > 0; --c) {
    if (HoldsValue(sheet, c, cell->row)) break;
    int32_t l = 0, r = 0;
    state->horizontal_col_pos(c, &l, &r);
    *left = l;
    // Columns to the left come earlier in the row, so their lines may already be drawn. The fill
    // is therefore forced even for white, and r + 1 makes it cover the grid line at r that would
    // cut through the text.
    rc = draw_cell_background(sheet, cell_t{cell->row, c}, rect_t{std::max(l, ox), std::max(oy, top), r + 1, bottom},
                              nullptr, true);
    if (rc != NO_ERROR) return rc;
    // A hidden column has r equal to l and gives no room, so the walk goes on through it.
    left_excess -= r - l;
  }
  const int32_t right_limit = right_limit_of_view();
  for (int32_t c = cell->column + 1 + *skip; c <= kLastColumn && right_excess > 0; ++c) {
    int32_t l = 0, r = 0;
    state->horizontal_col_pos(c, &l, &r);
    if (l >= right_limit || HoldsValue(sheet, c, cell->row)) break;
    *right = r;
    // Starting at l - 1 lets the fill reach the line at l. It is not forced, as the row loop has
    // not come to this column yet.
    rc = draw_cell_background(sheet, cell_t{cell->row, c}, rect_t{std::max(l - 1, ox), std::max(oy, top), r, bottom},
                              nullptr, false);
    if (rc != NO_ERROR) return rc;
    ++*skip;
    right_excess -= r - l;
  }
  return NO_ERROR;
}

// Fills the pixels strictly between the grid lines: edges 64 and 128 fill 65 to 127. Unless
// forced, a cell with no fill pattern or a white fill draws nothing, and what is on the canvas
// stays.
BrmResult CELPane::draw_cell_background(xls_sheet_t* sheet, const cell_t& cell, const rect_t& rect,
                                        const cell_rect_t* merged, bool force) {
  cel_read_cell_scope read;
  const BrmResult rc = read.read(sheet, cell.column, cell.row, kReadXf | kReadFill, locale);
  if (rc != NO_ERROR) return rc;
  // A cell without a record in the default format is white; the selection colour goes over it.
  DRGBValue fill = !read.exists() && read.info.xf == kXfDefaultCell ? kWhite : read.info.background_colour;
  const bool selection_fill = cel_config_get_boolean_configuration_option(CEL_CONFIG_SELECTION_FILL) &&
                              state->selection_colour != nullptr;
  int32_t sc1 = 0, sr1 = 0, sc2 = 0, sr2 = 0;
  bool whole_lines = false;
  if (selection_fill) {
    sheet_get_normalized_sel(sheet, &sc1, &sr1, &sc2, &sr2);
    whole_lines = (sc1 == 0 && sc2 == kLastColumn) || (sr1 == 0 && sr2 == kLastRow);
    const bool inside = cell.row >= sr1 && cell.row <= sr2 && cell.column >= sc1 && cell.column <= sc2;
    // A selection of entire rows or columns can cross a merged range partway, so the range is not
    // coloured by its first cell then; the overlap is painted further down.
    if (!(merged != nullptr && whole_lines) && inside) {
      fill = *state->selection_colour;
      // A selected cell may have no fill pattern, and without force its selection colour would not
      // be drawn.
      force = true;
    }
  }
  cel_draw_table_params_t* params = state->params;
  if (force || (read.info.fill_pattern != 0 && !IsWhite(fill))) {
    params->draw_rect(rect.x1 + 1, rect.y1 + 1, rect.x2 - rect.x1 - 1, rect.y2 - rect.y1 - 1, &fill, nullptr);
  }
  // The selection colour goes on top of the range's own fill and covers just the overlap. Selected
  // columns from 64 to 128 across a range from 0 to 192 colour 65 to 127.
  if (selection_fill && merged != nullptr && whole_lines) {
    int32_t sl = 0, sr = 0, st = 0, sb = 0;
    state->horizontal_col_pos(sc1, &sl, nullptr);
    state->horizontal_col_pos(sc2, nullptr, &sr);
    state->vertical_row_pos(sr1, &st, nullptr);
    state->vertical_row_pos(sr2, nullptr, &sb);
    const int32_t x1 = std::max(sl + 1, rect.x1 + 1), y1 = std::max(st + 1, rect.y1 + 1);
    const int32_t x2 = std::min(sr, rect.x2), y2 = std::min(sb, rect.y2);
    params->draw_rect(x1, y1, x2 - x1, y2 - y1, state->selection_colour, nullptr);
  }
  return NO_ERROR;
}

// Top and left lines need a border of the cell's own; bottom and right ones fall back to the grid
// colour. Neighbours share a line, the right edge of one being the left edge of the next, and a
// later cell without a border leaves it alone, so a border set on either side shows.
BrmResult CELPane::draw_cell_border(xls_sheet_t* sheet, const cell_t& cell, const DRect& rect, uint32_t flags) {
  cel_read_cell_scope read;
  const BrmResult rc = read.read(sheet, cell.column, cell.row, kReadXf, locale);
  if (rc != NO_ERROR) return rc;
  cel_draw_table_params_t* params = state->params;
  const xls_read_cell_info& info = read.info;
  const int32_t x = rect.x, y = rect.y, w = rect.width, h = rect.height;
  if (info.border_top != 0 && (flags & kMergedNotFirstRow) == 0) params->draw_rect(x, y, w + 1, 1, &kBlack, nullptr);
  if (info.border_left != 0 && (flags & kMergedNotFirstColumn) == 0) {
    params->draw_rect(x, y, 1, h + 1, &kBlack, nullptr);
  }
  if ((flags & kMergedNotLastRow) == 0) {
    // The pixel at x, y + h ends the right line of the cell before, and starting one further on
    // keeps its colour. Column 0 has no such neighbour. For x 64 and w 64 the line covers 65 to
    // 128.
    const int32_t s = cell.column > 0 ? 1 : 0;
    params->draw_rect(x + s, y + h, w + 1 - s, 1, info.border_bottom != 0 ? &kBlack : &kGrid, nullptr);
  }
  if ((flags & kMergedNotLastColumn) == 0) {
    params->draw_rect(x + w, y + 1, 1, h, info.border_right != 0 ? &kBlack : &kGrid, nullptr);
  }
  return NO_ERROR;
}

// Runs after the cell loop because a range can span several rows and takes its fill and text from
// its first cell, even when that cell is scrolled out of view.
BrmResult CELPane::draw_merged_cells(xls_sheet_t* sheet, const cel_merged_ranges& merged, int32_t first_column,
                                     int32_t first_row, int32_t last_column, int32_t end_row) {
  const int32_t ox = scroll_x, oy = scroll_y;
  const int32_t right_limit = right_limit_of_view();
  const int32_t bottom_limit = bottom_limit_of_view();
  for (uint32_t k = 0; k < merged.count; ++k) {
    const cell_rect_t m = cel_normalized_range(merged.ranges[k]);
    // The row end_row is itself unpainted, so a range starting there passes this test and is
    // dropped by the pixel test below.
    if (m.last_column < first_column || m.last_row < first_row || m.first_column > last_column ||
        m.first_row > end_row) {
      continue;
    }
    int32_t left = 0, right = 0, top = 0, bottom = 0;
    state->horizontal_col_pos(m.first_column, &left, nullptr);
    state->horizontal_col_pos(m.last_column, nullptr, &right);
    state->vertical_row_pos(m.first_row, &top, nullptr);
    state->vertical_row_pos(m.last_row, nullptr, &bottom);
    if (std::min(right, right_limit) - std::max(left, ox) < 0) continue;
    if (bottom <= oy || (top >= bottom_limit && bottom >= bottom_limit)) continue;
    const DRect clip = RectBetween(std::max(left, ox), std::max(top, oy), std::min(right - 1, right_limit),
                                   std::min(bottom - 1, bottom_limit));
    const cell_t corner{m.first_row, m.first_column};
    BrmResult rc = draw_cell_background(
        sheet, corner,
        rect_t{std::max(left, ox), std::max(top, oy), std::min(right, right_limit), std::min(bottom, bottom_limit)}, &m,
        false);
    // Text is placed in the full rectangle, not in its visible part, so it keeps its place in the
    // range while scrolling; the clip cuts off the rest.
    const rect_t whole{left, top, right, bottom};
    if (rc == NO_ERROR) rc = draw_cell_content(sheet, corner, whole, whole, &clip);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

// The bits of sides are 1 top, 2 bottom, 4 left and 8 right. The lines are 2 pixels thick and lie
// inside the grid lines: with y2 at 40 the bottom one covers 38 and 39.
BrmResult CELPane::draw_select_cell_border(xls_sheet_t* sheet, const cell_t& cell, const rect_t& rect, int32_t sides) {
  cel_read_cell_scope read;
  const BrmResult rc = read.read(sheet, cell.column, cell.row, kReadXf | kReadFill, locale);
  if (rc != NO_ERROR) return rc;
  DRGBValue fill = kWhite;
  if (read.exists() && read.info.fill_pattern != 0) fill = read.info.background_colour;
  // The complement of the fill: white gives black, and 255, 255, 0 gives 0, 0, 255.
  const DRGBValue colour{0, static_cast<uint8_t>(255 - fill.red), static_cast<uint8_t>(255 - fill.green),
                         static_cast<uint8_t>(255 - fill.blue)};
  cel_draw_table_params_t* params = state->params;
  const int32_t w = rect.x2 - rect.x1 - 1, h = rect.y2 - rect.y1 - 1;
  if ((sides & 1) != 0) params->draw_rect(rect.x1 + 1, rect.y1 + 1, w, 2, &colour, nullptr);
  if ((sides & 2) != 0) params->draw_rect(rect.x1 + 1, rect.y2 - 2, w, 2, &colour, nullptr);
  if ((sides & 4) != 0) params->draw_rect(rect.x1 + 1, rect.y1 + 1, 2, h, &colour, nullptr);
  if ((sides & 8) != 0) params->draw_rect(rect.x2 - 2, rect.y1 + 1, 2, h, &colour, nullptr);
  return NO_ERROR;
}
