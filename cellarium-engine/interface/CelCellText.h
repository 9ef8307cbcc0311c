// The text a cell shows, as the value entry point and the clipboard's text copy hand it out.
#pragma once

#include <cstdint>
#include <string>

#include "cellarium-engine/interface/CelFile.h"
#include "cellarium-engine/model/XlsModel.h"

// The cell's value through its number format, with the workbook's 1904-date flag and the
// instance's locale, never shortened to a column width; empty for a cell without a value.
BrmResult cel_cell_display_text(cel_file* file, xls_sheet_t* sheet, uint32_t column, uint32_t row,
                                std::u16string* text);
