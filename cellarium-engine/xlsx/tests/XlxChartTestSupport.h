// Charts of an opened package described as the fixture script's expectations name them, and chart
// parts read from text through the stand-alone reader.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "cellarium-engine/calc/FormulaInputText.h"
#include "cellarium-engine/os/OsMemory.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/xlsx-model/CacheCharts.h"
#include "cellarium-engine/xlsx/XlxChartLntr.h"
#include "cellarium-engine/xlsx/fuzz/BytesInput.h"
#include "testsupport/TestSupport.h"

namespace chart_test {

using Keys = std::map<std::string, std::string>;

// A null pointer gives an empty string, so a missing text and an empty one look the same in the
// keys. The units are copied up to the terminating zero, which the text must therefore have.
inline std::string Utf8(const uint16_t* text) {
  if (text == nullptr) return "";
  std::u16string wide;
  for (const uint16_t* p = text; *p != 0; ++p) wide.push_back(static_cast<char16_t>(*p));
  return officina::test::Utf8(wide);
}

// A formula as the user would type it, without '=' and without the quotes around sheet names.
inline std::string FormulaText(xls_sheet_t* sheet, const xls_packed_expr_t* formula, bool valid) {
  // A formula marked as absent gives an empty string and is not looked at, while one that cannot
  // be turned into text gives "?", so a failed conversion cannot pass for an absent formula.
  if (!valid) return "";
  uint16_t* text = nullptr;
  if (xls_expr_to_input_str(sheet, 0, 0, formula, &text, nullptr) != NO_ERROR) return "?";
  std::string out;
  for (char c : Utf8(text)) {
    // Both characters are dropped wherever they stand, not just at the start or around a sheet
    // name: ='Data'!$B$2 becomes Data!$B$2, and a comparison A1=B1 becomes A1B1.
    if (c != '=' && c != '\'') out.push_back(c);
  }
  std::free(text);
  return out;
}

// Six upper-case digits and the terminating zero fit the buffer: red 255, green 128, blue 0 gives
// FF8000.
inline std::string Hex(const DRGBValue& c) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02X%02X%02X", c.red, c.green, c.blue);
  return buffer;
}

// Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3, and 50.25 stays
// 50.25.
inline std::string Number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.15g", v);
  return buffer;
}

inline std::string Points(const cel_chart_data_t* data) {
  std::string out;
  // Commas follow the position, not the content, so a point that is neither number nor text leaves
  // a gap: 10, empty, 30 gives "10,,30". Null data ends the loop before its count is read and
  // gives an empty string.
  for (uint32_t k = 0; data != nullptr && k < data->values.count; ++k) {
    const auto* v = static_cast<const xls_basic_value_t*>(xls_array_slot(&data->values, k));
    if (k != 0) out += ",";
    if (v->type == XLS_VALUE_NUMBER) out += Number(v->number);
    if (v->type == XLS_VALUE_TEXT) out += Utf8(v->text);
  }
  return out;
}

// The series' keys of the fixture script: idx.K, sK, name.K, cached.K, point.K.P, marker.K, errors.K.
inline void DescribeSeries(xls_sheet_t* sheet, cel_chart_series_t* s, uint32_t k, Keys* out) {
  // Keys are numbered by the position k in the chart, while idx.K holds the index stored in the
  // series; the two may differ. The sK value joins values, X values and name with bars, so a
  // series with values alone reads like "Data!$B$2:$B$4||".
  const std::string n = std::to_string(k);
  (*out)["idx." + n] = std::to_string(s->index);
  (*out)["s" + n] = FormulaText(sheet, &s->y_formula, s->has_y_formula) + "|" +
                    FormulaText(sheet, &s->x_formula, s->has_x_formula) + "|" +
                    FormulaText(sheet, &s->title.formula, s->title.has_formula);
  (*out)["name." + n] = Utf8(s->title.text);
  (*out)["cached." + n] = Points(find_data_from_role(s, CHART_ROLE_Y));
  for (uint32_t p = 0; p < s->area_formats.count; ++p) {
    const auto* f = static_cast<const cel_chart_area_format_t*>(xls_array_slot(&s->area_formats, p));
    // The first format of a point is the one it is drawn with; chart styles add theirs after it.
    if (f->point != kChartWholeSeries) out->emplace("point." + n + "." + std::to_string(f->point), Hex(f->fore));
  }
  // Markers are taken from whole-series formats, the reverse of the point colours above. As
  // emplace keeps an existing key, the first such format wins.
  for (uint32_t p = 0; p < s->marker_formats.count; ++p) {
    const auto* m = static_cast<const cel_chart_marker_format_t*>(xls_array_slot(&s->marker_formats, p));
    if (m->point == kChartWholeSeries) out->emplace("marker." + n, std::to_string(m->symbol) + ":" + std::to_string(m->size));
  }
  // The order of this table is the order in the result: plus before minus, and Y before X within
  // both.
  const std::pair<uint16_t, uint8_t> errors[] = {{CHART_ROLE_Y_PLUS, s->has_y_plus_formula},
                                                 {CHART_ROLE_X_PLUS, s->has_x_plus_formula},
                                                 {CHART_ROLE_Y_MINUS, s->has_y_minus_formula},
                                                 {CHART_ROLE_X_MINUS, s->has_x_minus_formula}};
  std::string roles;
  for (const auto& [role, has] : errors) {
    if (has) roles += (roles.empty() ? "" : ",") + std::to_string(role);
  }
  (*out)["errors." + n] = roles;
}

