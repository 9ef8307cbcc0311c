/*
 * Compares the row index, which answers where a row starts and which row lies at a position, with
 * a plain model of all 65536 heights. The index is loaded with the running sums at the block ends
 * and asks the model for single heights through a callback. After that, each height change has to
 * be reported to it as a difference. The fixed tests cover the sheet's limits, hidden rows and
 * pixels, and the last one mixes random changes with queries.
 */
#include "cellarium-engine/cells/RowIndex.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Row heights kept in a plain vector, with the block ends summed from it.
struct HeightModel {
  std::vector<uint32_t> heights = std::vector<uint32_t>(65536, 255);

  static uint32_t Height(void* context, uint32_t row) { return static_cast<HeightModel*>(context)->heights[row]; }

  // An end is the sum of all heights down to the last row of its block, so with 255 everywhere the
  // first is 256 * 255 = 65280.
  void BlockEnds(uint32_t ends[kRowIndexBlocks]) const {
    uint32_t sum = 0;
    for (uint32_t row = 0; row < 65535; ++row) {
      sum += heights[row];
      if ((row + 1) % 256 == 0) ends[row / 256] = sum;
    }
    // The loop stops before row 65535, so the last block never reaches its multiple of 256 and is
    // stored here, ending at the bottom of row 65534.
    ends[255] = sum;
  }

  int32_t Top(uint32_t row) const {
    int32_t top = 0;
    for (uint32_t r = 0; r < row; ++r) top += static_cast<int32_t>(heights[r]);
    return top;
  }

  void Reset(xls_row_index* index) const {
    uint32_t ends[kRowIndexBlocks];
    BlockEnds(ends);
    xls_row_index_reset(index, ends);
  }

  void Set(xls_row_index* index, uint32_t row, uint32_t height) {
    // The difference needs the old height, so the model is updated after this call. Hiding a row
    // of 255 reports -255.
    xls_row_heights_changed(index, row, static_cast<int32_t>(height) - static_cast<int32_t>(heights[row]));
    heights[row] = height;
  }
};

int32_t Twentieths(void*, int32_t twips) { return twips / 15; }

TEST(RowIndex, NewSheetRowsAndPositions) {
  HeightModel model;
  xls_row_index index;
  model.Reset(&index);
  int32_t top = -1;
  EXPECT_EQ(xls_row_index_height(&index, 10, &top, HeightModel::Height, &model), 255u);
  EXPECT_EQ(top, 2550);
  EXPECT_EQ(xls_row_index_find(&index, 2549, HeightModel::Height, &model), 9u);
  EXPECT_EQ(xls_row_index_find(&index, 2550, HeightModel::Height, &model), 10u);
  EXPECT_EQ(xls_row_index_find(&index, 0, HeightModel::Height, &model), 0u);
  EXPECT_EQ(xls_row_index_height(&index, 65535, &top, HeightModel::Height, &model), 255u);
  EXPECT_EQ(top, 65535 * 255);
  EXPECT_EQ(xls_row_index_find(&index, 65535 * 255 - 1, HeightModel::Height, &model), 65534u);
  // Row 65535 has a top and a height, but the positions that can be found end where it starts.
  EXPECT_EQ(xls_row_index_find(&index, 65535 * 255, HeightModel::Height, &model), kRowNotFound);
  EXPECT_EQ(xls_row_index_find(&index, 0x7FFFFFFF, HeightModel::Height, &model), kRowNotFound);
}

