// Cell formats of a cached workbook: the package's own XF, font, fill, border and number-format
// records, how an XF inherits from its cell style, find-or-create rules that keep the tables free of
// duplicates, the conversions to and from the BIFF records the rest of the engine speaks, and format
// changes of cells, rows and columns. Every index read from the package is checked before use.
#pragma once

#include <cstdint>

#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/cells/FormatCells.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"

// XF records.
bool cel_cache_xf_equal(const cel_cache_xf_t& a, const cel_cache_xf_t& b);
void cel_cache_xf_inherit(cel_cache_xf_t* xf, const cel_cache_xf_t& style);
BrmResult cel_find_or_add_xf(cel_wb_cache_t* model, const cel_cache_xf_t& xf, uint32_t* index);
void cel_cache_xf_to_biff(biff_xf* out, const cel_cache_xf_t& xf);
// A copy of a cell XF with its cell style inherited: generalErrInvalidParameter beyond the table,
// generalErrUnknownError for a style index that points nowhere.
BrmResult cel_cache_xf_resolved(const cel_wb_cache_t* model, uint32_t index, cel_cache_xf_t* out);
// The effective XF of a position: the cell's, else the row's, else the column's, resolved.
BrmResult cel_sheet_cell_xf(cel_sheet_cache_t* sheet, uint32_t column, uint32_t row, cel_cache_xf_t* out);
// The XF of a position without a cell: the row's when it has one, else the column's (0 for neither).
uint32_t cel_sheet_default_xf(cel_sheet_cache_t* sheet, uint32_t column, uint32_t row);
// Finds or adds the XF and gives it to the cell, creating an empty cell where there is none.
BrmResult cel_sheet_set_cell_xf(cel_sheet_cache_t* sheet, uint32_t column, uint32_t row, const cel_cache_xf_t& xf);

// Fonts, fills, borders and number formats.
BrmResult cel_find_or_create_font(cel_wb_cache_t* model, uint32_t* index, const cel_cache_font_t& font);
BrmResult cel_find_or_create_fill(cel_wb_cache_t* model, uint32_t* index, const cel_cache_fill_t& fill);
BrmResult cel_find_or_create_border_index(cel_wb_cache_t* model, const cel_cache_border_t& border, uint32_t* index);
BrmResult cel_find_or_create_num_fmt(cel_wb_cache_t* model, cel_cache_xf_t* xf, const uint16_t* code,
                                     const xls_locale* locale);
// The font an XF shows (font 0 when it applies none); generalErrUnknownError for an index out of range.
BrmResult cel_cache_xf_font(const cel_wb_cache_t* model, const cel_cache_xf_t& xf, const cel_cache_font_t** out);
BrmResult cel_cache_xf_fill(const cel_wb_cache_t* model, const cel_cache_xf_t& xf, const cel_cache_fill_t** out);
BrmResult cel_cache_xf_border(const cel_wb_cache_t* model, const cel_cache_xf_t& xf, const cel_cache_border_t** out);
void cel_cache_font_to_biff(cel_wb_cache_t* model, xls_font_t* out, const cel_cache_font_t& font);
// The font an XF shows and its BIFF record: one record per font, written afresh by each call and
// staying where it is while the model lives.
BrmResult cel_cache_xf_biff_font(cel_wb_cache_t* model, const cel_cache_xf_t& xf, const cel_cache_font_t** font,
                                 const xls_font_t** out);
// The number-format text of an id: the workbook's own, else the built-in one below 50, else null.
const uint16_t* cel_cache_number_format(const cel_wb_cache_t* model, uint32_t id, const xls_locale* locale);

// Colours.
void cel_palette_color(const cel_wb_cache_t* model, uint32_t index, DRGBValue* out);
uint16_t cel_palette_color_index(const cel_wb_cache_t* model, const DRGBValue& colour);

// Twins of the workbook store's format operations.
BrmResult cel_get_xf_record(xls_file* wb, uint32_t index, biff_xf* out);
BrmResult cel_find_or_create_xf_index(xls_file* wb, const biff_xf* xf, uint16_t* out);
BrmResult cel_xf_same_format(xls_sheet_t* sheet, uint16_t first, uint16_t second, bool* equal);
BrmResult cel_get_parent_xf(xls_sheet_t* sheet, uint16_t xf, uint32_t column, uint32_t row, biff_xf* out);
BrmResult cel_get_xf_biff_font(xls_sheet_t* sheet, uint32_t xf, const xls_font_t** out);
BrmResult cel_get_xf_info(xls_file* wb, uint32_t index, xls_xf_info* out, const xls_locale* locale);
const uint16_t* cel_get_number_format(xls_file* wb, uint32_t id, const xls_locale* locale);
BrmResult cel_number_format_index(xls_file* wb, const uint16_t* format, uint16_t* out, const xls_locale* locale);
BrmResult cel_position_xf(xls_sheet_t* sheet, uint32_t column, uint32_t row, uint16_t* xf);
int cel_get_row_xf(xls_sheet_t* sheet, uint32_t row, uint16_t* xf);
int cel_get_col_xf(xls_sheet_t* sheet, uint32_t column, uint16_t* xf);
BrmResult cel_sheet_set_row_xf(xls_sheet_t* sheet, uint32_t row, uint16_t xf);
BrmResult cel_sheet_set_col_xf(xls_sheet_t* sheet, uint32_t column, uint16_t xf);
BrmResult apply_changes_to_xf(cel_wb_cache_t* model, const xls_format_cell_p* change, cel_cache_xf_t* xf);
BrmResult cel_format_cell(xls_file* wb, const xls_sheet_apos* position, const xls_format_cell_p* change);
BrmResult cel_format_row(xls_sheet_t* sheet, uint32_t row, const xls_format_cell_p* change);
BrmResult cel_format_column(xls_sheet_t* sheet, uint32_t column, const xls_format_cell_p* change);
uint32_t cel_get_color_palette(xls_file* wb, DRGBValue out[56]);
uint16_t cel_palette_color_index(xls_file* wb, const DRGBValue& colour);
void cel_workbook_index_to_rgb(xls_file* wb, uint32_t index, DRGBValue* out);
