#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/model/CellCache.h"
#include "cellarium-engine/model/CellLinks.h"
#include "cellarium-engine/model/SwapFile.h"
#include "cellarium-engine/model/XlsModel.h"
#include "cellarium-engine/model/tests/ModelTestSupport.h"

namespace {

using model_test::BudgetMem;
using officina::test::MemStream;

// A workbook of two sheets whose cells are paged through a swap file in memory.
struct LinkedPagedBook {
  BudgetMem budget;
  MemStream swap_stream;
  xls_pool pool{};
  xls_file* wb = nullptr;
  swap_file_t* swap = nullptr;

  LinkedPagedBook() {
    budget.budget = SIZE_MAX;
    pool.mem = budget.Mem();
    wb = xls_file_create(&pool);
    swap_links links = xls_file_swap_links(wb);
    brm_io io = swap_stream.Io();
    EXPECT_EQ(NO_ERROR, swap_file_create(&wb->pool, &io, &links, &swap));
    wb->swap = swap;
    EXPECT_EQ(NO_ERROR, cel_cell_cache_master_init(&wb->pool, swap, &wb->cell_master));
    for (int i = 0; i < 2; ++i) {
      xls_sheet_t* sheet = nullptr;
      EXPECT_EQ(NO_ERROR, xls_file_add_sheet(wb, &sheet));
    }
  }
  ~LinkedPagedBook() { xls_file_destroy(&wb); }
  cel_cell_cache_t* Cache(int i) { return &wb->sheets[i]->cells; }
};

struct LinkRead {
  xls_sheet_t* sheet;
  uint32_t position;
};

LinkRead ReadLink(cel_cell_cache_t* cache, xls_sheet_t* home, uint32_t at) {
  BrmResult rc = NO_ERROR;
  auto_cell_t cell(cel_cell_cache_access(cache, at, &rc));
  EXPECT_NE(nullptr, cell.get()) << rc;
  LinkRead link{nullptr, 0};
  if (cell.get() != nullptr) cel_cell_link_get(cache, home, cell.get(), &link.sheet, &link.position);
  return link;
}

BrmResult WriteLink(cel_cell_cache_t* cache, xls_sheet_t* home, uint32_t at, xls_sheet_t* sheet, uint32_t position) {
  BrmResult rc = NO_ERROR;
  auto_cell_t cell(cel_cell_cache_access(cache, at, &rc));
  if (cell.get() == nullptr) return rc;
  rc = cel_cell_link_set(cache, home, cell.get(), sheet, position);
  if (rc == NO_ERROR) xls_cell_touch(cell.get());
  return rc;
}

void FillCells(cel_cell_cache_t* cache, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    xls_cell_t cell{};
    cell.row = i;
    xls_value_double(&cell.value, i);
    ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(cache, i, &cell));
  }
}

// Every kind of link reads back as stored; only a link to another sheet takes an entry of the table.
TEST(CellLinks, EachKindOfLinkReadsBackAsStored) {
  LinkedPagedBook book;
  xls_sheet_t* home = book.wb->sheets[0];
  xls_sheet_t* other = book.wb->sheets[1];
  cel_cell_cache_t* cache = book.Cache(0);
  FillCells(cache, 1);
  struct Case {
    xls_sheet_t* sheet;
    uint32_t position;
    uint32_t far_entries;
  };
  const Case cases[] = {
      {nullptr, 0, 0},           // no link
      {nullptr, UINT32_MAX, 0},  // the end of the chain
      {nullptr, 41, 0},          // a count the tracker keeps while building
      {home, 5, 0},              // a cell of the same sheet
      {other, 7, 1},             // a cell of the other sheet
      {other, UINT32_MAX - 1, 1},
      {home, 0, 0},              // back: the entry is given back
  };
  for (const Case& c : cases) {
    ASSERT_EQ(NO_ERROR, WriteLink(cache, home, 0, c.sheet, c.position));
    const LinkRead back = ReadLink(cache, home, 0);
    EXPECT_EQ(c.sheet, back.sheet) << c.position;
    EXPECT_EQ(c.position, back.position);
    EXPECT_EQ(c.far_entries, cel_cell_link_far_count(cache)) << c.position;
  }
}

