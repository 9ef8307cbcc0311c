// What the program shows beside a drawn chart in its own widgets: the legend (names and colours),
// the meaning of the numbered category labels, and the values of the point found by the last hit
// test. CELChart fills these records about the chart it drew last; texts are NUL-terminated UTF-16
// from the C heap, and the free functions release them.
#pragma once

#include <cstdint>

#include "platform/core/RGBValue.h"
#include "platform/core/ResultCodes.h"

// Legend and category counts are 16-bit: a chart with more items shows the first 65,535.
constexpr uint32_t kChartInfoMaxItems = 0xFFFF;

struct chart_legend_info {
  uint16_t count;
  uint16_t** labels;  // count texts, each may be null
  DRGBValue* colours;
};

struct chart_category_axis_info {
  uint16_t count;  // category labels drawn in the last render
  uint16_t first;  // always 0
  uint16_t** labels;
};

struct chart_item_info {
  uint32_t family;
  uint8_t kind;  // set by the caller: 0 the hit point only, else every series at the hit point
  uint16_t name_count;
  uint16_t value_count;
  DRGBValue* colours;  // name_count
  uint16_t** names;    // name_count
  uint16_t** values;   // value_count, entries may be null
  uint8_t has_category;
  uint16_t* percent;  // a pie slice's share
};

// Each frees the record's texts and arrays and nulls its pointers; the first two also zero the count.
void free_chart_legend_info(chart_legend_info* info);
void free_chart_category_axis_info(chart_category_axis_info* info);
void free_item_info(chart_item_info* info);
// Zeroed names and colours for name_count, zeroed values for value_count; generalErrMemoryError
// (the record freed) when memory runs out.
BrmResult chart_item_info_alloc(chart_item_info* info);
