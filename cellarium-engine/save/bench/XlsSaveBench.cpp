// Saving the opening benchmark's workbook (60,000 rows of 20 columns made by LibreOffice) after one
// cell was edited: the cells go back into their row blocks, the globals and string table are
// written anew and the rest of the stream is copied, into a compound file in memory.
#include <benchmark/benchmark.h>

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
#include "testsupport/TestSupport.h"

namespace {

constexpr int kRows = 60000;

std::string Workbook() {
  const char* given = std::getenv("OFFICINA_BENCH_XLS");
  if (given != nullptr) return given;
  return officina::bench::MadeFile("bench-open-" + std::to_string(kRows) + "x20.xls", "cellarium-engine/open/bench/make_bench_workbook.py", {std::to_string(kRows)});
}

void BM_SaveAfterOneEdit(benchmark::State& state) {
  open_test::Document document;
  if (!document.Load(Workbook())) {
    state.SkipWithError("the benchmark workbook could not be made (LibreOffice missing?)");
    return;
  }
  xls_file* wb = nullptr;
  if (xls_open(&document.pool, &wb, 1, nullptr, CEL_FORMAT_XLS, nullptr) != NO_ERROR) {
    state.SkipWithError("the workbook does not open");
    return;
  }
  double value = 1;
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    xls_write_cell_info info{};
    info.flags = kWriteValue;
    xls_value_double(&info.value, value++);
    BrmResult rc = NO_ERROR;
    {
      current_wb_scope scope(wb);
      rc = xls_write_cell(wb->sheets[0], 3, kRows / 2, &info, nullptr);
    }
    officina::test::MemStream target;
    brm_io io = target.Io(true);
    state.ResumeTiming();
    if (rc == NO_ERROR) rc = xls_save_as(wb, &io, false);
    if (rc != NO_ERROR) {
      state.SkipWithError("the save failed");
      break;
    }
    bytes = target.bytes.size();
  }
  state.counters["file_MB"] = static_cast<double>(bytes) / (1 << 20);
  xls_open_release(&wb);
}

BENCHMARK(BM_SaveAfterOneEdit)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
