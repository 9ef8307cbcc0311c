// Small checks shared by the sheet operations, the command layer and the formula code: allowed sheet
// names, spreadsheet file extensions and whole-row or whole-column selections.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/CellRef.h"
#include "platform/core/ResultCodes.h"

constexpr uint32_t kXlsSheetNameMaxLength = 31;

// 0 when the name may be a sheet name; length -1 reads up to the terminator. The blank, length and
// character checks run in that order.
BrmResult xls_check_sheet_name(const uint16_t* name, int32_t length);

// 1 when the columns run over the whole sheet width (either order), else 0.
int xls_selection_is_entire_row(const cell_rect_t& rect);
// 1 when the rows run over the whole sheet height (either order), else 0.
int xls_selection_is_entire_column(const cell_rect_t& rect);

extern "C" {
// 1 when the file name ends in .xls, .xlsx or .xlsm (any case) and has something before it.
int cel_is_supported_extension(const char* file_name);
}
