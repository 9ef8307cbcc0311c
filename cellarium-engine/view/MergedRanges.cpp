#include "cellarium-engine/view/MergedRanges.h"

#include <algorithm>

#include "cellarium-engine/model/XlsSheetObjects.h"

namespace {

constexpr int32_t kLastSheetColumn = 255;

}  // namespace

// A sheet whose ranges cannot be read (a damaged record, a model that keeps none) draws its cells
// one by one: the ranges read before the failure are dropped with the rest.
cel_sheet_merged_ranges::cel_sheet_merged_ranges(xls_sheet_t* sheet) {
  if (sheet == nullptr || xls_get_merged_cells(sheet, &array_) != NO_ERROR) {
    xls_simple_array_free(&array_);
    return;
  }
  // The record's columns are 16-bit: a range is cut at the sheet's last column, and one that starts
  // beyond it is dropped.
  auto* ranges = static_cast<cell_rect_t*>(array_.data);
  uint32_t kept = 0;
  for (uint32_t k = 0; k < array_.count; ++k) {
    const cell_rect_t m = cel_normalized_range(ranges[k]);
    if (m.first_column > kLastSheetColumn) continue;
    ranges[kept++] = cell_rect_t{m.first_row, m.first_column, m.last_row, std::min(m.last_column, kLastSheetColumn)};
  }
  ranges_ = cel_merged_ranges{ranges, kept};
}

cel_sheet_merged_ranges::~cel_sheet_merged_ranges() { xls_simple_array_free(&array_); }

cell_rect_t cel_normalized_range(const cell_rect_t& range) {
  return cell_rect_t{std::min(range.first_row, range.last_row), std::min(range.first_column, range.last_column),
                     std::max(range.first_row, range.last_row), std::max(range.first_column, range.last_column)};
}
