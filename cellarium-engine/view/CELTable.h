// The sheet view of a file instance: the active sheet of a workbook at a zoom and resolution, one
// scrolling pane (pane 3; panes 0 to 2 stay empty), hit tests between pixels and cells, content
// measures, and the drawing of the view rectangle, or of a chart, onto the drawing context's canvas.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/CellRef.h"
#include "cellarium-engine/chart/CELChart.h"
#include "cellarium-engine/view/CELPane.h"
#include "cellarium-engine/view/CELState.h"
#include "cellarium-engine/view/CelDrawParams.h"
#include "cellarium-engine/view/ViewRect.h"

constexpr int32_t kMainPane = 3;
constexpr int32_t kNoEmbeddedChart = -1;

class CELTable {
 public:
  explicit CELTable(const xls_locale* locale);
  CELTable(const CELTable&) = delete;
  CELTable& operator=(const CELTable&) = delete;

  CELPane panes[4];
  CELState state;
  CELChart chart;
  rect_t view{};  // x2 and y2 exclusive
  int32_t embedded_chart = kNoEmbeddedChart;
  const xls_locale* locale;

  void set_workbook(xls_file* workbook);
  // Inclusive corners.
  void set_rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void set_dpi(uint32_t horizontal, uint32_t vertical);
  void set_zoom_percentage(uint32_t percent);
  void set_min_zoom_percent(uint32_t percent);
  void set_draw_callbacks(cel_draw_table_params_t* params);
  void update_panes();
  void update_cache_on_sheet_change();
  void move_offset(int32_t x, int32_t y);

  // Signed comparisons; 0x073700FF beyond column 255 or row 65535.
  BrmResult pixel_to_cell(int32_t x, int32_t y, uint16_t* column, uint16_t* row) const;
  // Unsigned comparisons; {65536, 256} when nothing is found.
  cell_t coord_to_cell(uint32_t x, uint32_t y) const;
  rect_t cell_to_coord(uint32_t column, uint32_t row) const;
  void dimension_sheet_size(uint32_t* width, uint32_t* height) const;
  bool sel_set(const cell_rect_t& range, bool widen) const;
  bool is_displaying_chart() const;
  void set_embedded_chart_display(int32_t index) { embedded_chart = index; }
  int32_t get_embedded_chart_display() const { return embedded_chart; }

  // Content measures: the row height that word-wrapped text needs, and a cell's content size.
  BrmResult get_row_height_with_wordwrapping(int32_t column, int32_t row, uint32_t* twips);
  void get_content_size(cell_t cell, int32_t* width, int32_t* height, const xls_locale* cell_locale);

  // Paints the view, or draws the chart it shows and gives the chart's result.
  BrmResult table_render();
  BrmResult cel_draw_table();

  // Forwarded to the chart renderer.
  void set_class_factory(IBrmClassFactory* factory) { chart.set_class_factory(factory); }
  BrmResult fill_chart_details(xls_sheet_t* sheet, int32_t index, cel_xls_write_chart_data_t* out,
                               int32_t group = -1) {
    return chart.fill_chart_details(sheet, index, out, group);
  }
  BrmResult fill_chart_details(cel_xls_write_chart_data_t* out) { return chart.fill_chart_details(out); }
  BrmResult get_category_axis_info(chart_category_axis_info* out) { return chart.get_category_axis_info(out); }
  BrmResult get_legend_info(chart_legend_info* out) { return chart.get_legend_info(out); }
  BrmResult get_series_item_info(chart_item_info* out) { return chart.get_series_item_info(out); }

 private:
  CELPane& main_pane() { return panes[kMainPane]; }
  const CELPane& main_pane() const { return panes[kMainPane]; }
};

BrmResult cel_draw_table(cel_draw_table_params_t* params);
// The sheet's selection with each pair ordered lowest first; null outs are skipped.
BrmResult sheet_get_normalized_sel(xls_sheet_t* sheet, int32_t* first_column, int32_t* first_row,
                                   int32_t* last_column, int32_t* last_row);
