// The format dialog's and the find bar's calls on the opening benchmark's 60,000-row workbook:
// cel_get_cell_format over a whole column (goal 50 ms) and over the whole sheet (goal 0.5 s), and one
// find step limited to 10,000 cells (goal 16 ms, a frame).
#include <benchmark/benchmark.h>

#include <string>

#include "cellarium-engine/interface/CelInterface.h"
#include "cellarium-engine/interface/bench/BenchWorkbook.h"
#include "testsupport/TestSupport.h"

namespace {

void ReadFormat(benchmark::State& state, cel_file* file) {
  for (auto _ : state) {
    cel_cell_format* format = nullptr;
    if (cel_get_cell_format(file, &format) != 0) state.SkipWithError("reading the format failed");
    cel_release_cell_format(&format);
  }
}

void BM_CellFormatWholeColumn(benchmark::State& state) {
  BenchDocument document(kBenchRows);
  if (document.rc != 0) return state.SkipWithError("the workbook did not open");
  if (cel_select_column(document.file, 1, 1) != 0) return state.SkipWithError("no selection");
  ReadFormat(state, document.file);
}

void BM_CellFormatWholeSheet(benchmark::State& state) {
  BenchDocument document(kBenchRows);
  if (document.rc != 0) return state.SkipWithError("the workbook did not open");
  if (cel_select_column(document.file, 0, 255) != 0) return state.SkipWithError("no selection");
  ReadFormat(state, document.file);
}

// A text no cell holds, so that every step looks at its full 10,000 cells.
void BM_FindStepOf10000Cells(benchmark::State& state) {
  BenchDocument document(kBenchRows);
  if (document.rc != 0) return state.SkipWithError("the workbook did not open");
  const std::u16string text = u"no cell holds this";
  if (cel_find_set_find_replace_parameters(document.file, U16(text), nullptr, 0) != 0 ||
      cel_find_initialize_find_replace(document.file, 0, 0, 0, 1 | 4, 10000) != 0) {
    return state.SkipWithError("no search");
  }
  for (auto _ : state) {
    int32_t step = 3;
    if (cel_find_find_next(document.file, &step, nullptr) != 0) state.SkipWithError("the step failed");
    if (step == 3) continue;
    state.PauseTiming();
    cel_find_end_find_replace(document.file);
    cel_find_set_find_replace_parameters(document.file, U16(text), nullptr, 0);
    cel_find_initialize_find_replace(document.file, 0, 0, 0, 1 | 4, 10000);
    state.ResumeTiming();
  }
}

BENCHMARK(BM_CellFormatWholeColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellFormatWholeSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindStepOf10000Cells)->Unit(benchmark::kMillisecond);

}  // namespace
