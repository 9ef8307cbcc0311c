// String cells read from the shared-string table point into it instead of holding copies; every
// operation that copies, replaces or releases their values must leave the table's texts alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cellarium-engine/io/tests/BudgetMem.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/model/SwapFile.h"
#include "cellarium-engine/model/XlsSharedStrings.h"
#include "cellarium-engine/open/tests/OpenTestSupport.h"
#include "cellarium-engine/open/tests/SwappingOn.h"
#include "cellarium-engine/os/CelConfig.h"
#include "cellarium-engine/os/OsFile.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

// Counts live bytes and refuses whatever would go past a budget; reports 64 MB available.
struct CountingMem : officina::test::BudgetMem {
  CountingMem() { available = 64u << 20; }
};

using open_test::Document;
using open_test::Wide;

// A document over the opening tests' fixture, whose Sheet1!A3 is the shared string "text" that the
// formulas D3 (=A3="text") and D4 (=A3&"x") read.
struct SharedStringDocument : Document {
  CountingMem mem;
  cel_os_file* swap_file = nullptr;

  explicit SharedStringDocument(bool paged = false) {
    pool.mem = mem.Mem();
    if (paged) EXPECT_EQ(NO_ERROR, swap_file_open_private(&pool, &swap_file, &pool.swap));
    EXPECT_TRUE(Load(officina::test::SourceDir() + "/cellarium-engine/open/tests/fixtures/recalc.xls"));
  }
  ~SharedStringDocument() { cel_os_file_close(&swap_file); }
};

constexpr uint32_t kTextRow = 2;
constexpr uint32_t kTextColumn = 0;

std::string Text(const xls_cell_t* cell) {
  const xls_basic_value_t* basic = nullptr;
  if (cell == nullptr || xls_basic_value(&cell->value, &basic) != NO_ERROR || basic->type != XLS_VALUE_TEXT) {
    return "<not a text>";
  }
  std::string out;
  for (const uint16_t* p = basic->text; p != nullptr && *p != 0; ++p) out += static_cast<char>(*p);
  return out;
}

const uint16_t* TextOf(const xls_cell_t* cell) {
  const xls_basic_value_t* basic = nullptr;
  if (cell == nullptr || xls_basic_value(&cell->value, &basic) != NO_ERROR || basic->type != XLS_VALUE_TEXT) {
    return nullptr;
  }
  return basic->text;
}

xls_cell_t* Find(xls_sheet_t* sheet, uint32_t row, uint32_t column) {
  BrmResult rc = NO_ERROR;
  return cel_cell_cache_find_cell(&sheet->cells, column, row, &rc);
}

// The table's strings as texts, to see that no operation on the cells changed them.
std::vector<std::string> TableTexts(const xls_file* wb) {
  std::vector<std::string> texts;
  for (uint32_t i = 0; i < wb->sst_count; ++i) {
    std::string text;
    for (const uint16_t* p = wb->sst[i]; p != nullptr && *p != 0; ++p) text += static_cast<char>(*p);
    texts.push_back(text);
  }
  return texts;
}

BrmResult WriteText(xls_sheet_t* sheet, uint32_t row, uint32_t column, const char* text) {
  const std::vector<uint16_t> wide = Wide(text);
  xls_write_cell_info info{};
  info.flags = kWriteValue;
  xls_value_string(&info.value, ucs2_dup(wide.data()));
  const BrmResult rc = xls_write_cell(sheet, column, row, &info, nullptr);
  xls_free_value(&info.value);
  return rc;
}

