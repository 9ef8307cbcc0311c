// Opening a large .xlsx workbook and reading every cell: the rows of the .xls opening benchmark
// (numbers, texts and one formula column in four) stored by LibreOffice as Office Open XML, against
// python3-openpyxl reading the same cells in read-only mode in the same run.
//
// LibreOffice writes every formula separately (no shared groups), so the formula path is exercised
// once per formula cell, as with most workbooks other programs save.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/open/XlsOpen.h"
#include "cellarium-engine/open/bench/BenchSupport.h"
#include "cellarium-engine/os/OsMemory.h"
#include "cellarium-engine/os/OsTempFile.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx-model/WbCache.h"
#include "testsupport/TestSupport.h"

namespace {

using officina::bench::PeerRun;
using officina::bench::ResetPeakRss;
using officina::bench::StatusKb;

constexpr int kDefaultRows = 60000;

std::string Workbook(int rows) {
  return officina::bench::MadeFile("bench-open-" + std::to_string(rows) + "x20.xlsx", "cellarium-engine/open/bench/make_bench_workbook.py", {std::to_string(rows)});
}

// openpyxl in read-only mode (its streaming reader, the fastest it has) reading every cell's value.
PeerRun Openpyxl(const std::string& path) {
  return officina::bench::RunPeer("openpyxl", "import openpyxl",
                                  "book = openpyxl.load_workbook(sys.argv[1], read_only=True, data_only=True)\n"
                                  "n = 0\n"
                                  "for s in book.worksheets:\n"
                                  "    for row in s.iter_rows(values_only=True):\n"
                                  "        for v in row:\n"
                                  "            n += 1\n"
                                  "book.close()\n",
                                  path);
}

// Every cell of an opened workbook read once; the number read.
long ReadEveryCell(xls_file* wb) {
  long cells = 0;
  for (uint32_t s = 0; s < cel_wb_sheet_count(wb); ++s) cells += officina::bench::ReadCacheCells(&cel_wb_sheet(wb, s)->cells);
  return cells;
}

// One xls_open of the package in memory and a read of every cell; the cells read, or -1 with the code.
long OpenAndRead(const std::vector<uint16_t>& wide_dir, const brm_io& document, BrmResult* rc) {
  xls_pool pool{};
  pool.document = document;
  pool.working_directory = wide_dir.data();
  pool.name_temp_file = cel_os_name_temp_file;
  pool.mem = officina::test::SystemMem();
  xls_file* wb = nullptr;
  *rc = xls_open(&pool, &wb, 1, nullptr, CEL_FORMAT_XLSX, nullptr);
  const long cells = *rc == NO_ERROR ? ReadEveryCell(wb) : -1;
  xls_open_release(&wb);
  return cells;
}

void Report(benchmark::State& state, double seconds, double cpu_seconds, long cells, size_t growth_kb,
            const PeerRun& peer) {
  officina::bench::ReportBesidePeer(state, "openpyxl", seconds, cpu_seconds, peer);
  state.counters["cells"] = static_cast<double>(cells);
  state.counters["rss_growth_MB"] = static_cast<double>(growth_kb) / 1024;
  state.counters["openpyxl_growth_MB"] = peer.peak_mb - peer.interpreter_mb;
}

// The reader alone: the package from a copy in memory, so that the disk does not count.
void BM_XlsxOpenAndReadEveryCell(benchmark::State& state) {
  const std::string path = Workbook(static_cast<int>(state.range(0)));
  officina::test::MemStream file;
  if (!officina::test::ReadFileBytes(path, &file.bytes)) {
    state.SkipWithError("no benchmark workbook (LibreOffice needed to make it)");
    return;
  }
  const std::string dir = officina::test::MakeTempDir();
  std::vector<uint16_t> wide_dir(dir.begin(), dir.end());
  wide_dir.push_back(0);
  const brm_io document = file.Io(false);
  malloc_trim(0);
  ResetPeakRss();
  const size_t base_kb = StatusKb("VmRSS:");
  BrmResult rc = NO_ERROR;
  long cells = -1;
  double seconds = 0;
  double cpu_seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = officina::bench::ProcessCpuSeconds();
    cells = OpenAndRead(wide_dir, document, &rc);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu_seconds += officina::bench::ProcessCpuSeconds() - cpu_start;
    if (cells < 0) {
      state.SkipWithError(("xls_open failed: " + std::to_string(rc)).c_str());
      return;
    }
  }
  Report(state, seconds, cpu_seconds, cells, StatusKb("VmHWM:") - base_kb, Openpyxl(path));
}

// The program's road (the cached model and recalculation included), every cell read.
void BM_XlsxCelOpenFileAndReadEveryCell(benchmark::State& state) {
  const std::string path = Workbook(static_cast<int>(state.range(0)));
  officina::bench::CelOpenRun run;
  if (!officina::bench::TimeCelOpenFile(state, path, ReadEveryCell, &run)) return;
  Report(state, run.seconds, run.cpu_seconds, run.cells, run.rss_growth_kb, Openpyxl(path));
}

BENCHMARK(BM_XlsxOpenAndReadEveryCell)->Arg(kDefaultRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_XlsxCelOpenFileAndReadEveryCell)->Arg(kDefaultRows)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// The one program of this folder's benchmarks, opening and saving alike.
BENCHMARK_MAIN();
