// Row heights, hidden rows, column widths and hidden columns of a binary workbook's sheets, the
// row position index that answers where rows lie, and fitting rows to their contents. Heights and
// widths are handed in and out in twips.
#pragma once

#include <cstdint>

#include "cellarium-engine/model/XlsModel.h"

constexpr uint32_t kRowEmptyMeasure = 0xFFFFFFFF;  // the measure of an empty row
constexpr uint32_t kFitRowLimit = 1000;            // rows fitted by one bulk call
constexpr uint8_t kDrawingCacheEnabled = 0x01;
constexpr uint8_t kDrawingCacheHoldsRow = 0x02;

// Sets the height in twips that the row's cells need between the two columns.
typedef BrmResult (*xls_measure_row_fn)(void* user_data, xls_sheet_t* sheet, uint32_t row, uint32_t first_column,
                                         uint32_t last_column, uint32_t* height);

// The effective height (0xFFFF when there is no such row) and, when asked, the row's top.
uint32_t xls_get_row_height(xls_sheet_t* sheet, uint32_t row, int32_t* top);
BrmResult xls_set_row_height(xls_sheet_t* sheet, uint32_t row, uint32_t height, bool custom);
// The height the row has when shown, hidden or not: its own, else the sheet's default.
uint32_t xls_get_row_shown_height(xls_sheet_t* sheet, uint32_t row);
uint32_t xls_get_default_row_height(xls_sheet_t* sheet);
BrmResult xls_set_default_row_height(xls_sheet_t* sheet, uint32_t height);
BrmResult xls_row_uses_default_height(xls_sheet_t* sheet, uint32_t row, bool* uses_default);
bool xls_row_height_is_hard(xls_sheet_t* sheet, uint32_t row);
uint32_t xls_find_row(xls_sheet_t* sheet, int32_t y);
uint32_t xls_find_row_by_pixel(xls_sheet_t* sheet, int32_t pixel, xls_to_pixels_fn to_pixels, void* user_data);
BrmResult xls_hide_row(xls_sheet_t* sheet, uint32_t row, bool hide);
bool xls_is_row_hidden(xls_sheet_t* sheet, uint32_t row);
// Reads the block ends anew from the ROW records and empties the window.
BrmResult xls_reload_row_heights(xls_sheet_t* sheet);

// The width in twips; left and right (each may be null) the column's edges, right only with left.
uint32_t xls_get_col_width(xls_sheet_t* sheet, uint32_t column, uint32_t* left, uint32_t* right);
// The width in twips the column shows when it is not hidden (a hidden one shows 0): what a width change
// replaces, and what showing the column again gives back.
uint32_t xls_get_col_stored_width(xls_sheet_t* sheet, uint32_t column);
// The default width (as xls_get_col_width gives it) makes the column follow the default again.
BrmResult xls_set_col_width(xls_sheet_t* sheet, uint32_t column, uint32_t width, uint32_t flag);
// A binary column record holding nothing but the sheet's defaults (width, format, shown) is taken
// away: the column is then as one that never had a record, and the save writes none for it.
void xls_col_drop_plain_record(xls_sheet_t* sheet, uint32_t column);
// Whether the column takes the sheet's default width rather than a width of its own.
BrmResult xls_col_uses_default_width(xls_sheet_t* sheet, uint32_t column, bool* uses_default);
BrmResult xls_hide_col(xls_sheet_t* sheet, uint32_t column, bool hide);
bool xls_is_col_hidden(xls_sheet_t* sheet, uint32_t column);

BrmResult xls_fit_row_to_contents(xls_sheet_t* sheet, uint32_t row, uint32_t first_column, uint32_t last_column,
                                  bool exact, bool wrap_check, xls_measure_row_fn measure, void* user_data);
BrmResult xls_fit_all_rows_to_contents(xls_sheet_t* sheet, uint32_t first_column, uint32_t last_column, bool exact,
                                       bool reset_default, xls_measure_row_fn measure, void* user_data);
BrmResult xls_fit_all_existing_rows_to_contents(xls_sheet_t* sheet, uint32_t column, xls_measure_row_fn measure,
                                                void* user_data);

void xls_enable_drawing_cache(xls_file* wb);
void xls_disable_drawing_cache(xls_file* wb);
