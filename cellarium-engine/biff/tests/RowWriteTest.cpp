/*
 * Drives the writing, insertion and deletion of ROW records in a worksheet, and the rebuilding of
 * the INDEX and DBCELL records that split its rows into blocks of 32. The first tests edit a new
 * workbook through RowSheet and compare INDEX fields, size reports and row heights with expected
 * values or a model. The later ones put hand-made cell tables into the same workbook through
 * TableSheet, let xls_verify_INDEX rebuild the blocks and compare the opcodes. Edits that change a
 * size move what lies behind them, so they go together with the Shift callback before positions
 * are used again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <sstream>

#include "cellarium-engine/biff/BiffSubstream.h"
#include "cellarium-engine/biff/RowBlocks.h"
#include "cellarium-engine/biff/tests/BiffTestWorkbook.h"
#include "cellarium-engine/biff/tests/RowBlocksCheck.h"

namespace officina::test {

namespace {

// The fixed offsets in TableSheet and the tests below depend on these bytes: the sheet's BOF is at
// 1152, its INDEX at 1172 and the end of DIMENSIONS at 1224. EXPECT is used because ASSERT needs a
// function that returns void.
Bytes EmptyWorkbook() {
  xls_pool pool = TestPool();
  OverlayStream s(Bytes{});
  uint8_t buffer[kBiffRecordBufferSize];
  EXPECT_EQ(NO_ERROR, xls_create_empty_workbook(&pool, nullptr, buffer, &s.io));
  return s.All();
}

struct RowSheet {
  TestWorkbook wb{EmptyWorkbook()};
  xls_pool pool = TestPool();
  uint8_t index_buffer[kBiffRecordBufferSize];
  uint8_t row_buffer[kBiffRecordBufferSize];

  uint32_t index() { return wb.IndexOf(0); }
  // The default options 0x0140 leave the row visible; HeightGrid passes 0x0160, which adds the bit
  // 0x20 that hides it.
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
  // The 4 skips the record header. In the body, offset 4 holds the first row, 8 the last row plus
  // one, and from 16 on come the DBCELL positions, 4 bytes a block.
  uint32_t IndexField(unsigned body_offset) { return GetU32(wb.All(), index() + 4 + body_offset); }
  uint16_t IndexLength() { return GetU16(wb.All(), index() + 2); }
  std::string Check() { return CheckBlocks(wb.All(), index()); }
  // Rows with a ROW record and their heights, as the engine reads them.
  std::map<uint16_t, uint16_t> Rows(uint32_t up_to, uint32_t from = 0) {
    std::map<uint16_t, uint16_t> out;
    uint32_t at = index();
    for (uint32_t r = from; r < up_to; ++r) {
      biff_row_v2 row{};
      // Starts nonzero, so a read that leaves the flag alone counts as missing and then has to
      // pass the default height check with a zeroed record.
      int missing = -1;
      EXPECT_EQ(NO_ERROR, xls_read_ROW_v2(&pool, wb.io(), at, static_cast<uint16_t>(r), &row, &missing));
      if (!missing) out[static_cast<uint16_t>(r)] = row.height;
      else EXPECT_EQ(kRowDefaultHeight, row.height);
    }
    return out;
  }
};

TEST(RowWrite, GrowingAfterTheLastBlock) {
  RowSheet s;
  for (uint16_t r = 0; r < 10; ++r) ASSERT_EQ(NO_ERROR, s.Write(r, 300 + r));
  EXPECT_EQ("", s.Check());
  EXPECT_EQ(10u, s.IndexField(8));
  s.wb.reports.clear();
  // Row 40 lies in the second block, rows 32 to 63, so the INDEX body grows from 16 + 4 to 16 + 4
  // * 2 = 24 bytes.
  ASSERT_EQ(NO_ERROR, s.Write(40, 500));
  ASSERT_EQ(1u, s.wb.reports.size());
  EXPECT_EQ(s.index(), s.wb.reports[0].position);
  // 4 bytes for the INDEX entry, 20 for the ROW record with its header and 10 for the new block's
  // DBCELL, all in one report at the INDEX.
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
  RowSheet a;
  for (uint16_t r = 40; r < 46; ++r) ASSERT_EQ(NO_ERROR, a.Write(r, 400));
  ASSERT_EQ(NO_ERROR, a.Write(5, 250));  // 35 rows in front: blocks are laid out again from row 5
  // Counted from row 5 the blocks are 5 to 36 and 37 to 68, so rows 40 to 45 fall in the second
  // and two entries are enough.
  EXPECT_EQ(5u, a.IndexField(4));
  EXPECT_EQ(46u, a.IndexField(8));
  EXPECT_EQ(16 + 4 * 2, a.IndexLength());
  EXPECT_EQ("", a.Check());

  RowSheet b;
  ASSERT_EQ(NO_ERROR, b.Write(69, 400));
  ASSERT_EQ(NO_ERROR, b.Write(70, 400));
  uint32_t before = b.IndexLength();
  ASSERT_EQ(NO_ERROR, b.Write(5, 250));  // 64 rows in front: two empty blocks go first
  // 69 - 5 is 64, a multiple of 32, so the old block still begins on a boundary (5, 37, 69) and
  // the INDEX just gains two entries of 4 bytes.
  EXPECT_EQ(before + 8, b.IndexLength());
  EXPECT_EQ(5u, b.IndexField(4));
  EXPECT_EQ("", b.Check());
  auto rows = b.Rows(100);
  EXPECT_EQ((std::map<uint16_t, uint16_t>{{5, 250}, {69, 400}, {70, 400}}), rows);
}

TEST(RowWrite, HeightGrid) {
  RowSheet s;
  ASSERT_EQ(NO_ERROR, s.Write(0, 500));
  ASSERT_EQ(NO_ERROR, s.Write(300, 300, 0x0160));  // hidden
  ASSERT_EQ(NO_ERROR, s.Write(600, 0x8000 | 40));  // default height flag
  ASSERT_EQ(NO_ERROR, s.Write(65535, 5000));
  uint32_t grid[kHeightGridEntries];
  // Entry k sums the heights of rows 0 to 256 * k + 255, with the 255 given here for rows without
  // a height of their own; entry 255 stops one row earlier.
  ASSERT_EQ(NO_ERROR, xls_read_height_grid(&s.pool, s.wb.io(), s.row_buffer, s.index(), 255, grid));
  EXPECT_EQ(500u + 255 * 255, grid[0]);
  EXPECT_EQ(500u + 255 * 511 - 255, grid[1]);  // row 300 hidden
  // Entry 255 ends at row 65534, so the 5000 of row 65535 is not in it. Of those 65535 rows, row 0
  // counts 500 and row 300 nothing, which leaves 65533 at the default. Row 600 is one of them: its
  // flag overrides the 40.
  EXPECT_EQ(500u + 255 * 65533, grid[255]);
  EXPECT_EQ(grid[255], grid[254] + 255u * 255);
  ASSERT_EQ(NO_ERROR, xls_read_height_grid(&s.pool, s.wb.io(), s.row_buffer, 0, 100, grid));
  EXPECT_EQ(100u * 65535, grid[255]);
}

// Random row writes, insertions and deletions against a map of rows to heights.
TEST(RowWrite, RandomOperationsAgainstAModel) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 3; ++round) {
    RowSheet s;
    std::map<uint32_t, uint16_t> model;
    auto after_last = [&] { return model.empty() ? 0u : model.rbegin()->first + 1; };
    for (int step = 0; step < 60; ++step) {
      // Half the steps write, a third insert and a sixth delete. At most 60 insertions of 40 rows,
      // on rows below 400, keep row numbers under 2800, so the casts to 16 bits lose nothing.
      int op = rng() % 6;
      uint32_t r = rng() % 400;
      if (op <= 2) {
        uint16_t h = static_cast<uint16_t>(200 + rng() % 300);
        ASSERT_EQ(NO_ERROR, s.Write(static_cast<uint16_t>(r), h));
        model[r] = h;
      } else if (op == 3 || op == 4) {
        uint32_t n = 1 + rng() % 40;
        ASSERT_EQ(NO_ERROR, s.Insert(r, n));
        // With r past the model's last row no key is moved, so the model stays as it is whether or
        // not this branch runs.
        if (r < s.IndexField(8) + n) {
          std::map<uint32_t, uint16_t> next;
          for (auto& [row, h] : model) next[row >= r ? row + n : row] = h;
          model = next;
        }
      } else {
        uint32_t n = 1 + rng() % 40;
        ASSERT_EQ(NO_ERROR, s.Delete(r, n));
        std::map<uint32_t, uint16_t> next;
        // Rows r to r + n - 1 drop out and those behind close the gap: deleting 5 rows at 10 turns
        // row 15 into row 10.
        for (auto& [row, h] : model) {
          if (row < r) next[row] = h;
          else if (row >= r + n) next[row - n] = h;
        }
        model = next;
      }
      ASSERT_EQ("", s.Check()) << "round " << round << " step " << step;
      std::map<uint16_t, uint16_t> expect;
      for (auto& [row, h] : model) expect[static_cast<uint16_t>(row)] = h;
      // Reading 40 rows past the last one also shows that no stray ROW record is left behind the
      // end.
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
  RowSheet s;
  // The 16-bit counter wraps from 65535 to 0, which ends the loop, so it covers rows 65520 to
  // 65535.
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
  RowSheet s;
  Bytes before = s.wb.All();
  ASSERT_EQ(NO_ERROR, s.Insert(0, 5));
  ASSERT_EQ(NO_ERROR, s.Delete(0, 5));
  ASSERT_EQ(NO_ERROR, s.Write(10, 300));
  // Taken once row 10 exists. An insertion right after the last row, a deletion past it and an
  // insertion of no rows must then leave the bytes as they are.
  Bytes written = s.wb.All();
  ASSERT_EQ(NO_ERROR, s.Insert(11, 5));
  ASSERT_EQ(NO_ERROR, s.Delete(20, 5));
  ASSERT_EQ(NO_ERROR, s.Insert(3, 0));
  EXPECT_EQ(written, s.wb.All());
  EXPECT_NE(before, written);
}

}  // namespace
}  // namespace officina::test

namespace officina::test {
namespace {

Bytes Number(uint16_t row, uint16_t col, double v) {
  Bytes b;
  PutU16(&b, row);
  PutU16(&b, col);
  PutU16(&b, 15);
  // The bits are copied out with memcpy, since reading a double through a cast pointer is
  // undefined, and are stored low half first.
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  PutU32(&b, static_cast<uint32_t>(bits));
  PutU32(&b, static_cast<uint32_t>(bits >> 32));
  return Rec(0x0203, b);
}

Bytes RowRec(uint16_t row, uint16_t length = 16) {
  Bytes b;
  PutU16(&b, row);
  b.resize(length, 0);
  return Rec(0x0208, b);
}

// The new workbook with a cell table put after Sheet1's DIMENSIONS; its INDEX removed unless kept.
struct TableSheet {
  std::unique_ptr<TestWorkbook> wb;
  xls_pool pool = TestPool();
  // The order matters: the table goes in at 1224 while the INDEX is still there, and taking out
  // the 20 bytes at 1172 then moves it to 1204. A Shift with the signed size follows each edit of
  // the stream, and the reports from that are cleared so that a test counts just those of the code
  // it runs.
  TableSheet(const Bytes& table, bool keep_index) {
    Bytes b = EmptyWorkbook();
    wb.reset(new TestWorkbook(b));
    uint32_t cursor = 1224;
    EXPECT_EQ(NO_ERROR, insert_at_cursor(wb->stream->diff, table.data(), static_cast<unsigned>(table.size()), &cursor));
    EXPECT_EQ(NO_ERROR, TestWorkbook::Shift(wb.get(), 1225, static_cast<int32_t>(table.size())));
    if (!keep_index) {
      EXPECT_EQ(NO_ERROR, iod_delete(wb->stream->diff, 1172, 20));
      EXPECT_EQ(NO_ERROR, TestWorkbook::Shift(wb.get(), 1192, -20));
    }
    wb->reports.clear();
  }
  // index goes in as the position the workbook knows, 0 without an INDEX, and comes back as that
  // of the INDEX now in the stream.
  BrmResult Verify(uint32_t* index) {
    *index = wb->IndexOf(0);
    return xls_verify_INDEX(&pool, wb->io(), nullptr, nullptr, 1152, index, TestWorkbook::Shift, wb.get());
  }
  std::vector<uint16_t> Opcodes() {
    std::vector<uint16_t> out;
    Bytes b = wb->All();
    for (uint32_t at = 1152; at < b.size(); at += 4 + GetU16(b, at + 2)) {
      out.push_back(GetU16(b, at));
      if (GetU16(b, at) == 0x000A) break;
    }
    return out;
  }
};

TEST(RowBlocks, CellsWithoutRowRecords) {
  TableSheet s(Cat({Number(0, 0, 1), Number(1, 0, 2), Number(40, 1, 3)}), false);
  uint32_t index = 0;
  ASSERT_EQ(NO_ERROR, s.Verify(&index));
  EXPECT_EQ(1172u, index);
  Bytes b = s.wb->All();
  EXPECT_EQ("", CheckBlocks(b, index));
  EXPECT_EQ(24, GetU16(b, index + 2));
  uint32_t db0 = GetU32(b, index + 20);
  EXPECT_EQ(6, GetU16(b, db0 + 2));
  // A DBCELL holds the distance back to its block's first record. Without ROW records that is the
  // first NUMBER, whose body starts with row 0.
  EXPECT_EQ(0x0203, GetU16(b, db0 - GetU32(b, db0 + 4)));
  EXPECT_EQ(0, GetU16(b, db0 - GetU32(b, db0 + 4) + 4));
  std::string path = MakeTempDir() + "/cells.xls";
  ASSERT_TRUE(s.wb->Save(path));
  EXPECT_NE(std::string::npos, OracleCells(path).find("Sheet1!40,1 2 3.0"));
  uint32_t end = 0;
  ASSERT_EQ(NO_ERROR, find_cell_table_end(s.wb->io(), index, &end));
  // The end reported is where the last DBCELL starts, as the second INDEX entry has it, and not
  // the byte behind that record.
  EXPECT_EQ(GetU32(b, index + 24), end);
}

TEST(RowBlocks, RebuildDropsSharedArrayAndTableRecords) {
  Bytes formula = Rec(0x0006, Bytes{0, 0, 0, 0, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // The STRING has to stay, as it holds the formula's text. The DBCELL at the end is an old one;
  // the result has a single DBCELL, the rebuilt one.
  Bytes table = Cat({RowRec(0), formula, Rec(0x04BC, Bytes(10, 1)), Rec(0x0221, Bytes(14, 2)), Rec(0x0207, {1, 0, 0, 'x'}),
                     Rec(0x0236, Bytes(16, 3)), Number(1, 0, 5), Rec(0x00D7, {0, 0, 0, 0})});
  TableSheet s(table, false);
  uint32_t index = 0;
  ASSERT_EQ(NO_ERROR, s.Verify(&index));
  std::vector<uint16_t> ops = s.Opcodes();
  for (uint16_t gone : {0x04BC, 0x0221, 0x0236}) EXPECT_EQ(ops.end(), std::find(ops.begin(), ops.end(), gone));
  std::vector<uint16_t> expect = {0x0809, 0x020B, 0x0225, 0x0055, 0x0200, 0x0208, 0x0006, 0x0207, 0x0203, 0x00D7,
                                  0x023E, 0x001D, 0x000A};
  EXPECT_EQ(expect, ops);
  EXPECT_EQ("", CheckBlocks(s.wb->All(), index));
}

// A record of another kind inside the cell table stays in front of a later cell of its block; after
// the block's last cell it follows the block's DBCELL, which comes right after that cell. Other
// programs write merged ranges straight after the cells, before the drawings and WINDOW2.
TEST(RowBlocks, RecordsAfterABlocksLastCellFollowItsDbcell) {
  const Bytes merged = Rec(0x00E5, {1, 0, 0, 0, 1, 0, 0, 1});
  const Bytes formula = Rec(0x0006, Bytes{0, 0, 0, 0, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  const Bytes text = Rec(0x0207, {1, 0, 0, 'x'});
  struct Case {
    const char* what;
    Bytes table;
    std::vector<uint16_t> cells;  // the table as written, from the first ROW or cell on
  };
  const Case cases[] = {
      {"after the last cell", Cat({RowRec(0), Number(0, 0, 1), Number(1, 0, 2), merged}),
       {0x0208, 0x0203, 0x0203, 0x00D7, 0x00E5}},
      {"between cells of a block", Cat({Number(0, 0, 1), merged, Number(1, 0, 2)}), {0x0203, 0x00E5, 0x0203, 0x00D7}},
      {"between blocks", Cat({Number(0, 0, 1), merged, Number(40, 1, 3)}),
       {0x0203, 0x00D7, 0x00E5, 0x0203, 0x00D7}},
      {"behind a formula's text", Cat({formula, text, merged}), {0x0006, 0x0207, 0x00D7, 0x00E5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TableSheet s(c.table, false);
    uint32_t index = 0;
    ASSERT_EQ(NO_ERROR, s.Verify(&index));
    // The records around the table are the same in each case, with the new INDEX right after BOF.
    // In the last case the STRING belongs to the formula's cell, so the DBCELL comes after it.
    std::vector<uint16_t> expect = {0x0809, 0x020B, 0x0225, 0x0055, 0x0200};
    expect.insert(expect.end(), c.cells.begin(), c.cells.end());
    expect.insert(expect.end(), {0x023E, 0x001D, 0x000A});
    EXPECT_EQ(expect, s.Opcodes());
    EXPECT_EQ("", CheckBlocks(s.wb->All(), index));
    // A second check finds the rebuilt table valid and leaves it.
    uint32_t again = index;
    ASSERT_EQ(NO_ERROR, xls_verify_INDEX(&s.pool, s.wb->io(), nullptr, nullptr, 1152, &again, TestWorkbook::Shift,
                                         s.wb.get()));
    EXPECT_EQ(expect, s.Opcodes());
  }
}

TEST(RowBlocks, WindowBeforeDimensionsGetsEmptyDimensions) {
  TableSheet s(Bytes{}, false);
  Bytes b = s.wb->All();
  // Drop DIMENSIONS (now at 1186 without INDEX): WINDOW2 comes first.
  ASSERT_EQ(0x0200, GetU16(b, 1186));
  ASSERT_EQ(NO_ERROR, iod_delete(s.wb->stream->diff, 1186, 18));
  ASSERT_EQ(NO_ERROR, TestWorkbook::Shift(s.wb.get(), 1187, -18));
  s.wb->reports.clear();
  uint32_t index = 0;
  ASSERT_EQ(NO_ERROR, s.Verify(&index));
  ASSERT_EQ(1u, s.wb->reports.size());
  // One report covers both insertions: 18 bytes of DIMENSIONS and 20 of an INDEX without entries.
  EXPECT_EQ(18 + 20, s.wb->reports[0].delta);
  std::vector<uint16_t> expect = {0x0809, 0x020B, 0x0225, 0x0055, 0x0200, 0x023E, 0x001D, 0x000A};
  EXPECT_EQ(expect, s.Opcodes());
}

TEST(RowBlocks, DamagedTablesAndIndexes) {
  struct Case {
    const char* what;
    Bytes table;
  } const cases[] = {
      {"ROW record of 14 bytes", Cat({RowRec(0, 14), Number(0, 0, 1)})},
      {"BOF inside the table", Cat({RowRec(0), Rec(0x0809, Bytes(16, 0))})},
      {"SELECTION inside the table", Cat({RowRec(0), Number(0, 0, 1), Rec(0x001D, Bytes(15, 0))})},
      {"33 ROW records of one row in a block", [] {
         Bytes t;
         // A block holds at most 32 rows, so 33 ROW records are too many even though they all name
         // row 3.
         for (int k = 0; k < 33; ++k) t = Cat({t, RowRec(3)});
         return t;
       }()},
  };
  for (const Case& c : cases) {
    TableSheet s(c.table, false);
    uint32_t index = 0;
    EXPECT_EQ(kBiffErrDamaged, s.Verify(&index)) << c.what;
  }

  // INDEX names rows 0 to 99 but lists one block: looking up row 50 is damage, the check rebuilds it.
  Bytes body(16, 0);
  // Offset 8 is the last row plus one. Row 50 needs entry 50 / 32 = 1, but this INDEX has only
  // entry 0, and that holds position 0.
  body[8] = 100;
  TableSheet s(Cat({RowRec(0), Number(0, 0, 1), RowRec(50), Number(50, 0, 2)}), true);
  uint8_t index_record[kBiffRecordBufferSize];
  Bytes one = Rec(0x020B, Cat({body, Bytes{0, 0, 0, 0}}));
  std::memcpy(index_record, one.data(), one.size());
  int32_t delta = 0;
  ASSERT_EQ(NO_ERROR, replace_record(s.wb->io(), 1172, index_record, 16, &delta));
  ASSERT_EQ(NO_ERROR, TestWorkbook::Shift(s.wb.get(), 1173, delta));
  biff_row_v2 row{};
  int missing = 0;
  EXPECT_EQ(kBiffErrDamaged, xls_read_ROW_v2(&s.pool, s.wb->io(), 1172, 50, &row, &missing));
  EXPECT_EQ(kBiffErrDamaged, xls_read_ROW_v2(&s.pool, s.wb->io(), 1172, 0, &row, &missing));  // entry 0 is no DBCELL
  uint32_t index = 1172;
  ASSERT_EQ(NO_ERROR, xls_verify_INDEX(&s.pool, s.wb->io(), nullptr, nullptr, 1152, &index, TestWorkbook::Shift, s.wb.get()));
  EXPECT_EQ("", CheckBlocks(s.wb->All(), index));
  ASSERT_EQ(NO_ERROR, xls_read_ROW_v2(&s.pool, s.wb->io(), index, 50, &row, &missing));
  EXPECT_EQ(0, missing);

  // A DBCELL whose back offset points before the stream, and one listing more than 32 rows.
  Bytes dbcell = Rec(0x00D7, {0xFF, 0xFF, 0xFF, 0x7F});
  Bytes b2 = s.wb->All();
  // The second INDEX entry, behind the header, 16 fixed bytes and entry 0, gives the DBCELL of
  // rows 32 to 63, where row 50 is.
  uint32_t last = GetU32(b2, index + 4 + 16 + 4);
  // Writes the 4 bytes of the back offset alone; the record keeps its header, so a walk from
  // record to record still works.
  ASSERT_EQ(NO_ERROR, io_write_exact(s.wb->io(), dbcell.data() + 4, 4, last + 4));
  EXPECT_EQ(kBiffErrDamaged, xls_read_ROW_v2(&s.pool, s.wb->io(), index, 50, &row, &missing));
  uint32_t again = index;
  ASSERT_EQ(NO_ERROR, xls_verify_INDEX(&s.pool, s.wb->io(), nullptr, nullptr, 1152, &again, TestWorkbook::Shift, s.wb.get()));
  EXPECT_EQ("", CheckBlocks(s.wb->All(), again));
}

TEST(RowBlocks, ColinfoAndEmptyTableEnd) {
  MemStream m;
  brm_io io = m.Io(true);
  uint8_t buffer[kBiffRecordBufferSize];
  biff_colinfo c{2, 255, 3000, 15, 0x0002, 0};
  uint32_t at = 4;
  ASSERT_EQ(NO_ERROR, xls_write_COLINFO(nullptr, &c, buffer, &io, &at));
  EXPECT_EQ(20u, at);
  // The 255 given is written as 256 (bytes 0 and 1), and 3000 as B8 0B.
  EXPECT_EQ(Rec(0x007D, {2, 0, 0, 1, 0xB8, 0x0B, 15, 0, 2, 0, 0, 0}), Bytes(m.bytes.begin() + 4, m.bytes.end()));
  OverlayStream s(EmptyWorkbook());
  uint32_t end = 0;
  ASSERT_EQ(NO_ERROR, find_cell_table_end(&s.io, 1172, &end));
  // Without blocks the end is the INDEX's own position. A position that holds a BOF and no INDEX
  // is damage.
  EXPECT_EQ(1172u, end);
  EXPECT_EQ(kBiffErrDamaged, find_cell_table_end(&s.io, 1152, &end));
}

}  // namespace
}  // namespace officina::test
