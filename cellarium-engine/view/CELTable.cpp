/*
 * Joins the view's state, its four panes and the chart renderer into one sheet view. A render
 * enters through cel_draw_table, which applies the zoom, attaches the drawing context and then
 * paints either a chart or the panes. Hit tests and measures take their edges from the shared
 * CELState, to which the panes also point. A new view rectangle reaches the panes through
 * update_panes, which also scrolls the main pane back to the origin. Scrolling relies on sheet
 * extents that are refreshed on a sheet change or a new zoom.
 */
#include "cellarium-engine/view/CELTable.h"

#include <algorithm>

#include "cellarium-engine/cells/RowsColumns.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/cells/WorkbookPalette.h"
#include "cellarium-engine/view/MergedRanges.h"

namespace {

constexpr int32_t kLastColumn = 255;
constexpr int32_t kLastRow = 65535;
constexpr uint32_t kChartSheet = 2;
constexpr uint32_t kWidenLimit = 100;
constexpr DRGBValue kWhite{0, 255, 255, 255};

// The context of these three callbacks is the workbook that set_workbook registers with the chart.
BrmResult ThemeColour(void* context, const char* name, DRGBValue* out) {
  return xls_get_theme_color_by_name(static_cast<const xls_file*>(context), name, out);
}

BrmResult PaletteColour(void* context, uint32_t index, DRGBValue* out) {
  return xls_get_indexed_color(static_cast<const xls_file*>(context), index, out);
}

bool Dates1904(void* context) { return xls_1904_dates(static_cast<xls_file*>(context)); }

// Bounds are inclusive, so two ranges that share a single cell overlap.
bool Overlaps(const cell_rect_t& a, const cell_rect_t& b) {
  return a.first_row <= b.last_row && b.first_row <= a.last_row && a.first_column <= b.last_column &&
         b.first_column <= a.last_column;
}

bool Inside(const cell_rect_t& inner, const cell_rect_t& outer) {
  return inner.first_row >= outer.first_row && inner.last_row <= outer.last_row &&
         inner.first_column >= outer.first_column && inner.last_column <= outer.last_column;
}

}  // namespace

CELTable::CELTable(const xls_locale* view_locale) : locale(view_locale) {
  chart.initialize(view_locale);
  for (int32_t k = 0; k < 4; ++k) {
    panes[k].index = k;
    // The panes keep a pointer into this object, so a member-wise copy would leave its panes
    // reading the source's state; that is why copying is deleted.
    panes[k].state = &state;
    panes[k].locale = view_locale;
  }
}

void CELTable::set_workbook(xls_file* workbook) {
  state.workbook = workbook;
  // The zoom is set directly because set_zoom_percentage ignores calls without a workbook and
  // calls that repeat the current value; the chart is therefore told separately.
  state.zoom_percent = 100;
  chart.set_callbacks(cel_chart_callbacks{workbook, ThemeColour, PaletteColour, Dates1904});
  chart.set_zoom_percentage(state.zoom_percent);
  if (workbook != nullptr) {
    update_panes();
  } else {
    chart.clear_chart();
  }
}

// The stored far corner is exclusive: corners 0,0 and 99,49 give a view 100 wide and 50 high.
void CELTable::set_rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { view = rect_t{x1, y1, x2 + 1, y2 + 1}; }

void CELTable::set_dpi(uint32_t horizontal, uint32_t vertical) {
  state.horizontal_dpi = horizontal;
  state.vertical_dpi = vertical;
  chart.set_vertical_dpi(vertical);
}

void CELTable::set_zoom_percentage(uint32_t percent) {
  // Each cel_draw_table call passes its zoom here, so an unchanged value must return early: going
  // on would reach update_panes and lose the scroll position.
  if (state.workbook == nullptr || percent == state.zoom_percent) return;
  state.zoom_percent = percent;
  chart.set_zoom_percentage(percent);
  state.update_sheet_extents();
  update_panes();
}

void CELTable::set_min_zoom_percent(uint32_t percent) { chart.set_min_zoom_percent(percent); }

void CELTable::set_draw_callbacks(cel_draw_table_params_t* params) {
  state.params = params;
  // Null detaches the context; table_render then draws nothing and still returns NO_ERROR.
  if (params == nullptr) return;
  chart.set_font_manager(params->font_manager);
  params->set_origin(0, 0);
}

void CELTable::update_panes() {
  if (state.workbook == nullptr) return;
  for (int32_t k = 0; k < kMainPane; ++k) panes[k].set(rect_t{}, rect_t{}, panes[k].scroll_x, panes[k].scroll_y);
  main_pane().set(view, view, 0, 0);
}

void CELTable::update_cache_on_sheet_change() {
  xls_sheet_t* sheet = state.active_sheet();
  if (sheet != nullptr && xls_sheet_type(sheet) == 0) {
    state.update_sheet_extents();
    update_panes();
  }
  // The chart state belongs to the sheet being left, so it is dropped for every sheet type, even
  // when there is no active sheet.
  chart.clear_chart();
  embedded_chart = kNoEmbeddedChart;
}

