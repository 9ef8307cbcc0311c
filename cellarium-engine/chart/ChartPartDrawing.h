// Drawing a DrawingML chart part that its caller holds itself (a chart embedded in a slide) in one
// call: the part is read into a chart model of its own, drawn onto the caller's canvas and freed.
// Nothing of the chart outlives the call.
#pragma once

#include <cstdint>

#include "cellarium-engine/chart/CELChart.h"
#include "cellarium-engine/io/XlsPool.h"
#include "package/xml/DXMLTokenizer.h"


// How the chart is drawn: colours and dates, zoom, the smallest zoom fonts are sized for (0 counts
// as 100), the vertical resolution, the target rectangle in canvas pixels and the font manager.
struct cel_chart_draw_params {
  cel_chart_callbacks callbacks;
  uint32_t zoom_percent;
  uint32_t min_zoom_percent;
  uint32_t vertical_dpi;
  int32_t x, y, width, height;
  IBrmFontManager* font_manager;
};

// Reads the part through the callback with the pool's memory and draws it into the rectangle. A part
// the reader rejects returns the reader's code and draws nothing; an empty rectangle draws nothing and
// answers 0; a rectangle whose far edge lies beyond 32 bits gives generalErrInvalidParameter.
extern "C" BrmResult cel_xlx_render_chart(ICanvas* canvas, DXMLReadCallback read, void* context, const xls_pool* pool,
                                          const cel_chart_draw_params* params);
