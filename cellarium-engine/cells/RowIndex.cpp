/*
 * Answers where a row lies and which row lies at a position, from running totals that are filled
 * in as they are needed. A lookup by row shifts the window and fills unknown tops from the nearest
 * known one; a lookup by position picks the block first and then walks its rows. After a height
 * changes, xls_row_heights_changed must be told, or the stored totals no longer fit the heights
 * the callback gives.
 */
#include "cellarium-engine/cells/RowIndex.h"

#include <cstring>

namespace {

constexpr uint32_t kLastRow = 0xFFFF;

// Moves the window so that it holds rows r and r + 1, keeping the entries still covered.
void MoveWindow(xls_row_index* index, uint32_t row) {
  uint32_t base = index->base;
  if (row < base) {
    base = row;
  } else if (row > base + kRowIndexWindow - 2) {
    // Puts the row at entry 254 so that the next row's top still fits: row 300 gives base 46.
    base = row - (kRowIndexWindow - 2);
  }
  if (base == index->base) return;
  int32_t moved[kRowIndexWindow];
  for (uint32_t j = 0; j < kRowIndexWindow; ++j) {
    const uint32_t old_j = base + j - index->base;  // wraps for rows before the old base
    moved[j] = old_j < kRowIndexWindow ? index->window[old_j] : -1;
  }
  std::memcpy(index->window, moved, sizeof(moved));
  index->base = static_cast<uint16_t>(base);
}

// The top of the window's first row from the block ends.
int32_t TopOfBase(const xls_row_index* index, xls_row_height_fn height, void* context) {
  // For base 300 this is block 1: the end of block 0 is the top of row 256, and the heights of
  // rows 256 to 299 are added.
  const uint32_t block = index->base / kRowIndexBlockRows;
  int32_t top = block == 0 ? 0 : index->block_ends[block - 1];
  for (uint32_t row = block * kRowIndexBlockRows; row < index->base; ++row) {
    top += static_cast<int32_t>(height(context, row));
  }
  return top;
}

}  // namespace

void xls_row_index_reset(xls_row_index* index, const uint32_t block_ends[kRowIndexBlocks]) {
  for (uint32_t k = 0; k < kRowIndexBlocks; ++k) index->block_ends[k] = static_cast<int32_t>(block_ends[k]);
  index->base = 0;
  index->ready = 1;
  for (int32_t& entry : index->window) entry = -1;
}

uint32_t xls_row_index_height(xls_row_index* index, uint32_t row, int32_t* top, xls_row_height_fn height,
                              void* context) {
  if (row > kLastRow) row = kLastRow;
  MoveWindow(index, row);
  const uint32_t j = row - index->base;
  if (index->window[j] < 0) {
    // Walks back to the nearest known top, so that only the gap is summed. Entry 0 is worked out
    // from the block ends when nothing before the row is known.
    uint32_t known = j;
    while (known > 0 && index->window[known] < 0) --known;
    if (index->window[known] < 0) index->window[known] = TopOfBase(index, height, context);
    for (uint32_t k = known + 1; k <= j; ++k) {
      index->window[k] = index->window[k - 1] + static_cast<int32_t>(height(context, index->base + k - 1));
    }
  }
  if (index->window[j + 1] < 0) {
    // The top of the next row is needed because the height is returned as the difference of the
    // two tops.
    index->window[j + 1] = index->window[j] + static_cast<int32_t>(height(context, row));
  }
  if (top != nullptr) *top = index->window[j];
  return static_cast<uint32_t>(index->window[j + 1] - index->window[j]);
}

void xls_row_heights_changed(xls_row_index* index, uint32_t row, int32_t delta) {
  if (delta == 0) return;
  // A block's end is the top of the row after it, so the row's own block moves too. For row 300,
  // ends 1 to 255 change.
  for (uint32_t k = row / kRowIndexBlockRows; k < kRowIndexBlocks; ++k) index->block_ends[k] += delta;
  for (uint32_t j = 0; j < kRowIndexWindow; ++j) {
    // The row's own top stays; only known tops of later rows move.
    if (index->window[j] >= 0 && index->base + j > row) index->window[j] += delta;
  }
}

uint32_t xls_row_index_find(xls_row_index* index, int32_t y, xls_row_height_fn height, void* context) {
  uint32_t block = 0;
  while (block < kRowIndexBlocks && y >= index->block_ends[block]) ++block;
  if (block == kRowIndexBlocks) return kRowNotFound;
  // With rows 300 high, y = 77000 passes block 0, which ends at 76800. Row 256 then brings the sum
  // to 77100, so it is the answer.
  int32_t sum = block == 0 ? 0 : index->block_ends[block - 1];
  for (uint32_t row = block * kRowIndexBlockRows; row < kLastRow; ++row) {
    sum += static_cast<int32_t>(xls_row_index_height(index, row, nullptr, height, context));
    // A hidden row adds nothing to the sum, so a position at its top goes to the next row with a
    // height.
    if (sum > y) return row;
  }
  return kRowNotFound;
}

uint32_t xls_row_index_find_by_pixel(xls_row_index* index, int32_t pixel, xls_to_pixels_fn to_pixels,
                                     void* user_data, xls_row_height_fn height, void* context) {
  if (to_pixels == nullptr) return 0;
  // Totals are converted, not single heights, so rounding does not add up from row to row. The
  // callback must not decrease as twips grow.
  uint32_t block = 0;
  while (block < kRowIndexBlocks && pixel >= to_pixels(user_data, index->block_ends[block])) ++block;
  if (block == kRowIndexBlocks) return kRowNotFound;
  int32_t sum = block == 0 ? 0 : index->block_ends[block - 1];
  for (uint32_t row = block * kRowIndexBlockRows; row < kLastRow; ++row) {
    sum += static_cast<int32_t>(xls_row_index_height(index, row, nullptr, height, context));
    if (to_pixels(user_data, sum) > pixel) return row;
  }
  return kRowNotFound;
}
