#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "cellarium-engine/biff/BiffSubstream.h"
#include "cellarium-engine/biff/RowBlocks.h"
#include "cellarium-engine/biff/tests/BiffTestWorkbook.h"
#include "cellarium-engine/biff/tests/RowBlocksCheck.h"

namespace officina::test {

static bool IsCell(uint16_t op) { return biff_is_cell_record(op); }

// Checks the cell table of the sheet against its INDEX independently of the engine: every block's
// DBCELL, its back offset, its ROW records and cells, and that no ROW or cell lies outside a block.
// Cells stay in their order, so in a table whose cells are not sorted by row a cell may sit in a
// later block than its row's; unsorted allows that.
std::string CheckBlocks(const Bytes& b, uint32_t index, bool unsorted) {
  std::ostringstream problems;
  if (GetU16(b, index) != 0x020B) return "no INDEX";
  uint16_t length = GetU16(b, index + 2);
  uint32_t first = GetU32(b, index + 8), after = GetU32(b, index + 12);
  uint32_t blocks = after > first ? (after - first + 31) / 32 : 0;
  if (length != 16 + 4 * blocks) problems << "INDEX length " << length << " for " << blocks << " blocks; ";
  size_t in_blocks = 0;
  for (uint32_t k = 0; k < blocks && 16 + 4 * k + 4 <= length; ++k) {
    uint32_t db = GetU32(b, index + 20 + 4 * k);
    if (db + 8 > b.size() || GetU16(b, db) != 0x00D7) {
      problems << "block " << k << " has no DBCELL; ";
      continue;
    }
    uint16_t dlen = GetU16(b, db + 2);
    uint32_t back = GetU32(b, db + 4);
    unsigned rows = 0, cells = 0;
    uint32_t lo = first + 32 * k, hi = lo + 32;
    for (uint32_t at = db - back; at < db; at += 4 + GetU16(b, at + 2)) {
      uint16_t op = GetU16(b, at);
      if (op == 0x0208) {
        if (cells) problems << "ROW after cells in block " << k << "; ";
        ++rows;
      }
      if (op == 0x0208 || IsCell(op)) {
        uint16_t row = GetU16(b, at + 4);
        bool early_cell = unsorted && IsCell(op) && row < lo;
        if ((row < lo && !early_cell) || row >= hi) problems << "row " << row << " in block " << k << "; ";
        ++in_blocks;
        cells += IsCell(op);
      }
    }
    if (rows && (dlen != 4 + 2 * rows || GetU16(b, db + 8) != 20 * (rows - 1)))
      problems << "DBCELL of block " << k << " does not list its " << rows << " rows; ";
    if (!rows && cells && dlen != 6) problems << "DBCELL of cells-only block " << k << "; ";
    if (!rows && !cells && (dlen != 4 || back != 0)) problems << "empty block " << k << " not empty; ";
  }
  size_t total = 0;
  for (uint32_t at = index; at + 4 <= b.size(); at += 4 + GetU16(b, at + 2)) {
    uint16_t op = GetU16(b, at);
    if (op == 0x000A) break;
    if (op == 0x0809) {  // an embedded substream
      while (GetU16(b, at) != 0x000A) at += 4 + GetU16(b, at + 2);
      continue;
    }
    total += op == 0x0208 || IsCell(op);
  }
  if (total != in_blocks) problems << total << " rows and cells but " << in_blocks << " in blocks; ";
  return problems.str();
}

namespace {

struct Oracle {
  std::string cells, rows;
};

Oracle OracleOf(TestWorkbook* wb, const std::string& name) {
  std::string path = MakeTempDir() + "/" + name;
  EXPECT_TRUE(wb->Save(path));
  return {OracleCells(path), OracleRows(path)};
}

class FixtureIndex : public ::testing::TestWithParam<const char*> {};

TEST_P(FixtureIndex, ValidIndexIsKeptAndRebuildsKeepEveryCell) {
  Bytes original = FixtureStream(GetParam());
  ASSERT_FALSE(original.empty());
  TestWorkbook wb(original);
  ASSERT_GE(wb.boundsheets.size(), 3u);
  Oracle before = OracleOf(&wb, "before.xls");
  xls_pool pool = TestPool();
  // Neither writer stores INDEX or DBCELL records: each sheet gets an INDEX after BOF and its blocks.
  for (size_t k = 0; k < wb.boundsheets.size(); ++k) {
    uint32_t index = wb.IndexOf(k);
    EXPECT_EQ(0u, index) << GetParam() << " sheet " << k;
    ASSERT_EQ(NO_ERROR, xls_verify_INDEX(&pool, wb.io(), nullptr, nullptr, wb.SheetBof(k), &index, TestWorkbook::Shift, &wb));
    EXPECT_EQ(wb.SheetBof(k) + 20, index);
    EXPECT_EQ(wb.IndexOf(k), index);
    EXPECT_EQ("", CheckBlocks(wb.All(), index)) << "rebuilt, sheet " << k;
  }
  EXPECT_EQ(wb.boundsheets.size(), wb.reports.size());
  // The rebuilt tables stay in the file: the overlay holds only the records the rebuild added.
  Bytes laid = wb.All();
  size_t added = 0;
  for (uint32_t at = wb.SheetBof(0); at + 4 <= laid.size(); at += 4 + GetU16(laid, at + 2)) {
    if (GetU16(laid, at) == 0x020B || GetU16(laid, at) == 0x00D7) added += 4 + GetU16(laid, at + 2);
  }
  size_t held = 0;
  for (unsigned k = 0; k < wb.stream->diff->count; ++k) {
    const iod_extent& e = wb.stream->diff->extents[k];
    if (e.in_memory && e.start >= wb.SheetBof(0)) held += e.length;
  }
  EXPECT_EQ(added, held);
  // Checked again, every INDEX is valid and nothing changes.
  Bytes built = wb.All();
  wb.reports.clear();
  for (size_t k = 0; k < wb.boundsheets.size(); ++k) {
    uint32_t index = wb.IndexOf(k);
    ASSERT_EQ(NO_ERROR, xls_verify_INDEX(&pool, wb.io(), nullptr, nullptr, wb.SheetBof(k), &index, TestWorkbook::Shift, &wb));
  }
  EXPECT_EQ(built, wb.All());
  EXPECT_TRUE(wb.reports.empty());
  Oracle rebuilt = OracleOf(&wb, "rebuilt.xls");
  EXPECT_EQ(before.cells, rebuilt.cells);
  EXPECT_EQ(before.rows, rebuilt.rows);

  // Damaged INDEX records are replaced, their DBCELL positions counting their own size: one that
  // names one block too few, and one that names no row and no block in front of the whole table, as
  // some writers leave it.
  const uint32_t index = wb.IndexOf(0);
  const uint16_t length = GetU16(wb.All(), index + 2);
  ASSERT_GT(length, 20);
  struct Damage {
    const char* name;
    uint16_t body;  // the damaged record's body length; the first bytes of the good one are kept
    bool zeroed;    // the body's fields all 0
  };
  for (const Damage& d : {Damage{"one block too few", uint16_t(length - 4), false}, Damage{"no block", 16, true}}) {
    SCOPED_TRACE(d.name);
    Bytes b = wb.All();
    Bytes damaged(b.begin() + index, b.begin() + index + 4 + d.body);
    damaged[2] = static_cast<uint8_t>(d.body);
    for (size_t at = 4; d.zeroed && at < damaged.size(); ++at) damaged[at] = 0;
    damaged.resize(kBiffRecordBufferSize);
    int32_t delta = 0;
    ASSERT_EQ(NO_ERROR, replace_record(wb.io(), index, damaged.data(), length, &delta));
    ASSERT_EQ(NO_ERROR, TestWorkbook::Shift(&wb, index, delta));
    ASSERT_NE("", CheckBlocks(wb.All(), index));
    wb.reports.clear();
    uint32_t again = index;
    ASSERT_EQ(NO_ERROR, xls_verify_INDEX(&pool, wb.io(), nullptr, nullptr, wb.SheetBof(0), &again, TestWorkbook::Shift, &wb));
    EXPECT_EQ(index, again);
    ASSERT_EQ(1u, wb.reports.size());
    EXPECT_EQ(index, wb.reports[0].position);
    // One that names blocks keeps them and grows by what it lacked; the other is rebuilt with its table.
    if (!d.zeroed) EXPECT_EQ(int32_t(length) - d.body, wb.reports[0].delta);
    b = wb.All();
    EXPECT_EQ(length, GetU16(b, index + 2));
    EXPECT_EQ("", CheckBlocks(b, index));
    Oracle repaired = OracleOf(&wb, "repaired.xls");
    EXPECT_EQ(before.cells, repaired.cells);
    EXPECT_EQ(before.rows, repaired.rows);
  }
}

// The oracle's cells with rows moved as an insertion or deletion on one sheet moves them.
std::string MovedCells(const std::string& cells, const std::string& sheet, int64_t first, int64_t count) {
  std::istringstream in(cells);
  std::ostringstream out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("sheet ", 0) == 0) continue;
    if (line.rfind(sheet + "!", 0) != 0) {
      out << line << "\n";
      continue;
    }
    size_t comma = line.find(',');
    int64_t row = std::stoll(line.substr(sheet.size() + 1, comma - sheet.size() - 1));
    if (count < 0 && row >= first && row < first - count) continue;
    if (row >= first) row += count;
    out << sheet << "!" << row << line.substr(comma) << "\n";
  }
  return out.str();
}

