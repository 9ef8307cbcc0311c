// Cell swapping of a cached workbook: the swap file and the cell-cache master the binary workbook
// uses, with the lookups a page needs (sheets, defined names, shared formulas and shared strings by
// their place in the model).
#pragma once

#include "cellarium-engine/xlsx-model/WbCache.h"

// Creates the swap file over the pool's swap stream and the master, and registers the process-wide
// memory hook. On failure nothing is left.
BrmResult cel_cache_start_swapping(cel_wb_cache_t* model, xls_file* wb);
// Clears the hook when it is the model's, then frees the master and the swap file.
void cel_cache_stop_swapping(cel_wb_cache_t* model);
