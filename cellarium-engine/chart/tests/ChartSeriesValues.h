// What the drawing tests add to a fixture's series beyond numbers: empty cells, X values and text
// categories; and the fixture palette's colour of an entry.
#pragma once

#include <string>
#include <vector>

#include "cellarium-engine/chart/ChartModel.h"

namespace chart_test {

// The colour the fixture's palette gives entry n.
inline DRGBValue PaletteEntry(uint32_t n) { return DRGBValue{0, static_cast<uint8_t>(n), 0, 0}; }

inline bool SameColour(const DRGBValue& a, const DRGBValue& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Point j of the role becomes an empty cell.
inline void MakeEmpty(cel_chart_series_t* series, uint16_t role, uint32_t j) {
  cel_chart_data_t* data = find_data_from_role(series, role);
  static_cast<xls_basic_value_t*>(xls_array_access(&data->values, j))->type = XLS_VALUE_EMPTY;
}

inline void AddXValues(cel_chart_series_t* series, const std::vector<double>& xs) {
  cel_chart_data_t* data = add_data_role(series, CHART_ROLE_X);
  for (double x : xs) {
    xls_basic_value_t v{};
    v.type = XLS_VALUE_NUMBER;
    v.number = x;
    cel_chart_data_append(data, &v);
  }
}

inline void AddCategories(cel_chart_series_t* series, const std::vector<std::string>& names) {
  cel_chart_data_t* data = add_data_role(series, CHART_ROLE_X);
  for (const std::string& name : names) {
    std::u16string text(name.begin(), name.end());
    xls_basic_value_t v{};
    v.type = XLS_VALUE_TEXT;
    v.text = reinterpret_cast<unsigned short*>(text.data());
    cel_chart_data_append(data, &v);
  }
  series->text_categories = 1;
}

}  // namespace chart_test
