// The chart renderer that each sheet view embeds. For now it keeps what the view hands it (scale,
// font manager, colour callbacks, class factory) and draws nothing: chart sheets stay blank until
// the chart model and its drawing exist. The operations the view forwards answer "not implemented".
#pragma once

#include <cstdint>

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
  void initialize(const xls_locale* locale);
  void set_vertical_dpi(uint32_t dpi) { vertical_dpi_ = dpi; }
  void set_zoom_percentage(uint32_t percent) { zoom_percent_ = percent; }
  void set_min_zoom_percent(uint32_t percent) { min_zoom_percent_ = percent; }
  void set_font_manager(IBrmFontManager* manager) { font_manager_ = manager; }
  void set_callbacks(const cel_chart_callbacks& callbacks) { callbacks_ = callbacks; }
  void set_class_factory(IBrmClassFactory* factory) { class_factory_ = factory; }
  // Forgets the loaded chart model.
  void clear_chart() {}
  // Draws the sheet's chart, or its embedded chart of that index, into the rectangle.
  BrmResult chart_render(xls_sheet_t* sheet, ICanvas* canvas, const rect_t& rect, int32_t embedded_chart);

  BrmResult fill_chart_details(xls_sheet_t* sheet, int32_t chart, cel_xls_write_chart_data_t* out);
  BrmResult fill_chart_details(cel_xls_write_chart_data_t* out);
  BrmResult get_category_axis_info(chart_category_axis_info* out);
  BrmResult get_legend_info(chart_legend_info* out);
  BrmResult get_series_item_info(chart_item_info* out);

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
};
