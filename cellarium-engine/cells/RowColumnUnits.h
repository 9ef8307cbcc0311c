// Heights of ROW records and widths of column entries in the units the view works in (twips). A
// stored column width is in 1/256 of the width of the digit zero of the default font.
#pragma once

#include <cstdint>

#include "cellarium-engine/biff/RowBlocks.h"

constexpr uint16_t kRowCustomHeight = 0x0040;  // a height the user set
constexpr uint16_t kRowHasXf = 0x0080;
constexpr uint16_t kRowHeightDefaultFlag = 0x8000;
constexpr uint16_t kColumnHidden = 0x0001;
constexpr uint16_t kColumnSmallestWidth = 4;  // stored widths 0 to 3 mean the default width

// 0 for a hidden row, the default height for a missing row or one flagged default, else its height.
uint32_t xls_row_effective_height(const biff_row_v2& row, bool missing, uint16_t default_height);

// The height word and custom option after a height change; 0x8000 asks for the default height.
void xls_row_apply_height(biff_row_v2* row, uint32_t height, bool custom);

// The width in twips of a column entry (set or not) with the sheet's default width.
uint32_t xls_column_width_twips(uint16_t width, uint16_t options, bool set, uint16_t default_width,
                                uint32_t digit_width);

// The stored width for a width in twips, limited to 0xFFFF; 0 (the default width) without a digit
// width to measure by.
uint16_t xls_column_width_from_twips(uint32_t twips, uint32_t digit_width);
