// Office Open XML workbooks opened with swapping on give the cells a plain open gives, and every cell
// page written out to the swap file reads back the same.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cellarium-engine/io/tests/BudgetMem.h"
#include "cellarium-engine/model/SwapFile.h"
#include "cellarium-engine/open/tests/OpenTestSupport.h"
#include "cellarium-engine/open/tests/SwappingOn.h"
#include "cellarium-engine/os/CelConfig.h"
#include "cellarium-engine/os/OsFile.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx-model/WbCache.h"

namespace {

using open_test::Document;

using open_test::SwappingOn;

// A document whose pool carries a private swap stream, as the command layer fills it.
struct PagedDocument : Document {
  cel_os_file* swap_file = nullptr;
  PagedDocument() { EXPECT_EQ(NO_ERROR, swap_file_open_private(&pool, &swap_file, &pool.swap)); }
  ~PagedDocument() { cel_os_file_close(&swap_file); }
};

using Cells = open_test::CellForms;

Cells CellsOf(xls_file* wb) {
  Cells cells;
  for (uint32_t s = 0; s < cel_wb_sheet_count(wb); ++s) {
    cel_sheet_cache_t* sheet = cel_wb_sheet(wb, s);
    open_test::AppendCellForms(&sheet->cells, s, &cells);
  }
  return cells;
}

bool IsFormula(const Cells::value_type& cell) {
  const size_t kind = cell.second.find(' ') + 1;  // the form is "<xf> <kind> <value>"
  return cell.second.compare(kind, 2, std::to_string(XLS_KIND_FORMULA) + " ") == 0;
}

// The first cell that differs and how many do, rather than two lists of thousands of cells. With
// values_of_formulas false, formulas count by place, format and kind only: two opens a moment apart
// give NOW() and what depends on it different results.
void ExpectSameCells(const Cells& paged, const Cells& plain, const std::string& path, bool values_of_formulas) {
  EXPECT_EQ(paged.size(), plain.size()) << path;
  size_t differ = 0;
  for (size_t k = 0; k < paged.size() && k < plain.size(); ++k) {
    const bool by_kind = !values_of_formulas && IsFormula(plain[k]) && IsFormula(paged[k]);
    const auto head = [](const std::string& form) { return form.substr(0, form.find(' ', form.find(' ') + 1)); };
    if (by_kind ? paged[k].first == plain[k].first && head(paged[k].second) == head(plain[k].second)
                : paged[k] == plain[k]) {
      continue;
    }
    if (differ++ == 0) ADD_FAILURE() << path << ": cell " << plain[k].first << " reads " << paged[k].first << " "
                                     << paged[k].second << ", was " << plain[k].second;
  }
  EXPECT_EQ(differ, 0u) << path;
}

Cells PlainCells(const std::string& path, BrmResult* rc) {
  cel_active_configuration_scope no_swapping(nullptr);
  Document plain;
  Cells cells;
  if (!plain.Load(path)) {
    *rc = generalErrUnknownError;
    return cells;
  }
  xls_file* wb = nullptr;
  *rc = xls_open(&plain.pool, &wb, 1, nullptr, CEL_FORMAT_XLSX, nullptr);
  if (*rc == NO_ERROR) {
    EXPECT_EQ(cel_cache_get(wb)->cell_master, nullptr);
    cells = CellsOf(wb);
  }
  xls_open_release(&wb);
  return cells;
}

// Committed packages (values, shared strings, formulas, several sheets), then the corpus's.
std::vector<std::string> Packages() {
  const std::string source = officina::test::SourceDir() + "/cellarium-engine/";
  std::vector<std::string> paths = {source + "commands/tests/fixtures/sheets.xlsx",
                                    source + "xlsx-model/tests/edits_base.xlsx"};
  if (officina::test::CorpusDir().empty()) return paths;
  for (const std::string& path : officina::test::CorpusFiles({".xlsx"})) paths.push_back(path);
  return paths;
}

TEST(XlxOpenSwap, EveryWorkbookReadsBackTheSameAfterPagingOut) {
  if (officina::test::CorpusDir().empty()) std::printf("corpus folder absent: committed packages only\n");
  SwappingOn swapping;
  size_t files = 0, pages_out = 0, cells = 0;
  for (const std::string& path : Packages()) {
    BrmResult plain_rc = NO_ERROR;
    const Cells plain = PlainCells(path, &plain_rc);
    PagedDocument paged;
    ASSERT_TRUE(paged.Load(path)) << path;
    xls_file* wb = nullptr;
    const BrmResult rc = xls_open(&paged.pool, &wb, 1, nullptr, CEL_FORMAT_XLSX, nullptr);
    EXPECT_EQ(rc, plain_rc) << path;
    if (rc != NO_ERROR) {
      EXPECT_EQ(memory_event_global(), nullptr) << path;
      continue;
    }
    cel_cell_cache_master_t* master = cel_cache_get(wb)->cell_master;
    ASSERT_NE(master, nullptr) << path;
    EXPECT_EQ(memory_event_global()->master, master);
    // Against a plain open, then against the cells as they were before every page went out.
    const Cells before = CellsOf(wb);
    ExpectSameCells(before, plain, path, false);
    EXPECT_EQ(NO_ERROR, cel_cell_cache_master_page_out_all(master)) << path;
    size_t pages = 0, out = 0;
    for (const cel_cell_page_t* p = master->head; p != nullptr; p = p->next) {
      ++pages;
      out += p->out;
    }
    EXPECT_EQ(out, pages) << path;
    pages_out += out;
    cells += plain.size();
    ExpectSameCells(CellsOf(wb), before, path, true);
    xls_open_release(&wb);
    EXPECT_EQ(memory_event_global(), nullptr) << path;
    EXPECT_EQ(paged.WorkingFiles(), 0u) << path;
    ++files;
  }
  EXPECT_GT(pages_out, 0u);
  std::printf("paged packages: %zu files, %zu cells, %zu pages written out and read back\n", files, cells,
              pages_out);
}

// Formulas read while the memory callbacks report plenty available lie in the model's node blocks;
// paged out twice and read back they give the cells of a plain open, and closing gives back every
// byte, blocks included. With memory short no block is made and the same holds.
TEST(XlxOpenSwap, FormulasInNodeBlocksPageOutAndBackInAndCloseLeavesNothing) {
  SwappingOn swapping;
  const std::string path = officina::test::SourceDir() + "/cellarium-engine/xlsx-model/tests/edits_base.xlsx";
  BrmResult plain_rc = NO_ERROR;
  const Cells plain = PlainCells(path, &plain_rc);
  ASSERT_EQ(NO_ERROR, plain_rc);
  struct Case {
    uint64_t available;
    bool blocks;
  };
  for (const Case& c : {Case{uint64_t{1} << 30, true}, Case{uint64_t{64} << 20, false}}) {
    officina::test::BudgetMem mem;
    mem.available = c.available;
    Document document;
    document.pool.mem = mem.Mem();
    cel_os_file* swap_file = nullptr;
    ASSERT_EQ(NO_ERROR, swap_file_open_private(&document.pool, &swap_file, &document.pool.swap));
    ASSERT_TRUE(document.Load(path));
    xls_file* wb = nullptr;
    ASSERT_EQ(NO_ERROR, xls_open(&document.pool, &wb, 1, nullptr, CEL_FORMAT_XLSX, nullptr)) << c.available;
    cel_wb_cache_t* model = cel_cache_get(wb);
    EXPECT_EQ(c.blocks, model->formula_blocks.made > 0) << c.available;
    ExpectSameCells(CellsOf(wb), plain, path, false);
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(NO_ERROR, cel_cell_cache_master_page_out_all(model->cell_master)) << c.available;
      ExpectSameCells(CellsOf(wb), plain, path, false);
    }
    xls_open_release(&wb);
    cel_os_file_close(&swap_file);
    EXPECT_EQ(0u, mem.live) << c.available;
    EXPECT_EQ(0u, document.WorkingFiles()) << c.available;
  }
}

}  // namespace
