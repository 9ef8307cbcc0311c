// The parser's view of an open binary workbook: its sheets by name and its defined names.
#pragma once

#include "cellarium-engine/calc/ParserWorkbook.h"

struct xls_file;

// Sheets and names of wb (which must outlive the parse). Sheet references are not yet registered
// for saving through this view: add_sheet_ref is left null until the workbook keeps one table of
// external-sheet entries for reading and writing.
xls_parser_workbook xls_parser_workbook_of(xls_file* wb);
