// Saving a large .xlsx package (60,000 rows of 20 columns over four worksheets, and 3 MiB of
// pictures) after one cell was edited, beside the same save after an edit on every sheet: a save
// writes only the worksheets whose content changed and carries the other parts over as they are.
// Counters: MiB produced by the part writers, MiB carried over, size of the saved package; the
// one-cell save beside LibreOffice saving the same package after the same edit in the same run
// (save/bench/lo_save_peer.py), on the clock and in processor time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/open/XlsOpen.h"
#include "cellarium-engine/open/tests/MemoryDocument.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx-model/WbCache.h"
#include "cellarium-engine/xlsx/XlxPackageWriter.h"
#include "cellarium-engine/open/bench/BenchSupport.h"
#include "testsupport/TestSupport.h"

namespace {

constexpr int kRows = 60000;
constexpr double kMiB = 1 << 20;
constexpr int kEditedRow = 100;
constexpr int kIterations = 3;

std::string Package() {
  const char* given = std::getenv("OFFICINA_BENCH_XLSX");
  if (given != nullptr) return given;
  return officina::bench::MadeFile("bench-save-" + std::to_string(kRows) + "x20.xlsx",
                                   "cellarium-engine/xlsx/bench/make_save_bench_package.py", {std::to_string(kRows)});
}

// Saves after editing one cell of the first sheet, or of every sheet.
void Save(benchmark::State& state, bool every_sheet) {
  open_test::Document document;
  if (!document.Load(Package())) {
    state.SkipWithError("the benchmark package could not be made");
    return;
  }
  xls_file* wb = nullptr;
  if (xls_open(&document.pool, &wb, 1, nullptr, CEL_FORMAT_XLSX, nullptr) != NO_ERROR) {
    state.SkipWithError("the package does not open");
    return;
  }
  cel_zfile_ident_t* package = reinterpret_cast<cel_xlx_file_t*>(wb)->package;
  double value = 1;
  cel_xlx_save_stats stats{};
  size_t bytes = 0;
  double seconds = 0, cpu_seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    BrmResult rc = NO_ERROR;
    {
      current_wb_scope scope(wb);
      const uint32_t sheets = every_sheet ? cel_wb_sheet_count(wb) : 1;
      for (uint32_t k = 0; rc == NO_ERROR && k < sheets; ++k) {
        xls_write_cell_info info{};
        info.flags = kWriteValue;
        xls_value_double(&info.value, value++);
        rc = xls_write_cell(cel_sheet_handle_of(cel_wb_sheet(wb, k)), 0, kEditedRow, &info, nullptr);
      }
    }
    officina::test::MemStream target;
    brm_io io = target.Io(true);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = officina::bench::ProcessCpuSeconds();
    if (rc == NO_ERROR) rc = cel_xlx_write_package(package, wb, &io, &stats);
    cpu_seconds += officina::bench::ProcessCpuSeconds() - cpu_start;
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (rc != NO_ERROR) {
      state.SkipWithError("the save failed");
      break;
    }
    bytes = target.bytes.size();
  }
  state.counters["written_MiB"] = static_cast<double>(stats.written) / kMiB;
  state.counters["carried_MiB"] = static_cast<double>(stats.copied) / kMiB;
  state.counters["file_MiB"] = static_cast<double>(bytes) / kMiB;
  xls_open_release(&wb);
  if (every_sheet) return;
  const officina::bench::PeerRun office = officina::bench::LibreOfficeSave(Package(), kEditedRow, 0, kIterations,
                                                                          "Calc MS Excel 2007 XML", "xlsx");
  if (office.seconds > 0) officina::bench::ReportBesidePeer(state, "libreoffice", seconds, cpu_seconds, office);
}

void BM_SaveOneCellEdited(benchmark::State& state) { Save(state, false); }
void BM_SaveEverySheetEdited(benchmark::State& state) { Save(state, true); }

BENCHMARK(BM_SaveOneCellEdited)->Unit(benchmark::kMillisecond)->Iterations(kIterations);
BENCHMARK(BM_SaveEverySheetEdited)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

}  // namespace
