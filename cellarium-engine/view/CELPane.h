// One scrolling pane of the sheet view: where it is shown, which sheet pixel it shows at its corner,
// and the painting of its cells: overflow of text into empty neighbours, fills, borders and grid
// lines, cell text with its alignment and word wrap, and the merged ranges last.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/CellRef.h"
#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/view/CELState.h"
#include "cellarium-engine/view/ViewRect.h"
#include "platform/core/Rect.h"

// The line breaker's state over one cell's text.
struct cel_multiline_t {
  xls_read_cell_info* cell;
  uint32_t width;              // room in pixels
  uint32_t line_height;        // the font's vertical advance
  uint32_t first_line_height;  // ascent + descent
  const uint16_t* text;        // null when the value is not a string
  uint32_t line_start;
  uint32_t position;    // just past the current line
  uint32_t line_width;  // the current line's width plus twice the breaker's pad
  uint32_t pad;         // the breaker's own pad
  bool started;
};

// A sheet's merged ranges in stored order.
struct cel_merged_ranges {
  const cell_rect_t* ranges;
  uint32_t count;
};

// Which sides of a cell lie inside its merged range.
constexpr uint32_t kMergedNotFirstColumn = 1;
constexpr uint32_t kMergedNotLastColumn = 2;
constexpr uint32_t kMergedNotFirstRow = 4;
constexpr uint32_t kMergedNotLastRow = 8;

class CELPane {
 public:
  const xls_locale* locale = nullptr;
  CELState* state = nullptr;
  int32_t index = 0;
  rect_t content{};
  int32_t scroll_x = 0;
  int32_t scroll_y = 0;
  rect_t area{};

  void set(const rect_t& area_rect, const rect_t& content_rect, int32_t x, int32_t y);
  void move_offset(int32_t x, int32_t y);
  rect_t content_rectangle() const { return content; }
  void set_draw_area(rect_t* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
  void set_draw_area(DRect* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;

  // Painting.
  void pane_render();
  bool get_merged_cell_extents(const cell_t* cell, const cel_merged_ranges& merged, int32_t* left, int32_t* right,
                               int32_t* top, int32_t* bottom, uint32_t* flags) const;
  BrmResult check_string_extents(xls_sheet_t* sheet, const cell_t* cell, int32_t* left, int32_t* right, int32_t top,
                                 int32_t bottom, int32_t* skip);
  BrmResult draw_cell_background(xls_sheet_t* sheet, const cell_t& cell, const rect_t& rect,
                                 const cell_rect_t* merged, bool force);
  BrmResult draw_cell_border(xls_sheet_t* sheet, const cell_t& cell, const DRect& rect, uint32_t flags);
  BrmResult draw_merged_cells(xls_sheet_t* sheet, const cel_merged_ranges& merged, int32_t first_column, int32_t first_row,
                              int32_t last_column, int32_t end_row);
  BrmResult draw_select_cell_border(xls_sheet_t* sheet, const cell_t& cell, const rect_t& rect, int32_t sides);

  // Cell text.
  BrmResult draw_cell_content(xls_sheet_t* sheet, const cell_t& cell, const rect_t& text_rect,
                              const rect_t& cell_rect, const DRect* clip);
  BrmResult draw_cell_content_line(xls_sheet_t* sheet, const cell_t& cell, const rect_t& text_rect,
                                   const rect_t& cell_rect, const DRect* clip, xls_read_cell_info& info);
  // Draws or measures a line of cell text run by run, each run in the font of its script.
  BrmResult draw_or_calc(xls_read_cell_info& cell, const rect_t& text_rect, const DRect* clip, int32_t x, int32_t y,
                         const uint16_t* text, uint32_t count, DRGBValue colour, uint32_t* width,
                         bool measure_only);
  BrmResult cel_multiline_init(cel_multiline_t* ml, CELState* view_state, xls_read_cell_info* info, uint32_t width);
  bool cel_multiline_next(cel_multiline_t* ml, BrmResult* result);

  int32_t right_limit_of_view() const;
  int32_t bottom_limit_of_view() const;

  // The pad around cell text for a font's line height.
  static uint32_t text_pad(uint32_t line_height);

 private:
  BrmResult draw_line_of_value(xls_sheet_t* sheet, const rect_t& text_rect, const rect_t& cell_rect,
                               const DRect* clip, xls_read_cell_info& info, const xls_value_t* value);
  BrmResult measure_span(cel_multiline_t* ml, uint32_t first, uint32_t end, uint32_t* width);
  xls_file* workbook() const { return state->workbook; }
};

// Reads the cell with the fields the painter needs; releases the held cell reference on return.
class cel_read_cell_scope {
 public:
  cel_read_cell_scope() : info{} {}
  ~cel_read_cell_scope();
  cel_read_cell_scope(const cel_read_cell_scope&) = delete;
  cel_read_cell_scope& operator=(const cel_read_cell_scope&) = delete;
  BrmResult read(xls_sheet_t* sheet, uint32_t column, uint32_t row, uint8_t flags, const xls_locale* locale);
  bool exists() const { return (info.flags & kReadCellExists) != 0; }
  xls_read_cell_info info;
};
