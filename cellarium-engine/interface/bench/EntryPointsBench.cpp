// The everyday calls that touch a whole column, on the opening benchmark's 60,000-row workbook:
// cel_autofit_column and a whole-column cel_copy to a text file. Goal: under 0.5 s each.
#include <benchmark/benchmark.h>

#include <string>

#include "cellarium-engine/interface/CelInterface.h"
#include "cellarium-engine/interface/bench/BenchWorkbook.h"
#include "testsupport/TestSupport.h"

namespace {

constexpr int kRows = 60000;

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }
const uint16_t* U16(const std::u16string& text) { return reinterpret_cast<const uint16_t*>(text.c_str()); }

// The workbook opened through the interface, as the program opens it.
struct Document {
  std::string dir = officina::test::MakeTempDir();
  cel_file* file = nullptr;
  cel_result rc = 0;
  Document() {
    const std::u16string fonts = Wide("/usr/share/fonts/truetype/liberation");
    if ((rc = cel_get_file_instance(U16(fonts), U16(Wide(dir)), &file)) != 0) return;
    rc = cel_open_file(file, U16(Wide(BenchWorkbook(kRows))), nullptr, nullptr);
  }
  ~Document() {
    cel_close_file(file);
    cel_release_file_instance(&file);
  }
};

void BM_AutofitColumn(benchmark::State& state) {
  Document document;
  if (document.rc != 0) return state.SkipWithError("the workbook did not open");
  for (auto _ : state) {
    if (cel_autofit_column(document.file, 1) != 0) state.SkipWithError("auto-fit failed");
  }
}

void BM_CopyWholeColumnToText(benchmark::State& state) {
  Document document;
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
