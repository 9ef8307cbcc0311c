// The everyday calls that touch a whole column, on the opening benchmark's 60,000-row workbook:
// cel_autofit_column and a whole-column cel_copy to a text file. Goal: under 0.5 s each.
#include <benchmark/benchmark.h>

#include <string>

#include "cellarium-engine/interface/CelInterface.h"
#include "cellarium-engine/interface/bench/BenchWorkbook.h"
#include "testsupport/TestSupport.h"

namespace {

void BM_AutofitColumn(benchmark::State& state) {
  BenchDocument document(kBenchRows);
  if (document.rc != 0) return state.SkipWithError("the workbook did not open");
  for (auto _ : state) {
    if (cel_autofit_column(document.file, 1) != 0) state.SkipWithError("auto-fit failed");
  }
}

void BM_CopyWholeColumnToText(benchmark::State& state) {
  BenchDocument document(kBenchRows);
  if (document.rc != 0) return state.SkipWithError("the workbook did not open");
  const std::u16string path = Wide(document.dir + "/clipboard.txt");
  const cel_copy_target target{1, U16(path)};
  if (cel_select_column(document.file, 1, 1) != 0) return state.SkipWithError("no selection");
  for (auto _ : state) {
    if (cel_copy(document.file, 1, &target) != 0) state.SkipWithError("copy failed");
  }
}

BENCHMARK(BM_AutofitColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyWholeColumnToText)->Unit(benchmark::kMillisecond);

}  // namespace
