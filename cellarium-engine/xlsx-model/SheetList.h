// The list of sheets of a cached workbook: lookup by position, name and package part, naming, the
// active sheet and inserting sheets. Names are compared with case here, as the package format does.
#pragma once

#include <cstdint>

#include "cellarium-engine/model/XlsDispatch.h"

struct cel_sheet_cache_t;

xls_sheet_t* cel_sheet_handle(xls_file* wb, int32_t index);
// The position of a sheet in its workbook; -1 for null, the count for a sheet not in the list.
int32_t cel_sheet_index(xls_file* wb, const xls_sheet_t* sheet);
// The first sheet with exactly that name (length -1: up to the terminator), or null.
xls_sheet_t* cel_sheet_find_by_name(xls_file* wb, const uint16_t* name, int32_t length);
// The position of that sheet, or -1.
int32_t cel_sheet_index(xls_file* wb, const uint16_t* name, int32_t length);
xls_sheet_t* cel_sheet_find_by_ident(xls_file* wb, const void* ident);
const uint16_t* cel_sheet_name(xls_sheet_t* sheet);
xls_file* cel_wb_from_sheet(xls_sheet_t* sheet);
uint32_t cel_sheet_type(xls_sheet_t* sheet);
uint32_t cel_sheet_get_state(xls_sheet_t* sheet);
BrmResult cel_sheet_setname(xls_sheet_t* sheet, const uint16_t* name);
