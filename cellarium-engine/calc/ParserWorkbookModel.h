// The parser's view of an open binary workbook: its sheets by name and its defined names.
#pragma once

#include "cellarium-engine/calc/ParserWorkbook.h"

struct xls_file;

// Sheets and names of wb (which must outlive the parse). A formula naming sheets gets an EXTERNSHEET
// entry for them, so that it can be saved.
xls_parser_workbook xls_parser_workbook_of(xls_file* wb);
