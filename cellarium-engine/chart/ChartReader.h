// Reading one chart substream (a chart sheet or an embedded chart) into the chart model.
#pragma once

#include <cstdint>

#include "cellarium-engine/chart/ChartModel.h"

// The nesting states pushed at BEGIN.
enum cel_chart_item_t : uint32_t {
  CHART_STATE_CHART = 0,
  CHART_STATE_AXIS = 1,
  CHART_STATE_SERIES = 2,
  CHART_STATE_TEXT = 3,
  CHART_STATE_LEGEND = 4,
  CHART_STATE_CHARTFORMAT = 5,
  CHART_STATE_DROPBAR = 7,
  CHART_STATE_DATAFORMAT = 9,
  CHART_STATE_PLOTAREA = 10,
  CHART_STATE_NONE = 11,
};

struct cel_chart_state_stack {
  brm_mem* memory;
  uint32_t count;
  uint32_t* states;

  BrmResult push_state(uint32_t state);
  void pop_state();
  uint32_t cur_state() const;
  void clear();
};

struct biff_chart_ai {
  uint8_t link;
  uint8_t reference_type;
  uint16_t options;
  uint16_t number_format;
  uint16_t formula_length;
  const uint8_t* formula;  // inside the buffer, for reference type 2
};

// Reads the AI record at position whole into buffer (kBiffRecordBufferSize bytes).
BrmResult xls_read_chart_ai(brm_io* io, uint8_t* buffer, uint32_t position, biff_chart_ai* out);
// The fill of a GELFRAME record's drawing properties.
BrmResult parse_gelframe(brm_io* io, uint32_t position, uint32_t length, cel_chart_area_format_t* out);
BrmResult read_chart_rgb(brm_io* io, uint32_t position, DRGBValue* out);
BrmResult read_axis_double(brm_io* io, uint32_t position, double* out, bool logarithmic);

// Clears the chart and fills it from the records from position (the first record after the chart's
// BOF) to its EOF. sheet (may be null) is the sheet the series formulas are read against. buffer
// holds kBiffRecordBufferSize bytes.
BrmResult cel_xls_read_chart_records(xls_sheet_t* sheet, const xls_pool* pool, brm_io* io, uint32_t position,
                                     uint8_t* buffer, cel_chart_t* chart);
// Sets *unsupported when the chart uses a type the renderer does not draw.
BrmResult cel_xls_chart_type_unsupported(xls_sheet_t* sheet, const xls_pool* pool, brm_io* io, uint32_t position,
                                         uint8_t* buffer, bool* unsupported);
