// Rows, columns and the used area of a sheet of a cached workbook. Only rows and columns that differ
// from the sheet's defaults have a record; positions are computed from those sparse tables on every
// call. Heights, widths and positions are twips.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "cellarium-engine/cells/RowsColumns.h"
#include "cellarium-engine/cells/SheetView.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"

// Row-record flag bits.
constexpr uint8_t kCacheRowHidden = 0x01;
constexpr uint8_t kCacheRowHardHeight = 0x02;
constexpr uint8_t kCacheRowCustomHeight = 0x04;
constexpr uint8_t kCacheRowOwnXf = 0x08;

// The engine shows columns 0-255 and rows 0-65535, whatever the package allows.
constexpr uint32_t kCacheLastColumn = 255;
constexpr uint32_t kCacheLastRow = 65535;
// A height that puts the row back to the sheet's default height.
constexpr uint32_t kCacheDefaultHeight = 0x8000;

// The row's record, or null.
cel_row_info_t* cel_row_info_find(cel_sheet_cache_t* sheet, uint32_t row);
// Twin of xls_formatted_rows: the rows from first to last with an XF of their own, in row order.
BrmResult cel_formatted_rows(xls_sheet_t* sheet, uint32_t first, uint32_t last,
                             std::vector<std::pair<uint32_t, uint16_t>>* out);
// The record whose range holds the column; without one, a record of zeros of the default width.
void cel_col_info_lookup(cel_sheet_cache_t* sheet, uint32_t column, cel_col_info_t* out);
// Puts a one-column record into the table, splitting a wider record that holds the column.
BrmResult cel_col_info_store(cel_sheet_cache_t* sheet, const cel_col_info_t& column);
// The one writer of row records.
BrmResult cel_sheet_set_row_info(cel_sheet_cache_t* sheet, uint32_t row, bool set_height, uint32_t height,
                                 bool set_options, uint32_t options, bool set_xf, uint32_t xf);
// Widens the used area to include a position.
void cel_update_sheet_dimensions(cel_sheet_cache_t* sheet, uint32_t column, uint32_t row);
// The row's top, height (0 when hidden) and flags (0x20 hidden, 0x40 hard height).
void cel_sheet_row_geometry(cel_sheet_cache_t* sheet, uint32_t row, uint32_t* top, uint32_t* height, uint32_t* flags);

// Twins of the workbook store's row and column operations.
uint32_t cel_sheet_get_row_height(xls_sheet_t* sheet, uint32_t row, int32_t* top);
// The height the row has when shown, hidden or not (xls_get_row_shown_height).
uint32_t cel_sheet_row_shown_height(xls_sheet_t* sheet, uint32_t row);
BrmResult cel_sheet_set_row_height(xls_sheet_t* sheet, uint32_t row, uint32_t height, bool hard);
uint32_t cel_sheet_default_row_height(xls_sheet_t* sheet);
BrmResult cel_set_sheet_default_row_height(xls_sheet_t* sheet, uint32_t height);
BrmResult cel_sheet_row_uses_default_height(xls_sheet_t* sheet, uint32_t row, bool* uses_default);
bool cel_sheet_row_height_is_hard(xls_sheet_t* sheet, uint32_t row);
// Whether the column takes the sheet's default width (no <col> of it names a width).
BrmResult cel_sheet_col_uses_default_width(xls_sheet_t* sheet, uint32_t column, bool* uses_default);
uint32_t cel_sheet_find_row(xls_sheet_t* sheet, int32_t y);
uint32_t cel_sheet_find_row_by_pixel(xls_sheet_t* sheet, int32_t pixel, xls_to_pixels_fn to_pixels, void* user_data);
BrmResult cel_sheet_hide_row(xls_sheet_t* sheet, uint32_t row, bool hide);
bool cel_sheet_is_row_hidden(xls_sheet_t* sheet, uint32_t row);
uint32_t cel_sheet_get_col_width(xls_sheet_t* sheet, uint32_t column, uint32_t* left, uint32_t* right);
// The width the column shows when not hidden.
uint32_t cel_sheet_get_col_stored_width(xls_sheet_t* sheet, uint32_t column);
// The default width as columns show it (in whole twips) makes the column follow the default again.
BrmResult cel_sheet_set_col_width(xls_sheet_t* sheet, uint32_t column, uint32_t width);
BrmResult cel_sheet_hide_col(xls_sheet_t* sheet, uint32_t column, bool hide);
bool cel_sheet_is_col_hidden(xls_sheet_t* sheet, uint32_t column);
BrmResult cel_fit_row_to_contents(xls_sheet_t* sheet, bool force, bool all_wrap, uint32_t row, uint32_t first_column,
                                  uint32_t last_column, xls_measure_row_fn measure, void* user_data);
void cel_sheet_dimensions(xls_sheet_t* sheet, xls_orange* out);
// The used area as the dependency tracker wants it: first row -1 for a sheet without cells.
void cel_sheet_used_area(xls_sheet_t* sheet, cell_rect_t* area);
void cel_update_sheet_dimensions(xls_sheet_t* sheet, uint32_t column, uint32_t row);
void cel_sheet_max_dimensions(xls_sheet_t* sheet, uint32_t* last_column, uint32_t* last_row);
