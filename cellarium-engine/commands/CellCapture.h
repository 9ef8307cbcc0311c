// Captures of a range as formula-bar text plus an XF index per cell: how paste, clear, sort and
// deletion carry cell contents in the journal and how undo puts them back.
#pragma once

#include <cstdint>

#include "cellarium-engine/commands/XlsCmd.h"

// The range's cells for a paste: existing cells with their text in the variant that shows a time in
// the cell's own format; in a range that is not entire rows or columns, a missing cell also gets an
// entry with an empty text and its row's format, else its column's, when either has one.
BrmResult xls_sheet_to_fbar_xf(xls_file* wb, xls_sheet_t* sheet, const xls_orange& range, log_fbar_xf_cells* out,
                               const xls_locale* locale);
// Existing cells only, in the plain text variant (clear, delete, sort).
BrmResult xls_cmd_capture_values(xls_sheet_t* sheet, const xls_orange& range, const xls_locale* locale,
                                 log_fbar_xf_cells* out);
// Writes a capture back into the range of the named sheet: entries parsed at their cells with their
// XF's number format and written with that XF; cells without an entry cleared to their row or
// column format. A text that does not parse, or a missing sheet, gives generalErrUnknownError.
BrmResult xls_fbar_xf_to_sheet(xls_file* wb, const log_fbar_xf_cells* cells, const uint16_t* sheet_name,
                               const xls_orange& range, const xls_locale* locale);
// The rows a capture covers, as offsets from the range's first row (0 and 0 when empty).
void xls_fbar_xf_row_span(const log_fbar_xf_cells* cells, uint32_t width, uint32_t* first, uint32_t* last);
// Releases a capture a builder made (texts and list through free()).
void xls_cmd_free_cells(log_fbar_xf_cells* cells);

// Whether the range is entire columns (every row) or entire rows (every column).
bool xls_cmd_entire_columns(const xls_orange& range);
bool xls_cmd_entire_rows(const xls_orange& range);
