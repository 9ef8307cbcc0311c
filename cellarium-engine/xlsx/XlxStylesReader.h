// The styles part: the workbook palette, number formats, fonts, fills, borders and the cell and
// cell-style XFs, in document order, into the model's lists. The theme colours must be read first.
#pragma once

#include "cellarium-engine/xlsx-model/WbCache.h"
#include "cellarium-engine/xlsx/XlxPackage.h"

// A package without a styles part reads nothing: the model supplies its defaults.
BrmResult cel_xlx_read_styles(cel_zfile_ident_t* package, cel_wb_cache_data_t* data);