TEST(XlsSharedStrings, StringCellsPointIntoTheTable) {
  SharedStringDocument doc;
  xls_file* wb = nullptr;
  ASSERT_EQ(NO_ERROR, xls_open(&doc.pool, &wb, 1, nullptr, CEL_FORMAT_XLS, nullptr));
  EXPECT_EQ(g_current_wb, nullptr);
  ASSERT_GE(wb->sst_count, 1u);
  ASSERT_NE(wb->sst_text, nullptr);
  xls_sheet_t* sheet = wb->sheets[0];
  {
    auto_cell_t cell(Find(sheet, kTextRow, kTextColumn));
    ASSERT_NE(cell.get(), nullptr);
    EXPECT_EQ("text", Text(cell.get()));
    const uint16_t* text = TextOf(cell.get());
    EXPECT_TRUE(xls_is_sst_str(wb, text));
    EXPECT_EQ(0, cell->flags & XLS_CELL_OWN_VALUE);
    EXPECT_EQ(0, cell->flags & XLS_CELL_SST_RICH);
    // Only the workbook made current owns the text for the release.
    EXPECT_FALSE(cel_value_is_sst_str(text));
    {
      current_wb_scope current(wb);
      EXPECT_TRUE(cel_value_is_sst_str(text));
      EXPECT_FALSE(cel_value_is_sst_str(text - 1));
      EXPECT_FALSE(cel_value_is_sst_str(wb->sst_text + wb->sst_text_units));
    }
    EXPECT_EQ(g_current_wb, nullptr);
  }
  // Formula results computed from the shared string are the formulas' own.
  {
    auto_cell_t joined(Find(sheet, 3, 3));
    EXPECT_EQ("textx", Text(joined.get()));
    EXPECT_FALSE(xls_is_sst_str(wb, TextOf(joined.get())));
  }
  // Every string cell that is not its own points at one of the table's strings.
  for (uint32_t s = 0; s < wb->sheet_info.count; ++s) {
    cel_cell_cache_it_t it;
    cel_cell_cache_init_it(&wb->sheets[s]->cells, &it);
    while (xls_cell_t* cell = cel_cell_cache_next_cell(&it, nullptr)) {
      if (cell->value.kind == XLS_KIND_CONSTANT && cell->value.constant.type == XLS_VALUE_TEXT &&
          (cell->flags & XLS_CELL_OWN_VALUE) == 0) {
        EXPECT_TRUE(xls_is_sst_str(wb, cell->value.constant.text)) << cell->row << " " << cell->column;
      }
      cel_cell_cache_release(cell);
    }
  }
  EXPECT_GT(doc.mem.live, wb->sst_text_units * 2);  // the table is the pool's memory
  xls_open_release(&wb);
  EXPECT_EQ(doc.mem.live, 0u);
}

TEST(XlsSharedStrings, ACopyOwnsItsText) {
  SharedStringDocument doc;
  xls_file* wb = nullptr;
  ASSERT_EQ(NO_ERROR, xls_open(&doc.pool, &wb, 1, nullptr, CEL_FORMAT_XLS, nullptr));
  {
    auto_cell_t cell(Find(wb->sheets[0], kTextRow, kTextColumn));
    ASSERT_NE(cell.get(), nullptr);
    // Copied and released both with and without the workbook current.
    for (xls_file* current_wb : {static_cast<xls_file*>(nullptr), wb}) {
      current_wb_scope current(current_wb);
      xls_value_t copy{};
      ASSERT_EQ(NO_ERROR, xls_value_copy(&copy, &cell->value));
      ASSERT_NE(copy.constant.text, nullptr);
      EXPECT_NE(copy.constant.text, cell->value.constant.text);
      EXPECT_EQ(0, ucs2_cmp(copy.constant.text, cell->value.constant.text));
      EXPECT_FALSE(xls_is_sst_str(wb, copy.constant.text));
      xls_free_value(&copy);
    }
  }
  xls_open_release(&wb);
  EXPECT_EQ(doc.mem.live, 0u);
}

