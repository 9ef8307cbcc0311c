// The chart renderer that each sheet view embeds. It keeps what the view hands it (scale, font
// manager, colour callbacks, class factory) and the chart model it loaded last, which it describes
// (the chart description, legend colours) for the program. It draws nothing yet: chart sheets stay
// blank until the chart drawing exists, and the category, legend-text and hit-test operations the
// view forwards answer "not implemented".
#pragma once

#include <cstdint>

#include "cellarium-engine/chart/ChartModel.h"
#include "cellarium-engine/model/XlsModel.h"
#include "cellarium-engine/view/ViewRect.h"
#include "platform/canvas/ICanvas.h"

class IBrmClassFactory;
class IBrmFontManager;
struct xls_locale;
struct cel_xls_write_chart_data_t;
struct chart_category_axis_info;
struct chart_legend_info;
struct chart_item_info;

// How a chart reaches the colours and date system of its workbook.
struct cel_chart_callbacks {
  void* context;
  BrmResult (*theme_colour)(void* context, const char* name, DRGBValue* out);
  BrmResult (*palette_colour)(void* context, uint32_t index, DRGBValue* out);
  bool (*dates_1904)(void* context);
};

class CELChart {
 public:
  CELChart() = default;
  ~CELChart() { clear_chart(); }
  CELChart(const CELChart&) = delete;
  CELChart& operator=(const CELChart&) = delete;

  void initialize(const xls_locale* locale);
  void set_vertical_dpi(uint32_t dpi) { vertical_dpi_ = dpi; }
  void set_zoom_percentage(uint32_t percent) { zoom_percent_ = percent; }
  void set_min_zoom_percent(uint32_t percent) { min_zoom_percent_ = percent; }
  void set_font_manager(IBrmFontManager* manager) { font_manager_ = manager; }
  void set_callbacks(const cel_chart_callbacks& callbacks) { callbacks_ = callbacks; }
  void set_class_factory(IBrmClassFactory* factory) { class_factory_ = factory; }
  // Forgets the loaded chart model.
  void clear_chart();
  // Reads the sheet's chart (-1 its own, else the embedded one of that index) and refreshes its
  // values from the cells; the model stays loaded until the next load or clear. A chart of a type
  // that is not drawn gives generalErrNotImplemented.
  BrmResult load_chart(xls_sheet_t* sheet, int32_t index);
  const cel_chart_t* chart() const { return loaded_ ? &chart_ : nullptr; }
  // Draws the sheet's chart, or its embedded chart of that index, into the rectangle.
  BrmResult chart_render(xls_sheet_t* sheet, ICanvas* canvas, const rect_t& rect, int32_t embedded_chart);

  BrmResult fill_chart_details(xls_sheet_t* sheet, int32_t chart, cel_xls_write_chart_data_t* out);
  BrmResult fill_chart_details(cel_xls_write_chart_data_t* out);
  BrmResult get_category_axis_info(chart_category_axis_info* out);
  BrmResult get_legend_info(chart_legend_info* out);
  BrmResult get_series_item_info(chart_item_info* out);

  // Legend items of the loaded chart: one per series, or one per point of a chart that varies its
  // colours by point (series 0 of a pie, every series otherwise).
  uint32_t get_legend_item_count() const;
  BrmResult get_legend_item_color(uint32_t item, DRGBValue* out) const;
  // Colours of point p of series s: fill, line, marker, and the one that stands for the point in
  // legends and details. Automatic colours come from the workbook palette (entries 16 to 47).
  void get_series_area_color(const cel_chart_series_t* series, uint32_t s, uint32_t p, DRGBValue* out) const;
  void get_series_line_color(const cel_chart_series_t* series, uint32_t s, uint32_t p, DRGBValue* out) const;
  void get_marker_color(const cel_chart_marker_format_t* format, uint32_t s, DRGBValue* out) const;
  void get_series_color(const cel_chart_series_t* series, uint32_t s, uint32_t p, DRGBValue* out) const;

  uint32_t zoom_percentage() const { return zoom_percent_; }
  uint32_t min_zoom_percent() const { return min_zoom_percent_; }
  uint32_t vertical_dpi() const { return vertical_dpi_; }

 private:
  const xls_locale* locale_ = nullptr;
  uint32_t vertical_dpi_ = 72;
  uint32_t zoom_percent_ = 100;
  uint32_t min_zoom_percent_ = 100;
  IBrmFontManager* font_manager_ = nullptr;
  IBrmClassFactory* class_factory_ = nullptr;
  cel_chart_callbacks callbacks_{};
  cel_chart_t chart_{};
  bool loaded_ = false;
  bool owned_ = false;  // a package's chart stays its sheet's: the renderer only borrows it

  void palette_color(uint32_t n, DRGBValue* out) const;
  bool draws_lines() const;
};