void CELTable::move_offset(int32_t x, int32_t y) {
  // The inner max keeps the upper bound at 0 or more while the extents are still 0, since
  // std::clamp needs its bounds in order.
  x = std::clamp(x, 0, std::max(state.sheet_width - 1, 0));
  y = std::clamp(y, 0, std::max(state.sheet_height - 1, 0));
  xls_sheet_t* sheet = state.active_sheet();
  if (sheet == nullptr || !xls_sheet_is_supported_type(sheet)) return;
  uint16_t column = 0, row = 0;
  // The cell found here is not used further; the lookup just rejects a position that lies on no
  // cell, and the scroll then stays as it was.
  if (pixel_to_cell(x, y, &column, &row) != NO_ERROR) return;
  main_pane().move_offset(x, y);
}

BrmResult CELTable::pixel_to_cell(int32_t x, int32_t y, uint16_t* column, uint16_t* row) const {
  xls_sheet_t* sheet = state.active_sheet();
  if (sheet == nullptr) return generalErrUnknownError;
  int32_t found_column = -1;
  for (int32_t c = 0; c <= kLastColumn && found_column < 0; ++c) {
    int32_t left = 0, right = 0;
    state.horizontal_col_pos(c, &left, &right);
    // The first test lets a negative x land on column 0. Both coordinates count from the sheet's
    // origin, without the view's corner or the scroll.
    if (x <= left || x < right) found_column = c;
  }
  // Truncation can make this estimate a row too early, so the loop below settles it by pixel
  // edges. At 72 dpi with rows of 255 twips, y = 25 becomes twip 500, inside row 1; row 1 ends at
  // pixel 25, so the loop moves on to row 2.
  const uint32_t estimate = xls_find_row(sheet, static_cast<int32_t>(std::min<uint32_t>(
                                                    state.vertical_pixels_to_twips(y < 0 ? 0 : y), 0x7FFFFFFF)));
  int32_t found_row = -1;
  for (int32_t r = static_cast<int32_t>(std::min<uint32_t>(estimate, kLastRow)); r <= kLastRow && found_row < 0; ++r) {
    int32_t top = 0, bottom = 0;
    state.vertical_row_pos(r, &top, &bottom);
    if (y <= top || y < bottom) found_row = r;
  }
  if (found_column < 0 || found_row < 0) return generalErrUnknownError;
  if (column != nullptr) *column = static_cast<uint16_t>(found_column);
  if (row != nullptr) *row = static_cast<uint16_t>(found_row);
  return NO_ERROR;
}

cell_t CELTable::coord_to_cell(uint32_t x, uint32_t y) const {
  // Column and row are searched separately, so either one can keep its out-of-range value while
  // the other is found.
  cell_t found{kLastRow + 1, kLastColumn + 1};
  xls_sheet_t* sheet = state.active_sheet();
  if (sheet == nullptr) return found;
  int32_t low = 0, high = kLastColumn;
  while (low <= high) {
    const int32_t mid = (low + high) / 2;
    int32_t left = 0, right = 0;
    state.horizontal_col_pos(mid, &left, &right);
    // A binary search that relies on edges rising with the column index. A zero-width column
    // cannot match, as no x is both at or after its left and before its right.
    if (static_cast<uint32_t>(left) <= x && x < static_cast<uint32_t>(right)) {
      found.column = mid;
      break;
    }
    if (x >= static_cast<uint32_t>(right)) {
      low = mid + 1;
    } else if (mid == 0) {
      break;
    } else {
      high = mid - 1;
    }
  }
  // The const_cast just fits the callback's void pointer; convert_pixel_twips_func reads the state
  // as const.
  const uint32_t row = xls_find_row_by_pixel(sheet, static_cast<int32_t>(std::min<uint32_t>(y, 0x7FFFFFFF)),
                                             CELState::convert_pixel_twips_func, const_cast<CELState*>(&state));
  if (row <= static_cast<uint32_t>(kLastRow) && row != kRowNotFound) found.row = static_cast<int32_t>(row);
  return found;
}

rect_t CELTable::cell_to_coord(uint32_t column, uint32_t row) const {
  // All bits set in either index means no cell and gives an empty rectangle; other indexes past
  // the grid are held at the last column or row.
  if (column == 0xFFFFFFFFu || row == 0xFFFFFFFFu) return rect_t{0, 0, 0, 0};
  int32_t left = 0, right = 0, top = 0, bottom = 0;
  state.horizontal_col_pos(column, &left, &right);
  state.vertical_row_pos(row, &top, &bottom);
  const CELPane& pane = main_pane();
  // Sheet pixels become view pixels here: with the view at x1 = 10 and a scroll of 30, a left edge
  // of 100 lands at 80.
  return rect_t{view.x1 + left - pane.scroll_x, view.y1 + top - pane.scroll_y, view.x1 + right - pane.scroll_x,
                view.y1 + bottom - pane.scroll_y};
}

