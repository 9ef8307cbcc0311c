// Drawing one 800 x 480 view as the program's tiles do: cel_set_offscreen_buffer, then
// cel_render_sheet, on the opening benchmark's workbook (rows of 20 columns made by LibreOffice) of
// 6,000 and 60,000 rows, at the top and at the bottom of the sheet, with cells in memory (option 2
// off) and paged out to a swap file under a 48 MB budget (option 2 on). Goal: under 16 ms a view
// on one core, the same at every size and place.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "cellarium-engine/interface/CelDrawing.h"
#include "cellarium-engine/interface/bench/BenchWorkbook.h"
#include "cellarium-engine/interface/CelInterface.h"
#include "cellarium-engine/io/tests/BudgetMem.h"
#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/model/SwapFile.h"
#include "cellarium-engine/open/XlsOpen.h"
#include "cellarium-engine/os/OsTempFile.h"
#include "cellarium-engine/view/CELTable.h"
#include "testsupport/TestSupport.h"

namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 480;
constexpr size_t kPagedBudget = size_t{48} << 20;

// An instance with the workbook opened into it, as the program holds one.
struct Opened {
  std::string dir = officina::test::MakeTempDir();
  std::vector<uint16_t> wide_dir{dir.begin(), dir.end()};
  officina::test::MemStream bytes;
  officina::test::BudgetMem mem;
  cel_os_file* swap = nullptr;
  cel_file* file = nullptr;
  BrmResult rc = NO_ERROR;

  Opened(int rows, bool paged) {
    wide_dir.push_back(0);
    const std::string fonts_utf8 = "/usr/share/fonts/truetype/liberation";
    const std::vector<uint16_t> fonts(fonts_utf8.begin(), fonts_utf8.end() + 1);
    if ((rc = cel_get_file_instance(fonts.data(), wide_dir.data(), &file)) != NO_ERROR) return;
    cel_file_set_configuration_bool(file, CEL_OPTION_SWAP_CELLS, paged ? 1 : 0);
    if (!officina::test::ReadFileBytes(BenchWorkbook(rows), &bytes.bytes)) {
      rc = generalErrUnknownError;
      return;
    }
    xls_pool pool{};
    pool.document = bytes.Io(false);
    pool.working_directory = wide_dir.data();
    pool.name_temp_file = cel_os_name_temp_file;
    if (paged) mem.budget = kPagedBudget;
    pool.mem = mem.Mem();
    if (paged && (rc = swap_file_open_private(&pool, &swap, &pool.swap)) != NO_ERROR) return;
    cel_active_configuration_scope active(file->configuration);
    rc = xls_open(&pool, &file->workbook, 1, nullptr, CEL_FORMAT_XLS, nullptr);
  }
  ~Opened() {
    if (file != nullptr) {
      cel_file_release_view(file);
      xls_open_release(&file->workbook);
      cel_release_file_instance(&file);
    }
    cel_os_file_close(&swap);
  }
};

void BM_TileView(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const bool bottom = state.range(1) != 0;
  const bool paged = state.range(2) != 0;
  Opened opened(rows, paged);
  if (opened.rc != NO_ERROR) {
    state.SkipWithError("the workbook did not open");
    return;
  }
  std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
  if (cel_set_offscreen_buffer(opened.file, 0, pixels.data(), kWidth, kHeight) != NO_ERROR) {
    state.SkipWithError("no buffer");
    return;
  }
  uint32_t height = 0;
  opened.file->table->dimension_sheet_size(nullptr, &height);
  const int32_t y = bottom && height > kHeight ? static_cast<int32_t>(height) - kHeight : 0;
  for (auto _ : state) {
    cel_set_offscreen_buffer(opened.file, 0, pixels.data(), kWidth, kHeight);
    if (cel_render_sheet(opened.file, 0, 0, y) != NO_ERROR) state.SkipWithError("render failed");
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["y_px"] = y;
}

BENCHMARK(BM_TileView)
    ->ArgNames({"rows", "bottom", "swap"})
    ->ArgsProduct({{6000, 60000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
