// Merged cell ranges: MERGEDCELLS records behind a worksheet's cell table, each a count and ranges of
// {first row, last row, first column, last column}. Reading them, checking that an insertion keeps
// every range on the sheet, and moving, shrinking and removing them when rows or columns are
// inserted or deleted.
#pragma once

#include <cstdint>

#include "cellarium-engine/biff/BiffRecord.h"
#include "cellarium-engine/io/XlsPool.h"
#include "cellarium-engine/util/XlsSimpleArray.h"

// An insertion would push a merged range or a comment off the sheet.
constexpr BrmResult kXlsErrPushedOffSheet = 0x07371716;

// Which axis a check or shift works on: the offsets of the first and last coordinate within a
// range, and the number of rows or columns of a sheet.
struct xls_merged_axis {
  uint32_t first_offset;
  uint32_t last_offset;
  uint32_t limit;
};
constexpr xls_merged_axis kMergedRows{0, 2, 0x10000};
constexpr xls_merged_axis kMergedColumns{4, 6, 256};

// Appends every range of every MERGEDCELLS record from start up to EOF to out (cell_rect_t
// elements), in record order.
BrmResult xls_MERGEDCELLS_read(const xls_pool* pool, brm_io* io, uint8_t* buffer, uint32_t start,
                               xls_simple_array* out);
// 0 when inserting count rows or columns at first keeps every range on the sheet, else
// kXlsErrPushedOffSheet.
BrmResult xls_MERGEDCELLS_check_insert(const xls_pool* pool, brm_io* io, uint8_t* buffer, uint32_t start,
                                       uint32_t first, uint32_t count, const xls_merged_axis& axis);
// Moves the ranges for count rows or columns inserted (count > 0) or deleted (count < 0) at first;
// ranges inside a deleted run go, as do ranges a deletion shrinks to one cell; records left without
// ranges go, and every size change is reported.
BrmResult xls_MERGEDCELLS_insdel_colrow(const xls_pool* pool, brm_io* io, uint8_t* buffer, uint32_t start,
                                        uint32_t first, int32_t count, const xls_merged_axis& axis,
                                        xls_shift_callback shift, void* context);