// Links to the other sheet on cells of several pages survive the pages going to the swap file and
// back, a change of link, and the removal of their cells; freed entries are taken again.
TEST(CellLinks, CrossSheetLinksSurvivePagingEditsAndRemoval) {
  LinkedPagedBook book;
  xls_sheet_t* home = book.wb->sheets[0];
  xls_sheet_t* other = book.wb->sheets[1];
  cel_cell_cache_t* cache = book.Cache(0);
  constexpr uint32_t kCells = kCellPageSize * 2 + 100;
  FillCells(cache, kCells);
  const uint32_t linked[] = {0, kCellPageSize + 3, kCells - 1};
  for (uint32_t at : linked) ASSERT_EQ(NO_ERROR, WriteLink(cache, home, at, other, at + 1000));
  ASSERT_EQ(NO_ERROR, WriteLink(cache, home, 1, home, 77));
  EXPECT_EQ(3u, cel_cell_link_far_count(cache));
  ASSERT_EQ(NO_ERROR, cel_cell_cache_master_page_out_all(book.wb->cell_master));
  EXPECT_GT(book.swap_stream.writes, 0);
  for (uint32_t at : linked) {
    const LinkRead back = ReadLink(cache, home, at);
    EXPECT_EQ(other, back.sheet) << at;
    EXPECT_EQ(at + 1000, back.position);
  }
  EXPECT_EQ(home, ReadLink(cache, home, 1).sheet);
  EXPECT_EQ(77u, ReadLink(cache, home, 1).position);
  // Edits: another cell of the other sheet keeps the entry; a link within the sheet gives it back,
  // and the next link to the other sheet takes it again.
  ASSERT_EQ(NO_ERROR, WriteLink(cache, home, 0, other, 9));
  EXPECT_EQ(3u, cel_cell_link_far_count(cache));
  ASSERT_EQ(NO_ERROR, WriteLink(cache, home, kCellPageSize + 3, home, 4));
  EXPECT_EQ(2u, cel_cell_link_far_count(cache));
  ASSERT_EQ(NO_ERROR, WriteLink(cache, home, 2, other, 12));
  EXPECT_EQ(3u, cel_cell_link_far_count(cache));
  EXPECT_EQ(3u, cache->far_links.count);
  ASSERT_EQ(NO_ERROR, cel_cell_cache_master_page_out_all(book.wb->cell_master));
  const struct {
    uint32_t at;
    xls_sheet_t* sheet;
    uint32_t position;
  } expected[] = {{0, other, 9}, {2, other, 12}, {kCellPageSize + 3, home, 4}, {kCells - 1, other, kCells + 999}};
  for (const auto& e : expected) {
    const LinkRead back = ReadLink(cache, home, e.at);
    EXPECT_EQ(e.sheet, back.sheet) << e.at;
    EXPECT_EQ(e.position, back.position) << e.at;
  }
  // Removing cells gives their entries back; the cells after them keep their links.
  ASSERT_EQ(NO_ERROR, cel_cell_cache_remove(cache, 0));
  EXPECT_EQ(2u, cel_cell_link_far_count(cache));
  ASSERT_EQ(NO_ERROR, cel_cell_cache_remove(cache, kCells - 2));
  EXPECT_EQ(1u, cel_cell_link_far_count(cache));
  EXPECT_EQ(other, ReadLink(cache, home, 1).sheet);  // was position 2
  EXPECT_EQ(12u, ReadLink(cache, home, 1).position);
}

// Where the swap stream holds the record of the cell at (column, row): its column's first byte, the
// only place the two keys stand together; npos when not exactly once.
size_t SwappedCellAt(const std::vector<uint8_t>& bytes, uint32_t column, uint32_t row) {
  uint8_t keys[8];
  for (int i = 0; i < 4; ++i) {
    keys[i] = static_cast<uint8_t>(column >> (8 * i));
    keys[4 + i] = static_cast<uint8_t>(row >> (8 * i));
  }
  size_t found = std::string::npos;
  for (size_t at = 0; at + sizeof(keys) <= bytes.size(); ++at) {
    if (std::memcmp(bytes.data() + at, keys, sizeof(keys)) != 0) continue;
    if (found != std::string::npos) return std::string::npos;
    found = at;
  }
  return found;
}

