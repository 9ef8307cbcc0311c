#include "cellarium-engine/view/MergedRanges.h"

#include <algorithm>
#include <cstdlib>

// The workbook store does not keep merged ranges yet: every sheet has none.
cel_sheet_merged_ranges::cel_sheet_merged_ranges(xls_sheet_t*) {}

cel_sheet_merged_ranges::~cel_sheet_merged_ranges() { std::free(owned_); }

cell_rect_t cel_normalized_range(const cell_rect_t& range) {
  return cell_rect_t{std::min(range.first_row, range.last_row), std::min(range.first_column, range.last_column),
                     std::max(range.first_row, range.last_row), std::max(range.first_column, range.last_column)};
}