TEST_P(FixtureIndex, InsertedAndDeletedRowsMoveTheirCells) {
  TestWorkbook wb(FixtureStream(GetParam()));
  xls_pool pool = TestPool();
  std::string original = OracleOf(&wb, "original.xls").cells;
  for (size_t k = 0; k < wb.boundsheets.size(); ++k) {
    uint32_t index = 0;
    ASSERT_EQ(NO_ERROR, xls_verify_INDEX(&pool, wb.io(), nullptr, nullptr, wb.SheetBof(k), &index, TestWorkbook::Shift, &wb));
  }
  std::string sheet0 = original.substr(7, original.find('|') - 7);
  std::string rest = original.substr(original.find('|') + 1);
  std::string sheet1 = rest.substr(0, rest.find('|'));
  wb.reports.clear();
  ASSERT_EQ(NO_ERROR, xls_delete_ROW_v2(&pool, wb.io(), nullptr, nullptr, wb.IndexOf(0), 3, 5, TestWorkbook::Shift, &wb));
  ASSERT_EQ(NO_ERROR, xls_insert_ROW_v2(&pool, wb.io(), nullptr, nullptr, wb.IndexOf(1), 20, 4, TestWorkbook::Shift, &wb));
  ASSERT_EQ(NO_ERROR, xls_delete_ROW_v2(&pool, wb.io(), nullptr, nullptr, wb.IndexOf(0), 30, 40, TestWorkbook::Shift, &wb));
  EXPECT_EQ(3u, wb.reports.size());
  for (size_t k = 0; k < wb.boundsheets.size(); ++k) EXPECT_EQ("", CheckBlocks(wb.All(), wb.IndexOf(k))) << k;
  std::string expect = MovedCells(MovedCells(MovedCells(original, sheet0, 3, -5), sheet1, 20, 4), sheet0, 30, -40);
  EXPECT_EQ(expect, MovedCells(OracleOf(&wb, "moved.xls").cells, "", 0, 0));
}