// Each operation replaces or releases the shared string's cell without the caller making the
// workbook current; the table stays as it was and nothing leaks.
TEST(XlsSharedStrings, OverwritingAndClearingLeaveTheTableAlone) {
  enum class Operation { kWriteText, kWriteNumber, kClear };
  for (Operation operation : {Operation::kWriteText, Operation::kWriteNumber, Operation::kClear}) {
    SharedStringDocument doc;
    xls_file* wb = nullptr;
    ASSERT_EQ(NO_ERROR, xls_open(&doc.pool, &wb, 1, nullptr, CEL_FORMAT_XLS, nullptr));
    const std::vector<std::string> table = TableTexts(wb);
    xls_sheet_t* sheet = wb->sheets[0];
    std::string expect_joined;
    switch (operation) {
      case Operation::kWriteText:
        ASSERT_EQ(NO_ERROR, WriteText(sheet, kTextRow, kTextColumn, "new"));
        expect_joined = "newx";
        break;
      case Operation::kWriteNumber: {
        xls_write_cell_info info{};
        info.flags = kWriteValue;
        xls_value_double(&info.value, 5);
        ASSERT_EQ(NO_ERROR, xls_write_cell(sheet, kTextColumn, kTextRow, &info, nullptr));
        expect_joined = "5x";
        break;
      }
      case Operation::kClear:
        ASSERT_EQ(NO_ERROR, xls_clear_cell(sheet, kTextColumn, kTextRow, nullptr, false, true));
        expect_joined = "x";
        break;
    }
    EXPECT_EQ(g_current_wb, nullptr);
    {
      auto_cell_t cell(Find(sheet, kTextRow, kTextColumn));
      ASSERT_NE(cell.get(), nullptr);
      EXPECT_FALSE(xls_is_sst_str(wb, TextOf(cell.get())));
      EXPECT_EQ(0, cell->flags & XLS_CELL_SST_RICH);
      if (operation != Operation::kClear) EXPECT_NE(0, cell->flags & XLS_CELL_OWN_VALUE);
      auto_cell_t joined(Find(sheet, 3, 3));
      EXPECT_EQ(expect_joined, Text(joined.get()));
    }
    EXPECT_EQ(table, TableTexts(wb));
    // Writing over the written value again releases the cell's own text.
    ASSERT_EQ(NO_ERROR, WriteText(sheet, kTextRow, kTextColumn, "again"));
    xls_open_release(&wb);
    EXPECT_EQ(doc.mem.live, 0u);
  }
}

using open_test::SwappingOn;

// Paging out happens inside any allocation, with whatever workbook is current: the table's texts
// stay, and a cell paged back in points into the table again instead of holding a copy.
TEST(XlsSharedStrings, PagedCellsComeBackPointingIntoTheTable) {
  SwappingOn swapping;
  SharedStringDocument doc(true);
  xls_file* wb = nullptr;
  ASSERT_EQ(NO_ERROR, xls_open(&doc.pool, &wb, 1, nullptr, CEL_FORMAT_XLS, nullptr));
  ASSERT_NE(wb->cell_master, nullptr);
  const std::vector<std::string> table = TableTexts(wb);
  xls_sheet_t* sheet = wb->sheets[0];
  const uint16_t* before = nullptr;
  {
    auto_cell_t cell(Find(sheet, kTextRow, kTextColumn));
    before = TextOf(cell.get());
  }
  ASSERT_TRUE(xls_is_sst_str(wb, before));
  ASSERT_EQ(NO_ERROR, cel_cell_cache_master_page_out_all(wb->cell_master));
  ASSERT_GT(wb->cell_master->head->out, 0);
  {
    auto_cell_t cell(Find(sheet, kTextRow, kTextColumn));
    ASSERT_NE(cell.get(), nullptr);
    EXPECT_EQ("text", Text(cell.get()));
    EXPECT_EQ(before, TextOf(cell.get()));
    auto_cell_t joined(Find(sheet, 3, 3));
    EXPECT_EQ("textx", Text(joined.get()));
    EXPECT_FALSE(xls_is_sst_str(wb, TextOf(joined.get())));
  }
  // Out again with another workbook current, then written over.
  {
    SharedStringDocument other;
    xls_file* other_wb = nullptr;
    {
      cel_active_configuration_scope no_swapping(nullptr);
      ASSERT_EQ(NO_ERROR, xls_open(&other.pool, &other_wb, 1, nullptr, CEL_FORMAT_XLS, nullptr));
    }
    current_wb_scope current(other_wb);
    ASSERT_EQ(NO_ERROR, cel_cell_cache_master_page_out_all(wb->cell_master));
    ASSERT_EQ(NO_ERROR, WriteText(sheet, kTextRow, kTextColumn, "new"));
    EXPECT_EQ(g_current_wb, other_wb);
    current_wb_scope none(nullptr);
    xls_open_release(&other_wb);
    EXPECT_EQ(other.mem.live, 0u);
  }
  ASSERT_EQ(NO_ERROR, cel_cell_cache_master_page_out_all(wb->cell_master));
  {
    auto_cell_t cell(Find(sheet, kTextRow, kTextColumn));
    EXPECT_EQ("new", Text(cell.get()));
    EXPECT_FALSE(xls_is_sst_str(wb, TextOf(cell.get())));
    auto_cell_t joined(Find(sheet, 3, 3));
    EXPECT_EQ("newx", Text(joined.get()));
  }
  EXPECT_EQ(table, TableTexts(wb));
  xls_open_release(&wb);
  EXPECT_EQ(doc.mem.live, 0u);
  EXPECT_EQ(doc.WorkingFiles(), 0u);
}

