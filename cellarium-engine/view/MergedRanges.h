// The merged ranges of a sheet as the workbook store keeps them, read once for a render or a
// selection and freed with the holder.
#pragma once

#include "cellarium-engine/util/XlsSimpleArray.h"
#include "cellarium-engine/view/CELPane.h"

class cel_sheet_merged_ranges {
 public:
  explicit cel_sheet_merged_ranges(xls_sheet_t* sheet);
  ~cel_sheet_merged_ranges();
  cel_sheet_merged_ranges(const cel_sheet_merged_ranges&) = delete;
  cel_sheet_merged_ranges& operator=(const cel_sheet_merged_ranges&) = delete;

  const cel_merged_ranges& ranges() const { return ranges_; }

 private:
  xls_simple_array array_{};
  cel_merged_ranges ranges_{nullptr, 0};
};

// The range with each pair of corners ordered lowest first.
cell_rect_t cel_normalized_range(const cell_rect_t& range);
