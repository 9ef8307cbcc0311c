// What the geometry entry points give the rest of the engine: the row measure the command object
// refits rows with.
#pragma once

#include <cstdint>

#include "cellarium-engine/model/XlsModel.h"

// The height in twips that a row's cells need, for the command object's row fits; context is the
// cel_file. With a sheet view the cells' word-wrapped heights are measured, without one each cell's
// font height plus a fifth. Columns first to last (either order) are measured, and the row's other
// used columns too when those need less than the row has now.
BrmResult cel_get_max_row_height_from_table(void* context, xls_sheet_t* sheet, uint32_t row, uint32_t first_column,
                                            uint32_t last_column, uint32_t* height);
