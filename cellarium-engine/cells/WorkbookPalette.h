// The workbook's palette: the colours of its PALETTE record (each kept as a word of flag, red, green
// and blue from the low byte up), and colour indexes found for colours the user picks.
#pragma once

#include <cstdint>

#include "cellarium-engine/model/XlsModel.h"
#include "platform/core/RGBValue.h"

// Copies the workbook palette into out and returns its count; 0 (nothing copied) when the workbook
// has none.
uint32_t xls_get_color_palette(const xls_file* wb, DRGBValue out[56]);
// Entry n of the workbook palette; 0x073700FF without a palette or beyond it.
BrmResult xls_get_indexed_color(const xls_file* wb, uint32_t n, DRGBValue* out);
uint16_t xls_palette_color_index(const xls_file* wb, const DRGBValue& color);
// Theme colours belong to Office Open XML workbooks only.
BrmResult xls_get_theme_color_by_name(const xls_file* wb, const char* name, DRGBValue* out);
void xls_workbook_index_to_rgb(const xls_file* wb, uint32_t index, DRGBValue* out);