INSTANTIATE_TEST_SUITE_P(Writers, FixtureIndex, ::testing::Values("lo_rows.xls", "xlwt_rows.xls"));

// Some writers leave DIMENSIONS, INDEX and ROW records out of a sheet with cells (bare_table.xls: its
// second sheet, made by fixtures/make_bare_table.py). The table starts at the first cell: DIMENSIONS
// goes in front of it, and every cell ends up in a block, whichever sheet is checked first.
TEST(RowBlocks, CellsWithoutDimensionsAreLaidInBlocks) {
  Bytes original = FixtureStream("bare_table.xls");
  ASSERT_FALSE(original.empty());
  TestWorkbook wb(original);
  ASSERT_EQ(3u, wb.boundsheets.size());
  const Oracle before = OracleOf(&wb, "bare.xls");
  xls_pool pool = TestPool();
  for (size_t k : {size_t{1}, size_t{0}, size_t{2}}) {
    uint32_t index = wb.IndexOf(k);
    ASSERT_EQ(0u, index) << k;
    ASSERT_EQ(NO_ERROR, xls_verify_INDEX(&pool, wb.io(), nullptr, nullptr, wb.SheetBof(k), &index, TestWorkbook::Shift, &wb));
    EXPECT_EQ(wb.IndexOf(k), index);
    EXPECT_EQ("", CheckBlocks(wb.All(), index)) << "sheet " << k;
  }
  // One DIMENSIONS on the second sheet, in front of its first cell.
  const Bytes b = wb.All();
  unsigned dimensions = 0;
  bool cell_before = false;
  for (uint32_t at = wb.IndexOf(1); at + 4 <= b.size() && GetU16(b, at) != 0x000A; at += 4 + GetU16(b, at + 2)) {
    if (GetU16(b, at) == 0x0200) ++dimensions;
    if (IsCell(GetU16(b, at)) && dimensions == 0) cell_before = true;
  }
  EXPECT_EQ(1u, dimensions);
  EXPECT_FALSE(cell_before);
  const Oracle blocked = OracleOf(&wb, "blocked.xls");
  EXPECT_EQ(before.cells, blocked.cells);
  EXPECT_EQ(before.rows, blocked.rows);
}

}  // namespace
}  // namespace officina::test