// Everything the fixture script's keys name, of one chart entry of a sheet.
inline Keys Describe(xls_sheet_t* sheet, cel_cache_chart_t* entry) {
  Keys out;
  out["unsupported"] = std::to_string(entry->unsupported);
  out["entry.name"] = Utf8(entry->title.text);
  // An unsupported entry is described by two keys alone; the chart itself is not asked for.
  if (entry->unsupported) return out;
  cel_chart_t* chart = nullptr;
  // The result code is recorded before the null test, so a chart that fails to read still yields a
  // "read" key to compare.
  const BrmResult rc = cel_cache_chart_ptr(sheet, entry, &chart);
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", rc);
  out["read"] = code;
  if (chart == nullptr) return out;
  char flags[8];
  std::snprintf(flags, sizeof flags, "0x%02x", chart->flags & 0x3F);
  out["family"] = std::to_string(chart->family);
  out["flags"] = flags;
  out["gap"] = std::to_string(chart->gap);
  out["overlap"] = std::to_string(chart->overlap);
  out["blanks"] = std::to_string(chart->blanks_as);
  out["style"] = std::to_string(entry->style);
  out["title"] = Utf8(chart->title.text);
  out["title.formula"] = FormulaText(sheet, &chart->title.formula, chart->title.has_formula);
  out["updown"] = std::to_string(chart->has_drop_bars);
  std::string axes, titles;
  for (uint32_t k = 0; k < cel_chart_axis_count(chart); ++k) {
    const cel_chart_axis_t* axis = cel_chart_axis_at(chart, k);
    axes += (k == 0 ? "" : ",") + std::to_string(axis->type);
    // Axes without a title add nothing here, so a title's place in this list is not its axis
    // number: with two axes and a title on the second, the list holds that one title.
    if (axis->title.text != nullptr) titles += (titles.empty() ? "" : "|") + Utf8(axis->title.text);
  }
  out["axes"] = axes;
  out["axis.title"] = titles;
  out["series"] = std::to_string(cel_chart_series_count(chart));
  for (uint32_t k = 0; k < cel_chart_series_count(chart); ++k) DescribeSeries(sheet, cel_chart_series_at(chart, k), k, &out);
  return out;
}

// A chart part in memory, read by the stand-alone reader.
struct ReadChart {
  cel_chart_t chart{};
  BrmResult rc = NO_ERROR;

  // The reader pulls the text through BytesInput::Read. The input and the pool are locals and end
  // with the constructor; the chart and the result code remain. A failure is kept in rc rather
  // than asserted, so tests can expect one.
  explicit ReadChart(const std::string& xml, const cel_chart_callbacks* callbacks = nullptr) {
    xls_pool pool{};
    cel_os_get_mem(&pool.mem);
    xlsx_fuzz::BytesInput part{reinterpret_cast<const uint8_t*>(xml.data()), xml.size()};
    rc = cel_xlx_get_chart_file_lntr(&chart, xlsx_fuzz::BytesInput::Read, &part, &pool, callbacks);
  }
  ~ReadChart() { xls_free_chart(&chart); }
  // The destructor frees what the chart holds, so a copy would free the same contents a second
  // time.
  ReadChart(const ReadChart&) = delete;
  ReadChart& operator=(const ReadChart&) = delete;
};

}  // namespace chart_test
