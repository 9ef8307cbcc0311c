// Reading the values a chart's series hold: the data of a role (null for a missing series or role),
// its number of values, one value (null past the end) and the number a value stands for. The type
// renderers, axes, legend and hit tests all read values through these, so a short or missing series
// reads alike everywhere.
#pragma once

#include <cmath>
#include <cstdint>

#include "cellarium-engine/chart/ChartModel.h"

inline const cel_chart_data_t* chart_role_data(const cel_chart_series_t* series, uint16_t role) {
  return series != nullptr ? find_data_from_role(series, role) : nullptr;
}

// The data of the role in series i of the chart.
inline const cel_chart_data_t* chart_role_data(const cel_chart_t* chart, uint32_t i, uint16_t role) {
  return chart_role_data(cel_chart_series_at(chart, i), role);
}

inline uint32_t chart_data_count(const cel_chart_data_t* data) { return data != nullptr ? data->values.count : 0; }

inline const xls_basic_value_t* chart_data_at(const cel_chart_data_t* data, uint32_t j) {
  return j < chart_data_count(data) ? static_cast<const xls_basic_value_t*>(xls_array_access(&data->values, j))
                                    : nullptr;
}

// Integers and finite doubles; false for other values and a missing one.
inline bool chart_value_number(const xls_basic_value_t* value, double* out) {
  if (value == nullptr) return false;
  if (value->type == XLS_VALUE_INTEGER) {
    *out = value->integer;
    return true;
  }
  if (value->type == XLS_VALUE_NUMBER && std::isfinite(value->number)) {
    *out = value->number;
    return true;
  }
  return false;
}