void CELTable::dimension_sheet_size(uint32_t* width, uint32_t* height) const {
  xls_sheet_t* sheet = state.active_sheet();
  xls_orange used{};
  if (sheet != nullptr) xls_sheet_dimensions(sheet, &used);
  int32_t right = 0, bottom = 0;
  state.horizontal_col_pos(used.last_column, nullptr, &right);
  state.vertical_row_pos(used.last_row, nullptr, &bottom);
  if (width != nullptr) *width = static_cast<uint32_t>(right);
  if (height != nullptr) *height = static_cast<uint32_t>(bottom);
}

bool CELTable::sel_set(const cell_rect_t& range, bool widen) const {
  cell_rect_t r{std::clamp(range.first_row, 0, kLastRow), std::clamp(range.first_column, 0, kLastColumn),
                std::clamp(range.last_row, 0, kLastRow), std::clamp(range.last_column, 0, kLastColumn)};
  r = cel_normalized_range(r);
  xls_sheet_t* sheet = state.active_sheet();
  if (sheet == nullptr) return false;
  // Widening grows the range until no merged range is cut by its border. The grown range stays
  // local; the caller learns just whether it can be selected.
  if (widen) {
    cel_sheet_merged_ranges holder(sheet);
    const cel_merged_ranges& merged = holder.ranges();
    uint32_t growths = 0;
    for (uint32_t k = 0; k < merged.count && growths < kWidenLimit; ++k) {
      const cell_rect_t m = cel_normalized_range(merged.ranges[k]);
      if (Inside(m, r) || !Overlaps(m, r)) continue;
      r = cell_rect_t{std::min(r.first_row, m.first_row), std::min(r.first_column, m.first_column),
                      std::max(r.last_row, m.last_row), std::max(r.last_column, m.last_column)};
      ++growths;
      // Growth can reach a merge already passed. With columns 0 to 1 selected and merges at
      // columns 2 to 3, then 1 to 2, in one row, the second merge widens to 2 and the rescan then
      // widens to 3. The value wraps to 0 at the loop's increment, and kWidenLimit bounds the
      // restarts.
      k = static_cast<uint32_t>(-1);  // the scan starts again from the first range
    }
  }
  return xls_can_select_range(sheet, &r);
}

bool CELTable::is_displaying_chart() const {
  if (embedded_chart != kNoEmbeddedChart) return true;
  xls_sheet_t* sheet = state.active_sheet();
  return sheet != nullptr && xls_sheet_type(sheet) == kChartSheet;
}

BrmResult CELTable::table_render() {
  xls_sheet_t* sheet = state.active_sheet();
  cel_draw_table_params_t* params = state.params;
  if (sheet == nullptr || params == nullptr || params->canvas == nullptr || !xls_sheet_is_supported_type(sheet)) {
    return NO_ERROR;
  }
  DRect clip{view.x1, view.y1, view.x2 - view.x1, view.y2 - view.y1};
  params->canvas->SetClipRect(&clip);
  if (is_displaying_chart()) {
    // The chart takes inclusive corners, hence the minus 1. This path returns before the drawing
    // cache and font memo are turned on, so it has nothing to turn off.
    return chart.chart_render(sheet, params->canvas, rect_t{view.x1, view.y1, view.x2 - 1, view.y2 - 1},
                              embedded_chart);
  }
  xls_enable_drawing_cache(state.workbook);
  params->begin_font_memo();
  // The mapping moves every point one pixel up and left: the fill starts one further in.
  params->draw_rect(view.x1 + 1, view.y1 + 1, view.x2 - view.x1, view.y2 - view.y1, &kWhite, nullptr);
  for (CELPane& pane : panes) pane.pane_render();
  params->end_font_memo();
  xls_disable_drawing_cache(state.workbook);
  return NO_ERROR;
}

// The leading :: is needed because this member's own name hides the free function.
BrmResult CELTable::cel_draw_table() { return ::cel_draw_table(state.params); }

BrmResult cel_draw_table(cel_draw_table_params_t* params) {
  if (params == nullptr || params->table == nullptr) return generalErrNULLPointer;
  // The zoom goes first, so that the panes and extents are up to date before anything is painted.
  params->table->set_zoom_percentage(params->zoom);
  params->table->set_draw_callbacks(params);
  return params->table->table_render();
}

BrmResult sheet_get_normalized_sel(xls_sheet_t* sheet, int32_t* first_column, int32_t* first_row,
                                   int32_t* last_column, int32_t* last_row) {
  if (sheet == nullptr) return generalErrNULLPointer;
  uint32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  xls_sheet_get_sel(sheet, &c1, &r1, &c2, &r2);
  // Each axis is ordered by itself: a selection from column 5, row 2 to column 1, row 7 gives
  // columns 1 to 5 and rows 2 to 7.
  if (first_column != nullptr) *first_column = static_cast<int32_t>(std::min(c1, c2));
  if (first_row != nullptr) *first_row = static_cast<int32_t>(std::min(r1, r2));
  if (last_column != nullptr) *last_column = static_cast<int32_t>(std::max(c1, c2));
  if (last_row != nullptr) *last_row = static_cast<int32_t>(std::max(r1, r2));
  return NO_ERROR;
}
