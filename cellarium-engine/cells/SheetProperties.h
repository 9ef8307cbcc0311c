// A sheet's view, selection, used range, protection and identity in its workbook, over the fields of
// the sheet record.
#pragma once

#include <cstdint>

#include "cellarium-engine/cells/SheetView.h"
#include "cellarium-engine/model/XlsModel.h"

constexpr int32_t kSheetNotFound = -1;

// The view fields of a sheet for the operations of SheetView.h.
xls_sheet_view xls_sheet_view_of(xls_sheet_t* sheet);

void xls_sheet_get_WINDOW2(xls_sheet_t* sheet, biff_window2* out);
void xls_sheet_set_WINDOW2(xls_sheet_t* sheet, const biff_window2* window2);
void xls_sheet_get_pane(xls_sheet_t* sheet, biff_pane* out);
void xls_sheet_set_pane(xls_sheet_t* sheet, const biff_pane* pane);
void xls_sheet_freeze_panes(xls_sheet_t* sheet);
void xls_sheet_unfreeze_panes(xls_sheet_t* sheet);
bool xls_is_sheet_frozen(xls_sheet_t* sheet);
bool xls_is_row_frozen(xls_sheet_t* sheet, uint32_t row);
bool xls_is_col_frozen(xls_sheet_t* sheet, uint32_t column);
BrmResult xls_sheet_set_sel(xls_sheet_t* sheet, uint32_t column, uint32_t row, uint32_t other_column,
                            uint32_t other_row);
// Two numbers the view keeps with the sheet; the out pointers may be null.
void xls_set_frozen_hidden_area(xls_sheet_t* sheet, int32_t first, int32_t second);
void xls_get_frozen_hidden_area(xls_sheet_t* sheet, int32_t* first, int32_t* second);
void xls_sheet_get_sel(xls_sheet_t* sheet, uint32_t* column, uint32_t* row, uint32_t* other_column,
                       uint32_t* other_row);

// Widens the used range to include a cell.
void xls_update_sheet_dimensions(xls_sheet_t* sheet, uint32_t column, uint32_t row);
void xls_sheet_dimensions(xls_sheet_t* sheet, xls_orange* out);
uint32_t xls_sheet_row_count(xls_sheet_t* sheet);
uint32_t xls_sheet_col_count(xls_sheet_t* sheet);
void xls_sheet_max_dimensions(xls_sheet_t* sheet, uint32_t* last_column, uint32_t* last_row);

void xls_sheet_setprotect(xls_sheet_t* sheet, uint16_t flag);
bool xls_is_sheet_protected(xls_sheet_t* sheet);
bool xls_is_action_permitted(xls_sheet_t* sheet, uint16_t action);
bool xls_can_select_range(xls_sheet_t* sheet, const cell_rect_t* range);

const uint16_t* xls_sheet_name(xls_sheet_t* sheet);
uint32_t xls_sheet_visibility(xls_sheet_t* sheet);
uint32_t xls_sheet_type(xls_sheet_t* sheet);
bool xls_sheet_is_supported_type(xls_sheet_t* sheet);
int32_t xls_sheet_index(xls_sheet_t* sheet);
// The position of the sheet with that name (any case; length -1: up to the terminator), or -1.
int32_t xls_sheet_index(xls_file* wb, const uint16_t* name, int32_t length);
xls_sheet_t* xls_find_sheet_by_name(xls_file* wb, const uint16_t* name, int32_t length);
xls_sheet_t* xls_sheet_handle(xls_file* wb, int32_t position);
BrmResult xls_set_sheet_name(xls_sheet_t* sheet, const uint16_t* name);
xls_file* xls_wb_from_sheet(xls_sheet_t* sheet);
const xls_pool* xls_pool_from_wb(xls_file* wb);
extern "C" {
int cel_file_format(const void* wb);
}
bool xls_file_is_write_protected(xls_file* wb);
bool xls_is_file_password_protected(xls_file* wb);
bool xls_1904_dates(xls_file* wb);

// The defaults of a new sheet record: BOF fields, widths and heights, WINDOW2 and A1 selected.
BrmResult xls_sheet_init(xls_file* wb, xls_sheet_t* sheet);