TEST(RowIndex, HidingAndShowingARowMovesTheLaterOnes) {
  HeightModel model;
  xls_row_index index;
  model.Reset(&index);
  int32_t top = 0;
  // A lookup below row 3 comes first, so that a position remembered from it would be wrong if the
  // change were not taken into account.
  xls_row_index_height(&index, 20, &top, HeightModel::Height, &model);
  model.Set(&index, 3, 0);
  EXPECT_EQ(xls_row_index_height(&index, 3, &top, HeightModel::Height, &model), 0u);
  EXPECT_EQ(xls_row_index_height(&index, 20, &top, HeightModel::Height, &model), 255u);
  EXPECT_EQ(top, 19 * 255);
  EXPECT_EQ(xls_row_index_height(&index, 2, &top, HeightModel::Height, &model), 255u);
  EXPECT_EQ(top, 2 * 255);
  // Row 3 now takes up no space, so the position where it began belongs to row 4.
  EXPECT_EQ(xls_row_index_find(&index, 3 * 255, HeightModel::Height, &model), 4u);
  model.Set(&index, 3, 255);
  xls_row_index_height(&index, 20, &top, HeightModel::Height, &model);
  EXPECT_EQ(top, 20 * 255);
  EXPECT_EQ(xls_row_index_find(&index, 3 * 255, HeightModel::Height, &model), 3u);
}

TEST(RowIndex, FindByPixel) {
  HeightModel model;
  xls_row_index index;
  model.Reset(&index);
  // 255 twips are 17 pixels at 15 twips a pixel.
  EXPECT_EQ(xls_row_index_find_by_pixel(&index, 0, Twentieths, nullptr, HeightModel::Height, &model), 0u);
  EXPECT_EQ(xls_row_index_find_by_pixel(&index, 16, Twentieths, nullptr, HeightModel::Height, &model), 0u);
  EXPECT_EQ(xls_row_index_find_by_pixel(&index, 17, Twentieths, nullptr, HeightModel::Height, &model), 1u);
  EXPECT_EQ(xls_row_index_find_by_pixel(&index, 170, Twentieths, nullptr, HeightModel::Height, &model), 10u);
  // Without a conversion function the answer is row 0, although pixel 170 is in row 10.
  EXPECT_EQ(xls_row_index_find_by_pixel(&index, 170, nullptr, nullptr, HeightModel::Height, &model), 0u);
  EXPECT_EQ(xls_row_index_find_by_pixel(&index, 0x7FFFFFFF, Twentieths, nullptr, HeightModel::Height, &model),
            kRowNotFound);
}

// Random height changes and queries all over the sheet, checked against sums over the model.
TEST(RowIndex, RandomChangesAgreeWithSums) {
  HeightModel model;
  std::mt19937 random(1234);
  for (uint32_t row = 0; row < 65536; ++row) model.heights[row] = random() % 4 == 0 ? random() % 600 : 255;
  xls_row_index index;
  model.Reset(&index);
  std::vector<int64_t> prefix;
  auto rebuild = [&] {
    // Entry r is the top of row r. The extra entry at the end lets prefix[found + 1] be read for
    // the last row as well.
    prefix.assign(65537, 0);
    for (uint32_t r = 0; r < 65536; ++r) prefix[r + 1] = prefix[r] + model.heights[r];
  };
  rebuild();
  uint32_t near = 30000;
  for (int step = 0; step < 1500; ++step) {
    // Mostly queries near the last one, as scrolling does, sometimes far jumps.
    near = random() % 8 == 0 ? random() % 65536 : (near + 65536 + random() % 600 - 300) % 65536;
    switch (random() % 4) {
      case 0: {
        model.Set(&index, near, random() % 3 == 0 ? 0 : random() % 1000);
        rebuild();
        break;
      }
      case 1: {
        if (near == 65535) break;  // the block ends stop at the bottom of row 65,534
        // Aims at the middle of the row. A row of height 0 contains no position, so the checks ask
        // whether the found row spans y, not whether it is the row aimed at.
        const int32_t y = static_cast<int32_t>(prefix[near] + model.heights[near] / 2);
        const uint32_t found = xls_row_index_find(&index, y, HeightModel::Height, &model);
        ASSERT_LE(prefix[found], y);
        ASSERT_GT(prefix[found + 1], y);
        break;
      }
      // Values 2 and 3 both land here, so about half of the steps ask for a height and a top.
      default: {
        int32_t top = -1;
        const uint32_t height = xls_row_index_height(&index, near, &top, HeightModel::Height, &model);
        ASSERT_EQ(height, model.heights[near]) << "row " << near;
        ASSERT_EQ(top, prefix[near]) << "row " << near;
      }
    }
  }
}

}  // namespace