// A swapped cell whose link names a side-table entry that is not in use (past the table, or given
// back) is refused with a code when read, not read as a link; removing it gives no entry back twice,
// and the entries taken afterwards are each one cell's own.
TEST(CellLinks, ASwappedCellNamingAnEntryNotInUseIsRefused) {
  constexpr uint32_t kColumn = 0x4D3C;
  constexpr size_t kFlagsAt = 10, kEntryAt = 11;  // past column, row and format
  struct Case {
    const char* what;
    uint32_t row;    // of the cell patched: 1000 links to the other sheet, 1001 to its own
    uint32_t entry;  // patched in, with the link bits of a link to another sheet
    BrmResult read;  // reading the patched cell
  };
  const Case cases[] = {
      {"as written", 1000, 0, NO_ERROR},
      {"entry past the table", 1000, 2, generalErrUnknownError},
      {"entry given back", 1000, 1, generalErrUnknownError},
      {"own-sheet link made far", 1001, 1, generalErrUnknownError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinkedPagedBook book;
    xls_sheet_t* home = book.wb->sheets[0];
    xls_sheet_t* other = book.wb->sheets[1];
    cel_cell_cache_t* cache = book.Cache(0);
    for (uint32_t i = 0; i < 4; ++i) {
      xls_cell_t cell{};
      cell.column = kColumn;
      cell.row = 1000 + i;
      xls_value_double(&cell.value, i);
      ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(cache, i, &cell));
    }
    // Entry 0 is the first cell's; entry 1 was the second cell's and is given back.
    ASSERT_EQ(NO_ERROR, WriteLink(cache, home, 0, other, 70));
    ASSERT_EQ(NO_ERROR, WriteLink(cache, home, 1, other, 71));
    ASSERT_EQ(NO_ERROR, WriteLink(cache, home, 1, home, 3));
    ASSERT_EQ(1u, cel_cell_link_far_count(cache));
    ASSERT_EQ(NO_ERROR, cel_cell_cache_master_page_out_all(book.wb->cell_master));
    const size_t at = SwappedCellAt(book.swap_stream.bytes, kColumn, c.row);
    ASSERT_NE(std::string::npos, at);
    ASSERT_LT(at + kEntryAt + 4, book.swap_stream.bytes.size());
    uint8_t* record = book.swap_stream.bytes.data() + at;
    record[kFlagsAt] = static_cast<uint8_t>((record[kFlagsAt] & ~XLS_CELL_LINK_BITS) | XLS_CELL_LINK_FAR);
    for (size_t i = 0; i < 4; ++i) record[kEntryAt + i] = static_cast<uint8_t>(c.entry >> (8 * i));

    const uint32_t position = c.row - 1000;
    BrmResult rc = NO_ERROR;
    auto_cell_t cell(cel_cell_cache_access(cache, position, &rc));
    EXPECT_EQ(c.read, rc);
    EXPECT_EQ(c.read == NO_ERROR, cell.get() != nullptr);
    cell.reset(nullptr);
    if (c.read == NO_ERROR) {
      EXPECT_EQ(other, ReadLink(cache, home, position).sheet);
      EXPECT_EQ(70u, ReadLink(cache, home, position).position);
    }
    // The cells beside it read as written.
    EXPECT_EQ(nullptr, ReadLink(cache, home, 3).sheet);
    ASSERT_EQ(NO_ERROR, cel_cell_cache_remove(cache, position));
    // Entry 0 stays taken unless its cell was read and removed: by the first cell, or by nobody when
    // that cell was refused.
    const uint32_t in_use = c.read == NO_ERROR ? 0u : 1u;
    EXPECT_EQ(in_use, cel_cell_link_far_count(cache));
    // Two new links to the other sheet take two entries of their own.
    const uint32_t left = cel_cell_cache_count(cache);
    ASSERT_EQ(NO_ERROR, WriteLink(cache, home, left - 1, other, 90));
    ASSERT_EQ(NO_ERROR, WriteLink(cache, home, left - 2, other, 91));
    EXPECT_EQ(90u, ReadLink(cache, home, left - 1).position);
    EXPECT_EQ(91u, ReadLink(cache, home, left - 2).position);
    EXPECT_EQ(in_use + 2, cel_cell_link_far_count(cache));
  }
}

// A side table that cannot grow gives the code and leaves the cell's link as it was; a plain cache
// keeps its links the same way.
TEST(CellLinks, ATableThatCannotGrowLeavesTheCellAsItWas) {
  BudgetMem budget;
  xls_pool pool{};
  pool.mem = budget.Mem();
  cel_cell_cache_t cache{};
  ASSERT_EQ(NO_ERROR, cel_cell_cache_init(&pool, &cache));
  FillCells(&cache, 3);
  auto* home = reinterpret_cast<xls_sheet_t*>(0x1000);
  auto* other = reinterpret_cast<xls_sheet_t*>(0x2000);
  ASSERT_EQ(NO_ERROR, WriteLink(&cache, home, 1, home, 2));
  auto_cell_t cell(cel_cell_cache_access(&cache, 1, nullptr));
  ASSERT_NE(nullptr, cell.get());
  const xls_cell_t before = *cell.get();
  budget.refuse_at = budget.allocations;
  EXPECT_EQ(generalErrMemoryError, cel_cell_link_set(&cache, home, cell.get(), other, 0));
  EXPECT_EQ(before.flags, cell->flags);
  EXPECT_EQ(before.dep_position, cell->dep_position);
  EXPECT_EQ(0u, cel_cell_link_far_count(&cache));
  budget.refuse_at = SIZE_MAX;
  EXPECT_EQ(NO_ERROR, cel_cell_link_set(&cache, home, cell.get(), other, 0));
  cell.reset(nullptr);
  EXPECT_EQ(other, ReadLink(&cache, home, 1).sheet);
  EXPECT_EQ(nullptr, ReadLink(&cache, home, 0).sheet);
  cel_cell_cache_destroy(&cache);
  EXPECT_EQ(0u, budget.live);
}

}  // namespace
