// The binary workbook's side of making unique sheet names, inserting a new sheet and the active
// sheet; XlsDispatch.h has the public operations that serve both kinds of workbook.
#pragma once

#include <cstdint>

#include "cellarium-engine/model/XlsModel.h"

struct xls_locale;

// A sheet name no sheet has, compared without case: the prefix ("Sheet" when null, cut to 29
// characters) and the smallest number from 1 that makes it new. The name belongs to the caller.
BrmResult xls_autogen_name(xls_file* wb, uint16_t** name, const uint16_t* prefix);

// A new empty sheet of a BOUNDSHEET type (0 worksheet, 2 chart) before `before`, or after the last
// sheet when it is null. Refused while the workbook has unsupported cells.
BrmResult xls_binary_sheet_insertnew(xls_file* wb, xls_sheet_t* before, xls_sheet_t** out, uint8_t type,
                                     const xls_locale* locale);
// WINDOW1's active sheet, or null.
xls_sheet_t* xls_binary_get_active_sheet(xls_file* wb);
BrmResult xls_binary_set_active_sheet(xls_file* wb, xls_sheet_t* sheet);
