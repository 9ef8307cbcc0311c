// Where rows lie on a sheet, for up to 65,536 rows, without summing every row each time: the
// totals at the end of each block of 256 rows, and a window of 256 row tops around the rows asked
// for last. Heights come from a callback, in twips (0 for a hidden row).
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

constexpr uint32_t kRowIndexBlocks = 256;
constexpr uint32_t kRowIndexBlockRows = 256;
constexpr uint32_t kRowIndexWindow = 256;
constexpr uint32_t kRowNotFound = 0xFFFF;

// A zero-filled index is not built yet (ready 0).
struct xls_row_index {
  uint8_t ready;
  int32_t block_ends[kRowIndexBlocks];  // entry k: the top of row 256(k + 1)
  uint16_t base;                        // the first row of the window
  int32_t window[kRowIndexWindow];      // entry j: the top of row base + j, -1 when unknown
};

// The effective height of a row.
typedef uint32_t (*xls_row_height_fn)(void* context, uint32_t row);
// Twips to pixels for the view.
typedef int32_t (*xls_to_pixels_fn)(void* user_data, int32_t twips);

// Takes new block ends and empties the window; the index is then ready.
void xls_row_index_reset(xls_row_index* index, const uint32_t block_ends[kRowIndexBlocks]);

// The height of row r (0 to 65,535), and its top when asked.
uint32_t xls_row_index_height(xls_row_index* index, uint32_t row, int32_t* top, xls_row_height_fn height,
                              void* context);

// Row r's height changed by delta: every later row moves.
void xls_row_heights_changed(xls_row_index* index, uint32_t row, int32_t delta);

// The row at vertical position y, or kRowNotFound beyond the last row.
uint32_t xls_row_index_find(xls_row_index* index, int32_t y, xls_row_height_fn height, void* context);
// The same with every compared position turned into pixels; 0 without a callback.
uint32_t xls_row_index_find_by_pixel(xls_row_index* index, int32_t pixel, xls_to_pixels_fn to_pixels,
                                     void* user_data, xls_row_height_fn height, void* context);
