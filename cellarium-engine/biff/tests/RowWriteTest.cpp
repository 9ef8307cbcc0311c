#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>

#include "cellarium-engine/biff/BiffSubstream.h"
#include "cellarium-engine/biff/RowBlocks.h"
#include "cellarium-engine/biff/tests/BiffTestWorkbook.h"

namespace officina::test {
std::string CheckBlocks(const Bytes& b, uint32_t index);

namespace {

Bytes EmptyWorkbook() {
  xls_pool pool = TestPool();
  OverlayStream s(Bytes{});
  uint8_t buffer[kBiffRecordBufferSize];
  EXPECT_EQ(NO_ERROR, xls_create_empty_workbook(&pool, nullptr, buffer, &s.io));
  return s.All();
}

struct Sheet {
  TestWorkbook wb{EmptyWorkbook()};
  xls_pool pool = TestPool();
  uint8_t index_buffer[kBiffRecordBufferSize];
  uint8_t row_buffer[kBiffRecordBufferSize];

  uint32_t index() { return wb.IndexOf(0); }
  BrmResult Write(uint16_t row, uint16_t height, uint16_t options = 0x0140) {
    biff_row_v2 r{row, 0, 3, height, options, 0x0F};
    return xls_write_ROW_v2(&pool, index_buffer, row_buffer, wb.io(), index(), row, &r, TestWorkbook::Shift, &wb);
  }
  BrmResult Insert(uint32_t row, uint32_t count) {
    return xls_insert_ROW_v2(&pool, wb.io(), index_buffer, row_buffer, index(), row, count, TestWorkbook::Shift, &wb);
  }
  BrmResult Delete(uint32_t row, uint32_t count) {
    return xls_delete_ROW_v2(&pool, wb.io(), index_buffer, row_buffer, index(), row, count, TestWorkbook::Shift, &wb);
  }
  uint32_t IndexField(unsigned body_offset) { return GetU32(wb.All(), index() + 4 + body_offset); }
  uint16_t IndexLength() { return GetU16(wb.All(), index() + 2); }
  std::string Check() { return CheckBlocks(wb.All(), index()); }
  // Rows with a ROW record and their heights, as the engine reads them.
  std::map<uint16_t, uint16_t> Rows(uint32_t up_to, uint32_t from = 0) {
    std::map<uint16_t, uint16_t> out;
    uint32_t at = index();
    for (uint32_t r = from; r < up_to; ++r) {
      biff_row_v2 row{};
      int missing = -1;
      EXPECT_EQ(NO_ERROR, xls_read_ROW_v2(&pool, wb.io(), at, static_cast<uint16_t>(r), &row, &missing));
      if (!missing) out[static_cast<uint16_t>(r)] = row.height;
      else EXPECT_EQ(kRowDefaultHeight, row.height);
    }
    return out;
  }
};

TEST(RowWrite, GrowingAfterTheLastBlock) {
  Sheet s;
  for (uint16_t r = 0; r < 10; ++r) ASSERT_EQ(NO_ERROR, s.Write(r, 300 + r));
  EXPECT_EQ("", s.Check());
  EXPECT_EQ(10u, s.IndexField(8));
  s.wb.reports.clear();
  ASSERT_EQ(NO_ERROR, s.Write(40, 500));
  ASSERT_EQ(1u, s.wb.reports.size());
  EXPECT_EQ(s.index(), s.wb.reports[0].position);
  EXPECT_EQ(34, s.wb.reports[0].delta);
  EXPECT_EQ(41u, s.IndexField(8));
  EXPECT_EQ(24, s.IndexLength());
  EXPECT_EQ("", s.Check());
  // Overwriting a row in place changes no size: the one report says 0.
  s.wb.reports.clear();
  ASSERT_EQ(NO_ERROR, s.Write(3, 999));
  ASSERT_EQ(1u, s.wb.reports.size());
  EXPECT_EQ(0, s.wb.reports[0].delta);
  auto rows = s.Rows(64);
  EXPECT_EQ(11u, rows.size());
  EXPECT_EQ(999, rows[3]);
  EXPECT_EQ(500, rows[40]);
}

TEST(RowWrite, RowsInFrontOfTheFirst) {
  Sheet a;
  for (uint16_t r = 40; r < 46; ++r) ASSERT_EQ(NO_ERROR, a.Write(r, 400));
  ASSERT_EQ(NO_ERROR, a.Write(5, 250));  // 35 rows in front: blocks are laid out again from row 5
  EXPECT_EQ(5u, a.IndexField(4));
  EXPECT_EQ(46u, a.IndexField(8));
  EXPECT_EQ(16 + 4 * 2, a.IndexLength());
  EXPECT_EQ("", a.Check());

  Sheet b;
  ASSERT_EQ(NO_ERROR, b.Write(69, 400));
  ASSERT_EQ(NO_ERROR, b.Write(70, 400));
  uint32_t before = b.IndexLength();
  ASSERT_EQ(NO_ERROR, b.Write(5, 250));  // 64 rows in front: two empty blocks go first
  EXPECT_EQ(before + 8, b.IndexLength());
  EXPECT_EQ(5u, b.IndexField(4));
  EXPECT_EQ("", b.Check());
  auto rows = b.Rows(100);
  EXPECT_EQ((std::map<uint16_t, uint16_t>{{5, 250}, {69, 400}, {70, 400}}), rows);
}

TEST(RowWrite, HeightGrid) {
  Sheet s;
  ASSERT_EQ(NO_ERROR, s.Write(0, 500));
  ASSERT_EQ(NO_ERROR, s.Write(300, 300, 0x0160));  // hidden
  ASSERT_EQ(NO_ERROR, s.Write(600, 0x8000 | 40));  // default height flag
  ASSERT_EQ(NO_ERROR, s.Write(65535, 5000));
  uint32_t grid[kHeightGridEntries];
  ASSERT_EQ(NO_ERROR, xls_read_height_grid(&s.pool, s.wb.io(), s.row_buffer, s.index(), 255, grid));
  EXPECT_EQ(500u + 255 * 255, grid[0]);
  EXPECT_EQ(500u + 255 * 511 - 255, grid[1]);  // row 300 hidden
  EXPECT_EQ(500u + 255 * 65533, grid[255]);
  EXPECT_EQ(grid[255], grid[254] + 255u * 255);
  ASSERT_EQ(NO_ERROR, xls_read_height_grid(&s.pool, s.wb.io(), s.row_buffer, 0, 100, grid));
  EXPECT_EQ(100u * 65535, grid[255]);
}

// Random row writes, insertions and deletions against a map of rows to heights.
TEST(RowWrite, RandomOperationsAgainstAModel) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 3; ++round) {
    Sheet s;
    std::map<uint32_t, uint16_t> model;
    auto after_last = [&] { return model.empty() ? 0u : model.rbegin()->first + 1; };
    for (int step = 0; step < 60; ++step) {
      int op = rng() % 6;
      uint32_t r = rng() % 400;
      if (op <= 2) {
        uint16_t h = static_cast<uint16_t>(200 + rng() % 300);
        ASSERT_EQ(NO_ERROR, s.Write(static_cast<uint16_t>(r), h));
        model[r] = h;
      } else if (op == 3 || op == 4) {
        uint32_t n = 1 + rng() % 40;
        ASSERT_EQ(NO_ERROR, s.Insert(r, n));
        if (r < s.IndexField(8) + n) {
          std::map<uint32_t, uint16_t> next;
          for (auto& [row, h] : model) next[row >= r ? row + n : row] = h;
          model = next;
        }
      } else {
        uint32_t n = 1 + rng() % 40;
        ASSERT_EQ(NO_ERROR, s.Delete(r, n));
        std::map<uint32_t, uint16_t> next;
        for (auto& [row, h] : model) {
          if (row < r) next[row] = h;
          else if (row >= r + n) next[row - n] = h;
        }
        model = next;
      }
      ASSERT_EQ("", s.Check()) << "round " << round << " step " << step;
      std::map<uint16_t, uint16_t> expect;
      for (auto& [row, h] : model) expect[static_cast<uint16_t>(row)] = h;
      ASSERT_EQ(expect, s.Rows(after_last() + 40)) << "round " << round << " step " << step;
    }
    std::string path = MakeTempDir() + "/random.xls";
    ASSERT_TRUE(s.wb.Save(path));
    std::ostringstream rows;
    for (auto& [row, h] : model) rows << "Sheet1!" << row << " " << h << " 0 0\n";
    EXPECT_EQ(rows.str(), OracleRows(path));
  }
}

