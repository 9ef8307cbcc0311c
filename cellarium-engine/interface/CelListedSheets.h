// The interface numbers sheets by their place among the workbook's worksheets and chart sheets; the
// instance keeps the workbook indexes of those sheets, in workbook order.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

struct cel_file;

// Rebuilds the instance's list from its workbook.
BrmResult cel_build_listed_sheets(cel_file* file);
// Frees the list.
void cel_free_listed_sheets(cel_file* file);
// The workbook index of a listed index; generalErrInvalidParameter past the list.
BrmResult cel_listed_to_workbook_index(const cel_file* file, int32_t listed, int32_t* workbook_index);
// The listed index of a workbook index; a sheet that is not listed gives the list's length.
int32_t cel_workbook_to_listed_index(const cel_file* file, int32_t workbook_index);