// The swap file keeps a shared string by its place in the table; a place that is no string's first
// unit, or lies past the table, is damage.
TEST(XlsSharedStrings, TheSwapFileStoresSharedStringsByTheirPlace) {
  SharedStringDocument doc;
  xls_file* wb = nullptr;
  ASSERT_EQ(NO_ERROR, xls_open(&doc.pool, &wb, 1, nullptr, CEL_FORMAT_XLS, nullptr));
  const swap_links links = xls_file_swap_links(wb);
  ASSERT_NE(wb->sst[0], nullptr);
  const uint32_t place = links.shared_text_index(links.context, wb->sst[0]);
  EXPECT_EQ(wb->sst[0], links.shared_text_at(links.context, place));
  EXPECT_EQ(nullptr, links.shared_text_at(links.context, place + 1));
  EXPECT_EQ(nullptr, links.shared_text_at(links.context, static_cast<uint32_t>(wb->sst_text_units)));
  const std::vector<uint16_t> own = Wide("text");
  EXPECT_EQ(kSwapNoIndex, links.shared_text_index(links.context, own.data()));
  // A page of one cell with a shared string and one with its own copy of the same text.
  SharedStringDocument swap_doc(true);
  swap_file_t* swap = nullptr;
  ASSERT_EQ(NO_ERROR, swap_file_create(&swap_doc.pool, &swap_doc.pool.swap, &links, &swap));
  xls_cell_t cells[2] = {};
  cells[0].refs = cells[1].refs = 1;
  xls_value_string(&cells[0].value, wb->sst[0]);
  xls_value_string(&cells[1].value, ucs2_dup(own.data()));
  uint32_t position = kSwapNoPosition;
  ASSERT_EQ(NO_ERROR, swap_file_write(swap, &position, cells, 2));
  xls_cell_t back[2] = {};
  ASSERT_EQ(NO_ERROR, swap_file_read(swap, position, back, 2));
  EXPECT_EQ(wb->sst[0], back[0].value.constant.text);
  EXPECT_NE(cells[1].value.constant.text, back[1].value.constant.text);
  EXPECT_EQ(0, ucs2_cmp(own.data(), back[1].value.constant.text));
  {
    current_wb_scope current(wb);
    for (xls_cell_t* cell : {&cells[0], &cells[1], &back[0], &back[1]}) xls_free_value(&cell->value);
  }
  swap_file_destroy(&swap);
  xls_open_release(&wb);
  EXPECT_EQ(doc.mem.live, 0u);
  EXPECT_EQ(swap_doc.mem.live, 0u);
}

// Opening under budgets from far too small up to enough fails at every stage, the shared-string
// table's included, and leaves no memory behind.
TEST(XlsSharedStrings, FailedOpensReleaseTheTable) {
  size_t failures = 0;
  for (size_t budget = 1024;; budget += budget / 4) {
    SharedStringDocument doc;
    doc.mem.budget = budget;
    xls_file* wb = nullptr;
    const BrmResult rc = xls_open(&doc.pool, &wb, 1, nullptr, CEL_FORMAT_XLS, nullptr);
    if (rc != NO_ERROR) ++failures;
    xls_open_release(&wb);
    EXPECT_EQ(g_current_wb, nullptr);
    EXPECT_EQ(doc.mem.live, 0u) << budget;
    if (rc == NO_ERROR) break;
  }
  EXPECT_GT(failures, 3u);
}

}  // namespace
