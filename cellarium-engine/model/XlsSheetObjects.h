// What hangs on a sheet or workbook of a binary workbook beside its cells: merged ranges and the
// document properties of the compound file's summary-information stream. Merged ranges of an Office
// Open XML sheet come from the cached model (xlsx-model/CommentsMerged.h); its document properties
// get generalErrNotImplemented until that model serves them.
#pragma once

#include "cellarium-engine/model/XlsModel.h"
#include "cellarium-engine/util/XlsSimpleArray.h"
#include "package/docprops/DocProps.h"

// Where the walk for a worksheet's MERGEDCELLS records starts: its WINDOW2, behind which they
// usually stand, or its BOF when the file had some before WINDOW2 (LibreOffice writes them there,
// and the cell table's rebuild at open may take them into its row blocks). Walking the whole
// substream is kept for those sheets: a large sheet's cell table is long.
BrmResult xls_merged_cells_position(xls_sheet_t* sheet, uint32_t* position);
// The sheet's merged ranges (cell_rect_t elements) appended to out.
BrmResult xls_get_merged_cells(xls_sheet_t* sheet, xls_simple_array* out);
// Title, author, description and the two times from the "\x05SummaryInformation" stream; a file
// without one gives 0 and empty properties.
BrmResult xls_get_summary_information(xls_file* wb, doc_props_t* props);