TEST(RowWrite, InsertingPastTheLastRowDeletesFirst) {
  Sheet s;
  for (uint16_t r = 65520; r != 0; ++r) ASSERT_EQ(NO_ERROR, s.Write(r, 300));
  ASSERT_EQ(NO_ERROR, s.Write(65535, 300));
  s.wb.reports.clear();
  ASSERT_EQ(NO_ERROR, s.Insert(65530, 10));
  EXPECT_EQ(1u, s.wb.reports.size());
  EXPECT_EQ(65526u, s.IndexField(8));
  EXPECT_EQ("", s.Check());
  auto rows = s.Rows(65536, 65400);
  ASSERT_EQ(6u, rows.size());
  EXPECT_EQ(65520, rows.begin()->first);
  EXPECT_EQ(65525, rows.rbegin()->first);
}

TEST(RowWrite, NothingHappensOutsideTheRows) {
  Sheet s;
  Bytes before = s.wb.All();
  ASSERT_EQ(NO_ERROR, s.Insert(0, 5));
  ASSERT_EQ(NO_ERROR, s.Delete(0, 5));
  ASSERT_EQ(NO_ERROR, s.Write(10, 300));
  Bytes written = s.wb.All();
  ASSERT_EQ(NO_ERROR, s.Insert(11, 5));
  ASSERT_EQ(NO_ERROR, s.Delete(20, 5));
  ASSERT_EQ(NO_ERROR, s.Insert(3, 0));
  EXPECT_EQ(written, s.wb.All());
  EXPECT_NE(before, written);
}

}  // namespace
}  // namespace officina::test
