/*
 * Keeps a pane's placement and scroll offset, shifts pane-relative edges to the content corner,
 * and holds the cell reference that a read scope gives back on its next read or when destroyed.
 */
#include "cellarium-engine/view/CELPane.h"

#include "cellarium-engine/model/CellCache.h"

void CELPane::set(const rect_t& area_rect, const rect_t& content_rect, int32_t x, int32_t y) {
  area = area_rect;
  content = content_rect;
  scroll_x = x;
  scroll_y = y;
}

void CELPane::move_offset(int32_t x, int32_t y) {
  scroll_x = x;
  scroll_y = y;
}

void CELPane::set_draw_area(rect_t* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
  *out = rect_t{x1 + content.x1, y1 + content.y1, x2 + content.x1, y2 + content.y1};
}

void CELPane::set_draw_area(DRect* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
  *out = DRect{x1 + content.x1, y1 + content.y1, x2 - x1, y2 - y1};
}

cel_read_cell_scope::~cel_read_cell_scope() { cel_cell_cache_release(info.cell); }

BrmResult cel_read_cell_scope::read(xls_sheet_t* sheet, uint32_t column, uint32_t row, uint8_t flags,
                                    const xls_locale* locale) {
  // The cell of an earlier read goes back first, so one scope can serve several reads.
  cel_cell_cache_release(info.cell);
  info.cell = nullptr;
  info.flags = flags;
  return xls_read_cell(sheet, column, row, &info, locale);
}
