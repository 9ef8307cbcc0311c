/*
 * Compares two ways of giving a sheet without INDEX its row blocks: from a TableLayout that saw
 * the records go by once, and from a full walk over the stream. SeeSheet plays the reading pass
 * and fills a SeenSheet, whose layout then goes to Build or xls_verify_INDEX_seen; the results are
 * held against Rebuild, xls_verify_INDEX and xls_read_height_grid. Build accepts only tables whose
 * blocks come in order with ROW records in front of the cells. For other tables it returns false,
 * and the stream left by the INDEX step must still be the same.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cellarium-engine/biff/TableLayout.h"
#include "cellarium-engine/biff/tests/BiffTestWorkbook.h"

using namespace officina::test;

namespace {

// What the open's read shows the layout of one sheet: every record after BOF up to EOF, an embedded
// substream walked past. Also where the table starts and its first row, as the INDEX step finds them.
struct SeenSheet {
  cell_table::TableLayout layout;
  uint32_t start = 0;
  uint32_t first_row = 0;
  bool table = false;
};

void SeeSheet(const Bytes& b, uint32_t bof, SeenSheet* seen) {
  bool after_dimensions = false, cell_met = false;
  for (uint32_t at = bof + 4 + GetU16(b, bof + 2); at + 4 <= b.size();) {
    const uint16_t op = GetU16(b, at), length = GetU16(b, at + 2);
    if (op == 0x000A) return;
    seen->layout.See(op, at, length, b.data() + at + 4);
    if (op == 0x0809) {
      while (GetU16(b, at) != 0x000A) at += 4 + GetU16(b, at + 2);
      at += 4 + GetU16(b, at + 2);
      // The layout was shown the embedded BOF but none of the records up to its EOF, so it has to
      // be told that some were passed over.
      seen->layout.Skipped();
      continue;
    }
    const bool row_or_cell = op == 0x0208 || biff_is_cell_record(op);
    if (op == 0x0200) after_dimensions = true;
    // The first row is the lowest one among the ROW records up to and including the first cell;
    // later records no longer change it. Rows 6 and 5 followed by a cell of row 6 give 5. A record
    // needs 2 bytes of body for its row number to be read.
    if (after_dimensions && !cell_met && row_or_cell && length >= 2) {
      const uint16_t row = GetU16(b, at + 4);
      seen->first_row = seen->table ? std::min<uint32_t>(seen->first_row, row) : row;
      if (!seen->table) seen->start = at;
      seen->table = true;
      cell_met = op != 0x0208;
    }
    at += 4 + length;
  }
}

// size must be at least 2, or resize would cut off the row number.
Bytes LayoutBody(uint16_t row, unsigned size) {
  Bytes body;
  PutU16(&body, row);
  body.resize(size, 0);
  return body;
}
Bytes LayoutRow(uint16_t row) { return Rec(0x0208, LayoutBody(row, 16)); }
Bytes LayoutCell(uint16_t row) { return Rec(0x027E, LayoutBody(row, 10)); }
Bytes LayoutFormulaWithText(uint16_t row) {
  return Cat({Rec(0x0006, LayoutBody(row, 26)), Rec(0x0207, {1, 0, 0, 'x'})});
}
Bytes LayoutShared() { return Rec(0x04BC, Bytes(10, 0)); }
Bytes LayoutOther() { return Rec(0x0055, {8, 0}); }

// ROW records for rows first to last, then two cells a row.
Bytes LayoutGroup(uint16_t first, uint16_t last) {
  Bytes g;
  // last has to stay below 65535: the 16-bit counter would wrap to 0 and the loop would go on.
  for (uint16_t r = first; r <= last; ++r) g = Cat({g, LayoutRow(r)});
  for (uint16_t r = first; r <= last; ++r) g = Cat({g, LayoutCell(r), LayoutCell(r)});
  return g;
}

// A worksheet substream around the table, the table right after DIMENSIONS.
constexpr uint32_t kLayoutTableStart = 20 + 18;
// With their headers BOF takes 20 bytes and DIMENSIONS 18, so the table starts at 38. Changing
// either body means changing kLayoutTableStart too.
Bytes LayoutSheet(const Bytes& table) {
  Bytes bof = {0, 6, 0x10, 0};
  bof.resize(16, 0);
  Bytes dimensions(14, 0);
  return Cat({Rec(0x0809, bof), Rec(0x0200, dimensions), table, Rec(0x023E, Bytes(18, 0)), Rec(0x000A, {})});
}

// first_row is the row the blocks are counted from, and in_order says whether Build is expected to
// accept the table.
struct LayoutCase {
  const char* name;
  Bytes table;
  uint32_t first_row;
  bool in_order;
};

std::vector<LayoutCase> LayoutCases() {
  // Counted from row 5 the blocks are 5 to 36, 37 to 68 and 69 onwards, so these are three full or
  // begun blocks without a gap.
  Bytes three = Cat({LayoutGroup(5, 36), LayoutGroup(37, 68), LayoutRow(69), LayoutFormulaWithText(69)});
  // Tables are refused when row 40 turns up before the first block is done, when a block is empty
  // (row 70 is in the third, 64 to 95, with nothing in the second), when another record stands
  // between groups, or when ROW records or cells are lacking. A shared formula is accepted once
  // the block has a cell, but not before.
  return {
      {"one group", LayoutGroup(0, 3), 0, true},
      {"three groups from row 5, a string result, a record after the cells",
       Cat({three, LayoutOther(), Rec(0x0207, {0, 0, 0})}), 5, true},
      {"a cell of the next block among the cells", Cat({LayoutGroup(0, 3), LayoutCell(40)}), 0, false},
      {"rows of the next block before the cells", Cat({LayoutRow(0), LayoutRow(40), LayoutCell(0)}), 0, false},
      {"shared formulas among the cells and after them",
       Cat({LayoutRow(0), LayoutRow(1), Rec(0x0006, LayoutBody(0, 26)), LayoutShared(), LayoutCell(0),
            Rec(0x0006, LayoutBody(1, 26)), LayoutShared(), Rec(0x0207, {1, 0, 0, 'x'}), LayoutGroup(32, 33),
            LayoutShared()}),
       0, true},
      {"a shared formula before the first cell", Cat({LayoutRow(0), LayoutShared(), LayoutCell(0)}), 0, false},
      {"an empty block between groups", Cat({LayoutGroup(0, 3), LayoutGroup(70, 71)}), 0, false},
      {"a record between groups", Cat({LayoutGroup(0, 3), LayoutOther(), LayoutGroup(32, 33)}), 0, false},
      {"cells without ROW records", Cat({LayoutCell(0), LayoutCell(1)}), 0, false},
      {"rows without cells at the end", Cat({LayoutGroup(0, 3), LayoutRow(32)}), 0, false},
  };
}

// A ROW record with its height and options; the rest as LayoutRow has it.
Bytes LayoutRowOfHeight(uint16_t row, uint16_t height, uint16_t options) {
  Bytes body = LayoutBody(row, 16);
  // The height is at body offset 6 and the options at 12, both low byte first.
  body[6] = static_cast<uint8_t>(height);
  body[7] = static_cast<uint8_t>(height >> 8);
  body[12] = static_cast<uint8_t>(options);
  body[13] = static_cast<uint8_t>(options >> 8);
  return Rec(0x0208, body);
}

// Rows first to last with heights by row: every third hidden, every fifth of the default height.
Bytes LayoutGroupOfHeights(uint16_t first, uint16_t last) {
  Bytes g;
  // The counter is 32 bits wide because last can be 65535, which a 16-bit one would never pass.
  for (uint32_t r = first; r <= last; ++r) {
    // Row 251 gets 200 + 251 = 451. Row 255 divides by five and by three, so it is hidden and of
    // default height at once.
    const uint16_t height = r % 5 == 0 ? uint16_t(kRowDefaultHeight | 255) : uint16_t(200 + r % 1000);
    g = Cat({g, LayoutRowOfHeight(uint16_t(r), height, r % 3 == 0 ? kRowHidden : 0)});
  }
  for (uint32_t r = first; r <= last; ++r) g = Cat({g, LayoutCell(uint16_t(r))});
  return g;
}

bool SamePieces(const cell_table::Rebuilt& a, const cell_table::Rebuilt& b) {
  // Checked first, so that the loop can use one position in both lists.
  if (a.pieces.size() != b.pieces.size()) return false;
  for (size_t k = 0; k < a.pieces.size(); ++k) {
    const cell_table::Piece &x = a.pieces[k], &y = b.pieces[k];
    if (x.offset != y.offset || x.length != y.length || x.is_added != y.is_added) return false;
  }
  return a.start == b.start && a.end == b.end && a.added == b.added && a.size == b.size && a.dbcells == b.dbcells &&
         a.after_last == b.after_last;
}

}  // namespace

TEST(TableLayout, TablesInGroupsAreLaidOutAsTheRebuilderLaysThemOut) {
  xls_pool pool = TestPool();
  for (const LayoutCase& c : LayoutCases()) {
    SCOPED_TRACE(c.name);
    const Bytes sheet = LayoutSheet(c.table);
    SeenSheet seen;
    SeeSheet(sheet, 0, &seen);
    ASSERT_EQ(kLayoutTableStart, seen.start);
    ASSERT_EQ(c.first_row, seen.first_row);
    OverlayStream fresh(sheet);
    cell_table::Rebuilt from_layout, rebuilt;
    // When Build returns false, what it left in from_layout is not looked at.
    EXPECT_EQ(c.in_order, seen.layout.Build(&fresh.io, kLayoutTableStart, c.first_row, &from_layout));
    if (c.in_order) {
      ASSERT_EQ(NO_ERROR, cell_table::Rebuild(&fresh.io, &pool.mem, kLayoutTableStart, c.first_row, c.first_row, &rebuilt));
      EXPECT_TRUE(SamePieces(rebuilt, from_layout));
    }
    // Whichever way the INDEX step goes, the stream it leaves is the same.
    OverlayStream seen_way(sheet), full_way(sheet);
    uint32_t seen_index = 0, full_index = 0;
    // Both calls start from index 0, a sheet without INDEX. The null arguments stand where other
    // tests pass Shift and a workbook, as no workbook here keeps positions that would have to
    // move.
    ASSERT_EQ(NO_ERROR, xls_verify_INDEX_seen(&pool, &seen_way.io, 0, &seen_index, nullptr, nullptr, &seen.layout));
    ASSERT_EQ(NO_ERROR, xls_verify_INDEX(&pool, &full_way.io, nullptr, nullptr, 0, &full_index, nullptr, nullptr));
    EXPECT_EQ(full_index, seen_index);
    EXPECT_EQ(full_way.All(), seen_way.All());
  }
}

// Where the blocks are made from what the read saw, the heights it saw are the ones a walk of the
// blocks finds; a row met twice leaves the walk to find them.
TEST(TableLayout, HeightsSeenAreTheHeightsOfTheBlocks) {
  struct HeightCase {
    const char* name;
    Bytes table;
    bool from_layout;
    bool grid;
  };
  // The first grid entry ends at row 255, inside the block 250 to 281, so the heights of one block
  // have to be split between two entries.
  const HeightCase cases[] = {
      {"heights across the first grid entry", Cat({LayoutGroupOfHeights(250, 281), LayoutGroupOfHeights(282, 290)}),
       true, true},
      {"plain rows", Cat({LayoutGroup(0, 31), LayoutGroup(32, 40)}), true, true},
      {"the last rows of a sheet", LayoutGroupOfHeights(65520, 65535), true, true},
      {"a row twice", Cat({LayoutRowOfHeight(1, 300, 0), LayoutRowOfHeight(1, 400, 0), LayoutCell(1)}), true, false},
      {"rows out of their blocks", Cat({LayoutRow(0), LayoutRow(40), LayoutCell(0)}), false, false},
  };
  xls_pool pool = TestPool();
  for (const HeightCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes sheet = LayoutSheet(c.table);
    SeenSheet seen;
    SeeSheet(sheet, 0, &seen);
    OverlayStream stream(sheet);
    uint32_t index = 0;
    // Starts as the opposite of what is expected, so a call that does not set it fails the test.
    bool from_layout = !c.from_layout;
    ASSERT_EQ(NO_ERROR,
              xls_verify_INDEX_seen(&pool, &stream.io, 0, &index, nullptr, nullptr, &seen.layout, &from_layout));
    EXPECT_EQ(c.from_layout, from_layout);
    // Rows without a height of their own take the default, so 0 and 0xFFFF try both ends of its
    // 16-bit range.
    for (uint16_t default_height : {255, 0, 0xFFFF}) {
      uint32_t seen_grid[kHeightGridEntries] = {}, walked[kHeightGridEntries] = {};
      ASSERT_EQ(c.grid, seen.layout.HeightGrid(default_height, seen_grid));
      if (!c.grid) continue;
      ASSERT_EQ(NO_ERROR, xls_read_height_grid(&pool, &stream.io, nullptr, index, default_height, walked));
      for (uint32_t k = 0; k < kHeightGridEntries; ++k) ASSERT_EQ(walked[k], seen_grid[k]) << "entry " << k;
    }
  }
}

struct LayoutFixture {
  const char* name;
  bool rows_in_groups;  // LibreOffice writes each group's ROW records in front of its cells
};
class TableLayoutFixture : public ::testing::TestWithParam<LayoutFixture> {};

// The layouts are taken before any INDEX is made, as the open takes them; each sheet's INDEX step then
// runs behind the insertions made for the sheets before it.
TEST_P(TableLayoutFixture, WorkbookWithoutIndexGetsTheSameStreamBothWays) {
  const Bytes original = FixtureStream(GetParam().name);
  ASSERT_FALSE(original.empty());
  TestWorkbook seen_way(original), full_way(original);
  const size_t sheets = seen_way.boundsheets.size();
  ASSERT_GE(sheets, 1u);
  std::vector<SeenSheet> seen(sheets);
  xls_pool pool = TestPool();
  size_t in_groups = 0;
  for (size_t k = 0; k < sheets; ++k) {
    SeeSheet(original, seen_way.SheetBof(k), &seen[k]);
    OverlayStream fresh(original);
    cell_table::Rebuilt unused;
    // A sheet without a ROW record or cell has no start to give to Build, so table is tested
    // first. Each sheet that Build accepts adds one.
    in_groups += seen[k].table && seen[k].layout.Build(&fresh.io, seen[k].start, seen[k].first_row, &unused);
  }
  if (GetParam().rows_in_groups) EXPECT_GE(in_groups, 1u) << "no sheet of the fixture has its rows in groups";
  for (size_t k = 0; k < sheets; ++k) {
    // Positions are asked for inside the loop, because the records added to the sheets before have
    // moved this one.
    uint32_t seen_index = seen_way.IndexOf(k), full_index = full_way.IndexOf(k);
    // The comparison needs sheets that have no INDEX yet, which the workbook gives as 0.
    ASSERT_EQ(0u, seen_index);
    bool from_layout = false;
    ASSERT_EQ(NO_ERROR, xls_verify_INDEX_seen(&pool, seen_way.io(), seen_way.SheetBof(k), &seen_index,
                                              TestWorkbook::Shift, &seen_way, &seen[k].layout, &from_layout));
    uint32_t seen_grid[kHeightGridEntries] = {}, walked[kHeightGridEntries] = {};
    // The grids are compared only if the blocks came from the layout and it can give the heights;
    // otherwise the stream alone is checked.
    if (from_layout && seen[k].layout.HeightGrid(255, seen_grid)) {
      ASSERT_EQ(NO_ERROR, xls_read_height_grid(&pool, seen_way.io(), nullptr, seen_index, 255, walked));
      for (uint32_t e = 0; e < kHeightGridEntries; ++e) ASSERT_EQ(walked[e], seen_grid[e]) << "sheet " << k;
    }
    ASSERT_EQ(NO_ERROR, xls_verify_INDEX(&pool, full_way.io(), nullptr, nullptr, full_way.SheetBof(k), &full_index,
                                         TestWorkbook::Shift, &full_way));
    EXPECT_EQ(full_index, seen_index) << "sheet " << k;
  }
  // Compared once the last sheet is done, so that a wrong position left in any sheet shows up
  // here.
  EXPECT_EQ(full_way.All(), seen_way.All());
}

// For the file with false no sheet has to have its rows in groups, yet both ways must still give
// equal streams.
INSTANTIATE_TEST_SUITE_P(Writers, TableLayoutFixture,
                         ::testing::Values(LayoutFixture{"lo_rows.xls", true}, LayoutFixture{"lo_names.xls", true},
                                           LayoutFixture{"xlwt_rows.xls", false}));
