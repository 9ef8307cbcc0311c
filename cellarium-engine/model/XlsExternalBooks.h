// The other workbooks a workbook's formulas refer to, as its SUPBOOK records name them: kept so
// that the formula text can show a reference into one as written, [1]Sheet1!A1, instead of losing
// it to #REF!.
#pragma once

#include <cstdint>

#include "cellarium-engine/model/XlsModel.h"

// Adds the SUPBOOK record at ordinal supbook as another workbook with the sheet names it holds;
// a record without an address still takes its number, without names.
BrmResult xls_external_book_add(xls_file* wb, uint16_t supbook, const uint8_t* record);

// Adds the EXTERNNAME record that follows the SUPBOOK at ordinal supbook to that workbook's names;
// the names of this workbook's and the add-ins' SUPBOOKs are not kept. A record too short for its
// name still takes its number, without a text.
BrmResult xls_external_name_add(xls_file* wb, uint16_t supbook, const uint8_t* record);

void xls_external_books_free(xls_file* wb);

// Whether an EXTERNSHEET entry names another workbook (not this one, nor the add-ins).
bool xls_external_entry(const xls_file* wb, uint32_t entry);

// For an EXTERNSHEET entry of another workbook: its 1-based number among the other workbooks and
// the names of its first and last sheet. False for an entry of this workbook, one beyond the
// table, or sheets the SUPBOOK does not name.
bool xls_external_sheets(const xls_file* wb, uint32_t entry, uint32_t* number, const uint16_t** first,
                         const uint16_t** last);

// For a name token of another workbook (its EXTERNSHEET entry and 1-based name index): the
// workbook's 1-based number, the name's sheet (null for a name of the whole workbook) and its text.
// False when the workbook or the name is not known.
bool xls_external_name(const xls_file* wb, uint32_t entry, uint16_t index, uint32_t* number, const uint16_t** sheet,
                       const uint16_t** text);
