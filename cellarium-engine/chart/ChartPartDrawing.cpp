#include "cellarium-engine/chart/ChartPartDrawing.h"

#include "cellarium-engine/xlsx/XlxChartLntr.h"

namespace {

// The target (x, y) to (x + width, y + height), false when an edge does not fit 32 bits.
bool TargetOf(const cel_chart_draw_params& params, rect_t* out) {
  const int64_t x2 = int64_t{params.x} + params.width;
  const int64_t y2 = int64_t{params.y} + params.height;
  if (x2 < INT32_MIN || x2 > INT32_MAX || y2 < INT32_MIN || y2 > INT32_MAX) return false;
  *out = rect_t{params.x, params.y, static_cast<int32_t>(x2), static_cast<int32_t>(y2)};
  return true;
}

}  // namespace

extern "C" BrmResult cel_xlx_render_chart(ICanvas* canvas, DXMLReadCallback read, void* context, const xls_pool* pool,
                                          const cel_chart_draw_params* params) {
  if (canvas == nullptr || read == nullptr || pool == nullptr || params == nullptr) return generalErrNULLPointer;
  rect_t target{};
  if (!TargetOf(*params, &target)) return generalErrInvalidParameter;
  cel_chart_t chart{};
  BrmResult rc = cel_xlx_get_chart_file_lntr(&chart, read, context, pool, &params->callbacks);
  if (rc == NO_ERROR) {
    CELChart renderer;
    renderer.set_callbacks(params->callbacks);
    renderer.set_min_zoom_percent(params->min_zoom_percent);
    renderer.set_zoom_percentage(params->zoom_percent);
    renderer.set_vertical_dpi(params->vertical_dpi);
    renderer.set_font_manager(params->font_manager);
    // The renderer borrows the model: it lets it go with the renderer and never frees it.
    rc = renderer.chart_render(&chart, canvas, target);
  }
  xls_free_chart(&chart);
  return rc;
}
