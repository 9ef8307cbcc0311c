/*
 * Opens workbooks with swapping on and checks that cells written out to a private swap file read
 * back the same as in an open without swapping. The reference is made by PlainCells, which turns
 * cells into text forms that compare with ==; PagedDocument supplies the swap stream and a
 * counting memory for the paged side. Memory limits are set through that counter, either as a
 * budget that refuses allocations or as the amount reported available. After the workbook is
 * released, the tests look for what an open could leave behind: the global memory hook, live
 * bytes, files in the working folder. Corpus tests skip when the corpus is absent.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "cellarium-engine/io/tests/BudgetMem.h"
#include "cellarium-engine/model/SwapFile.h"
#include "cellarium-engine/open/tests/OpenTestSupport.h"
#include "cellarium-engine/open/tests/SwappingOn.h"
#include "cellarium-engine/os/CelConfig.h"
#include "cellarium-engine/os/OsFile.h"

namespace {

// Counts live bytes and refuses whatever would go past a budget; reports 64 MB available unless told.
struct BudgetMem : officina::test::BudgetMem {
  BudgetMem() { available = 64u << 20; }
};

// Only reported as available, never allocated: 1 GiB against the default of 64 MB, enough for the
// open to put formula nodes into blocks.
constexpr uint64_t kPlentifulMemory = uint64_t{1} << 30;

using open_test::Document;

using open_test::SwappingOn;

// A document whose pool carries a private swap stream, as the command layer fills it.
struct PagedDocument : Document {
  cel_os_file* swap_file = nullptr;
  BudgetMem mem;

  // Zero keeps the default amount available. The counting memory replaces the one Document put
  // into the pool, and must do so before the swap file is opened, since that call takes the pool.
  explicit PagedDocument(uint64_t available = 0) {
    if (available != 0) mem.available = available;
    pool.mem = mem.Mem();
    EXPECT_EQ(NO_ERROR, swap_file_open_private(&pool, &swap_file, &pool.swap));
  }
  // The workbook must be released before this runs: it pages through the stream of this file.
  ~PagedDocument() { cel_os_file_close(&swap_file); }
};

using Cells = open_test::CellForms;

// Goes through the sheets in index order, so two opens of the same document give lists that
// compare directly. On a paged workbook this also brings back the cells that were written out.
Cells CellsOf(xls_file* wb) {
  Cells cells;
  for (uint32_t s = 0; s < wb->sheet_info.count; ++s) {
    xls_sheet_t* sheet = wb->sheets[s];
    open_test::AppendCellForms(&sheet->cells, s, &cells);
  }
  return cells;
}

struct PageCounts {
  size_t pages = 0;
  size_t out = 0;
};

// Needs a workbook opened with swapping on, as cell_master is null otherwise. When out equals
// pages, no page is left in memory.
PageCounts Pages(const xls_file* wb) {
  PageCounts counts;
  for (const cel_cell_page_t* p = wb->cell_master->head; p != nullptr; p = p->next) {
    ++counts.pages;
    counts.out += p->out;
  }
  return counts;
}

// Suspends the caller's configuration for the length of the call, so the workbook has no cell
// master. A failed load or open is reported through rc with an empty list, which lets a caller
// compare the failure codes of both ways of opening.
Cells PlainCells(const std::string& path, BrmResult* rc) {
  cel_active_configuration_scope no_swapping(nullptr);
  Document plain;
  Cells cells;
  if (!plain.Load(path)) {
    *rc = generalErrUnknownError;
    return cells;
  }
  xls_file* wb = nullptr;
  *rc = xls_open(&plain.pool, &wb, 1, nullptr, CEL_FORMAT_XLS, nullptr);
  if (*rc == NO_ERROR) {
    EXPECT_EQ(wb->cell_master, nullptr);
    cells = CellsOf(wb);
  }
  xls_open_release(&wb);
  return cells;
}

// Corpus workbooks of several pages each, with formulas; empty when the corpus is absent.
std::vector<std::string> SeveralPageWorkbooks() {
  std::vector<std::string> paths;
  if (officina::test::CorpusDir().empty()) return paths;
  for (const char* name : {"49219.xls", "StringContinueRecords.xls"}) {
    paths.push_back(officina::test::CorpusDir() + "/spreadsheet/" + name);
  }
  return paths;
}

TEST(XlsOpenSwap, EveryCorpusWorkbookReadsBackTheSameAfterPagingOut) {
  if (officina::test::CorpusDir().empty()) GTEST_SKIP() << "corpus folder absent";
  SwappingOn swapping;
  size_t files = 0;
  size_t pages_out = 0;
  for (const std::string& path : officina::test::CorpusFiles({".xls"})) {
    BrmResult plain_rc = NO_ERROR;
    const Cells plain = PlainCells(path, &plain_rc);
    PagedDocument paged;
    ASSERT_TRUE(paged.Load(path));
    xls_file* wb = nullptr;
    const BrmResult rc = xls_open(&paged.pool, &wb, 1, nullptr, CEL_FORMAT_XLS, nullptr);
    EXPECT_EQ(rc, plain_rc) << path;
    if (rc != NO_ERROR) {
      EXPECT_EQ(memory_event_global(), nullptr) << path;
      continue;
    }
    ASSERT_NE(wb->cell_master, nullptr);
    EXPECT_EQ(memory_event_global()->master, wb->cell_master);
    EXPECT_EQ(NO_ERROR, cel_cell_cache_master_page_out_all(wb->cell_master)) << path;
    // Counted before CellsOf, because reading the cells brings pages back in and would lower the
    // count.
    const PageCounts counts = Pages(wb);
    EXPECT_EQ(counts.out, counts.pages) << path;
    pages_out += counts.out;
    EXPECT_EQ(CellsOf(wb), plain) << path;
    xls_open_release(&wb);
    EXPECT_EQ(memory_event_global(), nullptr);
    EXPECT_EQ(paged.WorkingFiles(), 0u) << path;
    ++files;
  }
  std::printf("paged corpus: %zu files, %zu pages written out and read back\n", files, pages_out);
}

// With a budget below what the cells need, opening itself must page cells out (the dependency build
// and the recalculation then bring them back), and reading every cell pages them in and out again.
TEST(XlsOpenSwap, OpeningUnderAMemoryBudgetPagesOutAndBackIn) {
  if (officina::test::CorpusDir().empty()) GTEST_SKIP() << "corpus folder absent";
  SwappingOn swapping;
  const std::vector<std::string> paths = SeveralPageWorkbooks();
  ASSERT_FALSE(paths.empty());
  for (const std::string& path : paths) {
    BrmResult plain_rc = NO_ERROR;
    const Cells plain = PlainCells(path, &plain_rc);
    size_t unlimited_peak = 0;
    {
      // This first open only measures the peak without a budget; its own scope closes its swap
      // file before the limited open starts.
      PagedDocument paged;
      ASSERT_TRUE(paged.Load(path));
      xls_file* wb = nullptr;
      ASSERT_EQ(NO_ERROR, xls_open(&paged.pool, &wb, 1, nullptr, CEL_FORMAT_XLS, nullptr)) << path;
      xls_open_release(&wb);
      unlimited_peak = paged.mem.peak;
    }
    const size_t page_bytes = sizeof(xls_cell_t) * kCellPageSize;
    PagedDocument paged;
    ASSERT_TRUE(paged.Load(path));
    // Takes away the room of all full pages but one. With cells for 5 full pages and a bit, the
    // division gives 5 and the budget is the peak less 4 pages of cells. A workbook needs at least
    // two full pages for the budget to fall below the peak at all.
    paged.mem.budget = unlimited_peak - page_bytes * (plain.size() / kCellPageSize - 1);
    xls_file* wb = nullptr;
    ASSERT_EQ(NO_ERROR, xls_open(&paged.pool, &wb, 1, nullptr, CEL_FORMAT_XLS, nullptr)) << path;
    EXPECT_GT(paged.mem.refused, 0u) << path;
    EXPECT_GT(Pages(wb).out, 0u) << path;
    EXPECT_LE(paged.mem.peak, paged.mem.budget);
    EXPECT_EQ(CellsOf(wb), plain) << path;
    xls_open_release(&wb);
    EXPECT_EQ(paged.mem.live, 0u) << path;
    const size_t formulas = std::count_if(plain.begin(), plain.end(), [](const auto& cell) {
      // In "15 3 x" the first space is at 2, so the kind starts at 3 and the two characters "3 "
      // are compared. This holds while the formula kind is a single digit.
      const size_t kind = cell.second.find(' ') + 1;  // the form is "<xf> <kind> <value>"
      return cell.second.compare(kind, 2, std::to_string(XLS_KIND_FORMULA) + " ") == 0;
    });
    EXPECT_GT(formulas, 0u) << path;
    std::printf("%s: %zu cells, %zu formulas, peak %zu bytes paged under a budget of %zu, %zu unlimited\n",
                path.substr(path.find_last_of('/') + 1).c_str(), plain.size(), formulas, paged.mem.peak,
                paged.mem.budget, unlimited_peak);
  }
}

// The nodes of formulas read while memory is plentiful lie in the workbook's blocks: paging their
// cells out frees the formulas but not the nodes, and reading them back gives them nodes of their own.
TEST(XlsOpenSwap, FormulasWhoseNodesLieInBlocksPageOutAndBackIn) {
  if (officina::test::CorpusDir().empty()) GTEST_SKIP() << "corpus folder absent";
  SwappingOn swapping;
  for (const std::string& path : SeveralPageWorkbooks()) {
    BrmResult plain_rc = NO_ERROR;
    const Cells plain = PlainCells(path, &plain_rc);
    ASSERT_EQ(NO_ERROR, plain_rc) << path;
    PagedDocument paged(kPlentifulMemory);
    ASSERT_TRUE(paged.Load(path));
    xls_file* wb = nullptr;
    ASSERT_EQ(NO_ERROR, xls_open(&paged.pool, &wb, 1, nullptr, CEL_FORMAT_XLS, nullptr)) << path;
    EXPECT_GT(wb->formula_blocks.made, 0u) << path;
    // The first round writes out formulas whose nodes lie in the blocks, the second those that
    // were read back with nodes of their own.
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(NO_ERROR, cel_cell_cache_master_page_out_all(wb->cell_master)) << path;
      EXPECT_EQ(Pages(wb).out, Pages(wb).pages) << path;
      EXPECT_EQ(CellsOf(wb), plain) << path;
    }
    xls_open_release(&wb);
    EXPECT_EQ(paged.mem.live, 0u) << path;
    EXPECT_EQ(paged.WorkingFiles(), 0u) << path;
  }
}

TEST(XlsOpenSwap, FailedOpensLeaveNoHookNoFilesAndNoMemory) {
  if (officina::test::CorpusDir().empty()) GTEST_SKIP() << "corpus folder absent";
  SwappingOn swapping;
  const std::vector<std::string> paths = SeveralPageWorkbooks();
  ASSERT_FALSE(paths.empty());
  // Budgets from far too small up to enough fail at every stage of the open, until one succeeds.
  size_t failures = 0;
  // Grows by half each time: 4096, 6144, 9216 and so on. The budget is set after the swap file is
  // open and the document loaded, so only the open itself can run into it.
  for (size_t budget = 4096;; budget += budget / 2) {
    PagedDocument paged;
    ASSERT_TRUE(paged.Load(paths[0]));
    paged.mem.budget = budget;
    xls_file* wb = nullptr;
    const BrmResult rc = xls_open(&paged.pool, &wb, 1, nullptr, CEL_FORMAT_XLS, nullptr);
    if (rc == NO_ERROR) {
      EXPECT_EQ(memory_event_global()->master, wb->cell_master);
      xls_open_release(&wb);
    } else {
      ++failures;
      EXPECT_EQ(wb, nullptr);
    }
    EXPECT_EQ(memory_event_global(), nullptr) << budget;
    EXPECT_EQ(g_current_wb, nullptr);
    EXPECT_EQ(paged.mem.live, 0u) << budget;
    EXPECT_EQ(paged.WorkingFiles(), 0u);
    if (rc == NO_ERROR) break;
  }
  // At least six budgets must fail, which means 31104 bytes is still too little.
  EXPECT_GT(failures, 5u);
  // A workbook cut short fails while its sheets are read.
  PagedDocument damaged;
  ASSERT_TRUE(damaged.Load(paths[0]));
  std::vector<uint8_t>& bytes = damaged.file.bytes;
  // The length stays as it was; the second half is overwritten, so the start of the document is
  // still readable.
  for (size_t i = bytes.size() / 2; i < bytes.size(); ++i) bytes[i] = 0xFF;
  xls_file* wb = nullptr;
  EXPECT_NE(NO_ERROR, xls_open(&damaged.pool, &wb, 1, nullptr, CEL_FORMAT_XLS, nullptr));
  EXPECT_EQ(wb, nullptr);
  EXPECT_EQ(memory_event_global(), nullptr);
  EXPECT_EQ(damaged.mem.live, 0u);
  EXPECT_EQ(damaged.WorkingFiles(), 0u);
  // The encrypted workbook with a wrong password: the decryption layer's working copy goes too.
  PagedDocument encrypted;
  ASSERT_TRUE(encrypted.Load(officina::test::CorpusDir() + "/spreadsheet/password.xls"));
  const std::vector<uint16_t> wrong = open_test::Wide("wrong");
  EXPECT_EQ(sdmErrFilePasswordWrong, xls_open(&encrypted.pool, &wb, 1, nullptr, CEL_FORMAT_XLS, wrong.data()));
  EXPECT_EQ(memory_event_global(), nullptr);
  EXPECT_EQ(encrypted.mem.live, 0u);
  EXPECT_EQ(encrypted.WorkingFiles(), 0u);
}

TEST(XlsOpenSwap, ASwapStreamThatCannotResizeIsRefused) {
  SwappingOn swapping;
  PagedDocument paged;
  // No document is loaded here, and the last test opens just such a pool successfully, so the
  // missing resize function alone causes the refusal.
  paged.pool.swap.change_size = nullptr;
  xls_file* wb = nullptr;
  EXPECT_EQ(generalErrUnknownError, xls_open(&paged.pool, &wb, 1, nullptr, CEL_FORMAT_XLS, nullptr));
  EXPECT_EQ(wb, nullptr);
  EXPECT_EQ(memory_event_global(), nullptr);
  EXPECT_EQ(paged.mem.live, 0u);
}

// The swap file is created privately and gone from the folder while the workbook still uses it.
TEST(XlsOpenSwap, TheSwapFileIsPrivateAndNeverVisible) {
  SwappingOn swapping;
  PagedDocument paged;
  ASSERT_NE(paged.swap_file, nullptr);
  EXPECT_EQ(paged.WorkingFiles(), 0u);
  struct stat info {};
  // The file has no name in the folder, so its mode and size can only be read through the
  // descriptor.
  ASSERT_EQ(0, ::fstat(paged.swap_file->fd, &info));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  xls_file* wb = nullptr;
  ASSERT_EQ(NO_ERROR, xls_open(&paged.pool, &wb, 1, nullptr, CEL_FORMAT_XLS, nullptr));
  ASSERT_NE(wb->swap, nullptr);
  xls_open_release(&wb);
  EXPECT_EQ(0, ::fstat(paged.swap_file->fd, &info));
  // Releasing the workbook empties the swap file but leaves it open; closing it is up to
  // PagedDocument.
  EXPECT_EQ(info.st_size, 0);
}

}  // namespace
