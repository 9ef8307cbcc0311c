// View settings and protection of a sheet of a cached workbook: window options, the frozen split,
// the selection, the frozen-but-hidden area and the protection switches, kept in the sheet record in
// the BIFF shapes the rest of the engine uses. Pane numbers are the model's: 0 top-left, 1 top-right,
// 2 bottom-left, 3 bottom-right.
#pragma once

#include <cstdint>

#include "cellarium-engine/cells/SheetView.h"
#include "cellarium-engine/model/XlsModel.h"

void cel_sheet_get_WINDOW2(xls_sheet_t* sheet, biff_window2* out);
void cel_sheet_set_WINDOW2(xls_sheet_t* sheet, const biff_window2* window);
void cel_sheet_get_pane(xls_sheet_t* sheet, biff_pane* out);
// Copies the pane in; the active pane follows from the splits.
void cel_sheet_set_pane(xls_sheet_t* sheet, const biff_pane* pane);
void cel_sheet_freeze_panes(xls_sheet_t* sheet);
void cel_sheet_unfreeze_panes(xls_sheet_t* sheet);
bool cel_is_sheet_frozen(xls_sheet_t* sheet);
bool cel_is_row_frozen(xls_sheet_t* sheet, uint32_t row);
bool cel_is_col_frozen(xls_sheet_t* sheet, uint32_t column);
BrmResult cel_sheet_set_sel(xls_sheet_t* sheet, uint32_t first_column, uint32_t first_row, uint32_t last_column,
                            uint32_t last_row);
void cel_sheet_get_sel(xls_sheet_t* sheet, uint32_t* first_column, uint32_t* first_row, uint32_t* last_column,
                       uint32_t* last_row);
void cel_set_frozen_hidden_area(xls_sheet_t* sheet, int32_t rows, int32_t columns);
void cel_get_frozen_hidden_area(xls_sheet_t* sheet, int32_t* rows, int32_t* columns);
void cel_sheet_set_protected(xls_sheet_t* sheet, bool on);
bool cel_sheet_protected(xls_sheet_t* sheet);
bool cel_sheet_is_action_permitted(xls_sheet_t* sheet, uint32_t action);
