#include "cellarium-engine/chart/ChartModel.h"

#include <cstdlib>
#include <cstring>

#include "cellarium-engine/calc/ExprTree.h"

namespace {

constexpr uint32_t kChunkStep = 50;

void InitArray(xls_array* array, brm_mem* memory, uint32_t element_size, bool chunked) {
  std::memset(array, 0, sizeof(*array));
  array->memory = memory;
  array->element_size = element_size;
  array->step = chunked ? kChunkStep : 10;
  array->chunking = chunked ? 1 : 0;
}

void FreeText(cel_chart_text_t* text) {
  std::free(text->text);
  if (text->has_formula) expr_free(&text->formula, 1);
  std::memset(text, 0, sizeof(*text));
}

void FreeSeries(cel_chart_series_t* s) {
  xls_array_free(&s->area_formats);
  xls_array_free(&s->line_formats);
  xls_array_free(&s->marker_formats);
  for (uint32_t i = 0; i < s->data.count; ++i) {
    auto* data = static_cast<cel_chart_data_t*>(xls_array_access(&s->data, i));
    for (uint32_t k = 0; k < data->values.count; ++k) {
      xls_free_basic_value(static_cast<xls_basic_value_t*>(xls_array_access(&data->values, k)));
    }
    xls_array_free(&data->values);
  }
  xls_array_free(&s->data);
  FreeText(&s->title);
  expr_free(&s->y_formula, 1);
  expr_free(&s->label_formula, 1);
  expr_free(&s->x_formula, 1);
  expr_free(&s->bubble_formula, 1);
}

// Inserts at the front for the whole series, else replaces the format of the same point or appends.
template <typename T>
BrmResult AddFormat(xls_array* array, const T* format) {
  for (uint32_t i = 0; i < array->count; ++i) {
    T* old = static_cast<T*>(xls_array_access(array, i));
    if (old->point == format->point) {
      *old = *format;
      return NO_ERROR;
    }
  }
  return xls_array_insert(array, format->point == kChartWholeSeries ? 0 : array->count, format);
}

}  // namespace

void cel_chart_init(cel_chart_t* chart, const xls_pool* pool) {
  std::memset(chart, 0, sizeof(*chart));
  chart->memory = pool->mem;
  InitArray(&chart->axes, &chart->memory, sizeof(cel_chart_axis_t), true);
  InitArray(&chart->series, &chart->memory, sizeof(cel_chart_series_t), true);
}

BrmResult xls_free_chart(cel_chart_t* chart) {
  if (chart == nullptr) return generalErrNULLPointer;
  for (uint32_t i = 0; i < chart->series.count; ++i) FreeSeries(cel_chart_series_at(chart, i));
  for (uint32_t i = 0; i < chart->axes.count; ++i) {
    cel_chart_axis_t* axis = cel_chart_axis_at(chart, i);
    FreeText(&axis->title);
    std::free(axis->number_format);
  }
  xls_array_free(&chart->series);
  xls_array_free(&chart->axes);
  FreeText(&chart->title);
  brm_mem memory = chart->memory;
  std::memset(chart, 0, sizeof(*chart));
  chart->memory = memory;
  InitArray(&chart->axes, &chart->memory, sizeof(cel_chart_axis_t), true);
  InitArray(&chart->series, &chart->memory, sizeof(cel_chart_series_t), true);
  return NO_ERROR;
}

uint32_t cel_chart_series_count(const cel_chart_t* chart) { return chart->series.count; }
cel_chart_series_t* cel_chart_series_at(const cel_chart_t* chart, uint32_t n) {
  return static_cast<cel_chart_series_t*>(xls_array_access(&chart->series, n));
}
uint32_t cel_chart_axis_count(const cel_chart_t* chart) { return chart->axes.count; }
cel_chart_axis_t* cel_chart_axis_at(const cel_chart_t* chart, uint32_t n) {
  return static_cast<cel_chart_axis_t*>(xls_array_access(&chart->axes, n));
}

cel_chart_series_t* cel_chart_add_series(cel_chart_t* chart) {
  uint32_t n = chart->series.count;
  if (xls_array_insert(&chart->series, n, nullptr) != NO_ERROR) return nullptr;
  cel_chart_series_t* s = cel_chart_series_at(chart, n);
  s->index = n;
  InitArray(&s->area_formats, &chart->memory, sizeof(cel_chart_area_format_t), false);
  InitArray(&s->line_formats, &chart->memory, sizeof(cel_chart_line_format_t), false);
  InitArray(&s->marker_formats, &chart->memory, sizeof(cel_chart_marker_format_t), false);
  InitArray(&s->data, &chart->memory, sizeof(cel_chart_data_t), true);
  s->text_categories = chart->family != CHART_FAMILY_SCATTER;
  return s;
}

cel_chart_axis_t* cel_chart_add_axis(cel_chart_t* chart, uint32_t type) {
  uint32_t n = chart->axes.count;
  if (xls_array_insert(&chart->axes, n, nullptr) != NO_ERROR) return nullptr;
  cel_chart_axis_t* axis = cel_chart_axis_at(chart, n);
  axis->type = type;
  axis->show = AXIS_LINE;
  axis->line.weight = 1;
  axis->line.point = kChartWholeSeries;
  axis->line.format_flags = 1;
  axis->scale_flags = 0x1F;
  axis->tick_flags = 0x18;
  return axis;
}

cel_chart_axis_t* find_axis_from_type(const cel_chart_t* chart, uint32_t type, uint8_t mask) {
  for (uint32_t i = 0; i < chart->axes.count; ++i) {
    cel_chart_axis_t* axis = cel_chart_axis_at(chart, i);
    if (axis->type == type && (mask == 0 || (axis->show & mask) != 0)) return axis;
  }
  return nullptr;
}

cel_chart_data_t* find_data_from_role(const cel_chart_series_t* series, uint16_t role) {
  for (uint32_t i = 0; i < series->data.count; ++i) {
    auto* data = static_cast<cel_chart_data_t*>(xls_array_access(&series->data, i));
    if (data->role == role) return data;
  }
  return nullptr;
}

cel_chart_data_t* add_data_role(cel_chart_series_t* series, uint16_t role) {
  uint32_t n = series->data.count;
  if (xls_array_insert(&series->data, n, nullptr) != NO_ERROR) return nullptr;
  auto* data = static_cast<cel_chart_data_t*>(xls_array_access(&series->data, n));
  data->role = role;
  InitArray(&data->values, series->data.memory, sizeof(xls_basic_value_t), false);
  return data;
}

BrmResult cel_chart_data_append(cel_chart_data_t* data, const xls_basic_value_t* value) {
  xls_basic_value_t copy{};
  BrmResult rc = xls_copy_basic_value(&copy, value);
  if (rc != NO_ERROR) return rc;
  rc = xls_array_insert(&data->values, data->values.count, &copy);
  if (rc != NO_ERROR) xls_free_basic_value(&copy);
  return rc;
}

BrmResult cel_chart_add_area_format_to_series(cel_chart_series_t* series, const cel_chart_area_format_t* format) {
  return AddFormat(&series->area_formats, format);
}
BrmResult cel_chart_add_line_format_to_series(cel_chart_series_t* series, const cel_chart_line_format_t* format) {
  return AddFormat(&series->line_formats, format);
}
BrmResult cel_chart_add_marker_format_to_series(cel_chart_series_t* series, const cel_chart_marker_format_t* format) {
  return AddFormat(&series->marker_formats, format);
}
