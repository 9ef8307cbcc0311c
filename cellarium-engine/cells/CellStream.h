// The workbook's record stream as the cell, format and row operations see it: the ROW records of a
// sheet read and written with the workbook's buffers, and the stream-shift callback that keeps every
// stream position the workbook remembers right when a writer inserts or removes bytes.
#pragma once

#include <cstdint>

#include "cellarium-engine/biff/RowBlocks.h"
#include "cellarium-engine/model/XlsModel.h"

// The row's ROW record; a missing row reads as the defaults (xf as the caller set it), missing = 1.
BrmResult xls_sheet_read_row(xls_sheet_t* sheet, uint32_t row, biff_row_v2* out, int* missing);
// The same through the workbook's lookup cache: while it is enabled the last row read is kept and
// read again from there.
BrmResult xls_sheet_read_row_cached(xls_sheet_t* sheet, uint32_t row, biff_row_v2* out, int* missing);
// Writes (creates when missing) the row's ROW record; null data only makes sure the row has one.
BrmResult xls_sheet_write_row(xls_sheet_t* sheet, uint32_t row, const biff_row_v2* data);

// The stream-shift callback (context: the workbook). Every remembered position at or after the
// position moves by delta; a sheet's new BOF position is written into its BOUNDSHEET record and the
// DBCELL positions of a moved INDEX record into that record, in place.
BrmResult xls_shift_stream_positions(void* workbook, uint32_t position, int32_t delta);
