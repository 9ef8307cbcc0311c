// Cell contents as the text the formula bar shows, and that text typed back at a cell: how commands
// carry contents in the journal and put them back on undo.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/TypedInput.h"
#include "cellarium-engine/cells/CellAccess.h"

// The formula-bar text of the cell at a position. *exists tells whether the cell exists; *text is
// new (free()), null for a missing cell or a cell without value; *xf (optional) gets the cell's XF
// index. keep_time shows a time in the cell's own number format (the variant captures use).
BrmResult xls_cmd_cell_text(xls_sheet_t* sheet, uint32_t column, uint32_t row, bool keep_time,
                            const xls_locale* locale, uint16_t** text, bool* exists, uint16_t* xf);

// The XF index a value written at the position takes by default (the cell's, else its row's or
// column's) and whether a cell exists there.
BrmResult xls_cmd_cell_xf(xls_sheet_t* sheet, uint32_t column, uint32_t row, uint16_t* xf, bool* exists);

// Parses a text typed at a cell with the cell's number format (format may be null: the cell's
// current one). A syntax error gives generalErrUnknownError. The value belongs to the caller; so does
// *suggested (optional, free()), the number format the recognition gives the text ("0%" for "12%"),
// null when it gives none.
BrmResult xls_cmd_parse_at(xls_sheet_t* sheet, uint32_t column, uint32_t row, const uint16_t* format,
                           const uint16_t* text, const xls_locale* locale, xls_value_t* value, bool* quoted,
                           uint16_t** suggested = nullptr);

// Whether text typed into a cell of this number format is read through it: any format but General
// and the 12-hour clock, whose AM/PM the recognition reads better. Otherwise the cell takes the
// format the recognition gives.
bool xls_cmd_reads_through_format(const uint16_t* format, const xls_locale* locale);

// Parses the text at the cell and writes the value; with xf_given the cell gets that XF, else its
// format stays. A text that does not parse gives generalErrUnknownError.
BrmResult xls_cmd_write_text(xls_sheet_t* sheet, uint32_t column, uint32_t row, const uint16_t* format,
                             const uint16_t* text, bool xf_given, uint16_t xf, const xls_locale* locale);

// Whether the cell's alignment wraps its text.
bool xls_cmd_cell_wraps(xls_sheet_t* sheet, uint32_t column, uint32_t row);
