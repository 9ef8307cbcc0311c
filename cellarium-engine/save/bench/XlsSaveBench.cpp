// Saving the opening benchmark's workbook (60,000 rows of 20 columns made by LibreOffice) after one
// cell was edited: the cells go back into their row blocks, the globals and string table are
// written anew and the rest of the stream is copied, into a compound file in memory. And inserting
// a row at its top, or a column at its left. The save is measured beside LibreOffice saving the
// same workbook after the same edit in the same run (save/bench/lo_save_peer.py).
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
#include "cellarium-engine/open/bench/BenchSupport.h"
#include "cellarium-engine/structure/StructureEdit.h"
#include "testsupport/TestSupport.h"

namespace {

constexpr int kRows = 60000;

std::string Workbook() {
  const char* given = std::getenv("OFFICINA_BENCH_XLS");
  if (given != nullptr) return given;
  return officina::bench::MadeFile("bench-open-" + std::to_string(kRows) + "x20.xls", "cellarium-engine/open/bench/make_bench_workbook.py", {std::to_string(kRows)});
}

constexpr int kIterations = 3;
constexpr int kEditedColumn = 3;

// The benchmark workbook opened from memory; wb is null (and the state skipped) when it cannot be.
struct OpenedWorkbook {
  open_test::Document document;
  xls_file* wb = nullptr;

  explicit OpenedWorkbook(benchmark::State& state) {
    if (!document.Load(Workbook())) {
      state.SkipWithError("the benchmark workbook could not be made (LibreOffice missing?)");
      return;
    }
    if (xls_open(&document.pool, &wb, 1, nullptr, CEL_FORMAT_XLS, nullptr) != NO_ERROR) {
      wb = nullptr;
      state.SkipWithError("the workbook does not open");
    }
  }
  ~OpenedWorkbook() { xls_open_release(&wb); }
};

void BM_SaveAfterOneEdit(benchmark::State& state) {
  OpenedWorkbook opened(state);
  xls_file* wb = opened.wb;
  if (wb == nullptr) return;
  double value = 1;
  size_t bytes = 0;
  double seconds = 0, cpu_seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    xls_write_cell_info info{};
    info.flags = kWriteValue;
    xls_value_double(&info.value, value++);
    BrmResult rc = NO_ERROR;
    {
      current_wb_scope scope(wb);
      rc = xls_write_cell(wb->sheets[0], kEditedColumn, kRows / 2, &info, nullptr);
    }
    officina::test::MemStream target;
    brm_io io = target.Io(true);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = officina::bench::ProcessCpuSeconds();
    if (rc == NO_ERROR) rc = xls_save_as(wb, &io, false);
    cpu_seconds += officina::bench::ProcessCpuSeconds() - cpu_start;
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (rc != NO_ERROR) {
      state.SkipWithError("the save failed");
      break;
    }
    bytes = target.bytes.size();
  }
  state.counters["file_MB"] = static_cast<double>(bytes) / (1 << 20);
  const officina::bench::PeerRun office =
      officina::bench::LibreOfficeSave(Workbook(), kRows / 2, kEditedColumn, kIterations, "MS Excel 97", "xls");
  if (office.seconds > 0) officina::bench::ReportBesidePeer(state, "libreoffice", seconds, cpu_seconds, office);
}

// One row or one column inserted at the top or left of the large sheet: every cell, ROW record and
// reference behind it moves (the row's or column's first run is the edit's worst case).
void BM_InsertAtTheStart(benchmark::State& state, bool rows) {
  OpenedWorkbook opened(state);
  xls_file* wb = opened.wb;
  if (wb == nullptr) return;
  for (auto _ : state) {
    current_wb_scope scope(wb);
    const BrmResult rc = rows ? xls_sheet_insertrows(wb->sheets[0], 0, 1, nullptr)
                              : xls_sheet_insertcols(wb->sheets[0], 0, 1, nullptr);
    if (rc != NO_ERROR) {
      state.SkipWithError("the insertion failed");
      break;
    }
  }
}

BENCHMARK(BM_SaveAfterOneEdit)->Unit(benchmark::kMillisecond)->Iterations(kIterations);
BENCHMARK_CAPTURE(BM_InsertAtTheStart, row, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_InsertAtTheStart, column, false)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
