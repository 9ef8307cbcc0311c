// Opening a large workbook and reading every cell: rows of 20 columns made by LibreOffice (numbers,
// texts and one formula column in four), against python3-xlrd doing the same in the same run.
//
// Plain mode keeps every cell in memory. Paged mode turns the swap file on and gives the engine's
// memory callbacks a fixed budget: past it an allocation fails, so the master pages cells out to the
// swap file, and the peak stays near the budget however large the workbook grows.
//
// Reported beside the time (of opens from a copy of the file in memory): the engine's peak through
// its memory callbacks, the process's resident growth during one open-and-read of the file itself
// (read through the engine's block cache, as the host opens it), and xlrd's
// time and peak resident size measured inside Python, with the interpreter's own size after
// importing xlrd.
//
// Freeing a workbook's cells gives their pages back to the system, so every open pays the kernel's
// first-touch faults again; on a virtual machine they cost more than the engine's own work. The
// KeptHeap variant sets the host allocator to keep freed memory, as a program that opens document
// after document does, and shows the engine's work without them.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/io/tests/BudgetMem.h"
#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/model/SwapFile.h"
#include "cellarium-engine/open/WorkbookDeps.h"
#include "cellarium-engine/open/bench/BenchSupport.h"
#include "cellarium-engine/open/bench/ColdOpen.h"
#include "cellarium-engine/open/XlsOpen.h"
#include "cellarium-engine/os/CelConfig.h"
#include "cellarium-engine/os/OsFile.h"
#include "cellarium-engine/os/OsMemory.h"
#include "cellarium-engine/os/OsTempFile.h"
#include "testsupport/TestSupport.h"

namespace {

constexpr size_t kMB = size_t{1} << 20;
constexpr size_t kPagedBudget = 48 * kMB;
constexpr int kDefaultRows = 60000;
constexpr int kRecalcRows = 6000;  // each lookup formula may walk the 1,000-row table
constexpr int kColumnsPerRow = 20;

// The workbook of rows rows; with lookup its formulas call IF, SUM and VLOOKUP instead of being arithmetic.
std::string Workbook(int rows, bool lookup = false) {
  const char* given = std::getenv("OFFICINA_BENCH_XLS");
  if (given != nullptr && rows == kDefaultRows && !lookup) return given;
  std::vector<std::string> args{std::to_string(rows)};
  if (lookup) args.push_back("--lookup");
  return officina::bench::MadeFile("bench-open-" + std::to_string(rows) + "x20" + (lookup ? "-lookup" : "") + ".xls",
                                   "cellarium-engine/open/bench/make_bench_workbook.py", args);
}

using officina::bench::PeerRun;
using officina::bench::ResetPeakRss;
using officina::bench::StatusKb;

// xlrd opening the workbook and reading every cell.
PeerRun Xlrd(const std::string& path) {
  return officina::bench::RunPeer("xlrd", "import xlrd",
                                  "book = xlrd.open_workbook(sys.argv[1])\n"
                                  "n = 0\n"
                                  "for s in book.sheets():\n"
                                  "    for r in range(s.nrows):\n"
                                  "        for v in s.row_values(r):\n"
                                  "            n += 1\n",
                                  path);
}

struct Setup {
  bool paged = false;
  std::string dir = officina::test::MakeTempDir();
  std::vector<uint16_t> wide_dir{dir.begin(), dir.end()};
  cel_file_configuration* config = nullptr;
  officina::test::BudgetMem mem;

  explicit Setup(bool paged_mode) : paged(paged_mode) {
    wide_dir.push_back(0);
    if (paged) {
      mem.budget = kPagedBudget;
      cel_config_get_new_configuration(&config);
    }
  }
  ~Setup() { cel_config_release_configuration(&config); }
};

// Every cell of an opened workbook read once; the number read.
long ReadEveryCell(xls_file* wb) {
  long cells = 0;
  for (uint32_t s = 0; s < wb->sheet_info.count; ++s) cells += officina::bench::ReadCacheCells(&wb->sheets[s]->cells);
  return cells;
}

// One open of the document and a read of every cell; the number of cells read, or -1 with the
// open's code in *rc.
long OpenAndRead(Setup* setup, const brm_io& document, BrmResult* rc) {
  *rc = NO_ERROR;
  xls_pool pool{};
  pool.document = document;
  pool.working_directory = setup->wide_dir.data();
  pool.name_temp_file = cel_os_name_temp_file;
  pool.mem = setup->mem.Mem();
  cel_os_file* swap = nullptr;
  if (setup->paged) *rc = swap_file_open_private(&pool, &swap, &pool.swap);
  xls_file* wb = nullptr;
  if (*rc == NO_ERROR) {
    cel_active_configuration_scope active(setup->config);
    *rc = xls_open(&pool, &wb, 1, nullptr, CEL_FORMAT_XLS, nullptr);
  }
  const long cells = *rc == NO_ERROR ? ReadEveryCell(wb) : -1;
  xls_open_release(&wb);
  cel_os_file_close(&swap);
  return cells;
}

// The same with the document read from its file, as the host opens it.
long OpenAndReadFile(Setup* setup, const std::string& path, BrmResult* rc) {
  cel_os_file* file = nullptr;
  *rc = cel_os_file_open(path.c_str(), false, &file);
  if (*rc != NO_ERROR) return -1;
  brm_io document{};
  brm_io_get_from_os_file(file, &document);
  const long cells = OpenAndRead(setup, document, rc);
  cel_os_file_close(&file);
  return cells;
}

void Run(benchmark::State& state, bool paged) {
  const int rows = static_cast<int>(state.range(0));
  const std::string path = Workbook(rows);
  if (!std::ifstream(path).good()) {
    state.SkipWithError("no benchmark workbook (LibreOffice needed to make it)");
    return;
  }
  Setup setup(paged);
  // The resident growth of one open and read, from a heap given back to the system.
  malloc_trim(0);
  ResetPeakRss();
  const size_t base_kb = StatusKb("VmRSS:");
  BrmResult rc = NO_ERROR;
  long cells = OpenAndReadFile(&setup, path, &rc);
  const size_t peak_kb = StatusKb("VmHWM:");
  if (cells < 0) {
    state.SkipWithError(("xls_open failed: " + std::to_string(rc)).c_str());
    return;
  }
  // Timed from a copy in memory, so that the disk does not count.
  officina::test::MemStream file;
  officina::test::ReadFileBytes(path, &file.bytes);
  const brm_io document = file.Io(false);
  double seconds = 0;
  double cpu_seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = officina::bench::ProcessCpuSeconds();
    cells = OpenAndRead(&setup, document, &rc);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu_seconds += officina::bench::ProcessCpuSeconds() - cpu_start;
  }
  const PeerRun xlrd = Xlrd(path);
  officina::bench::ReportBesidePeer(state, "xlrd", seconds, cpu_seconds, xlrd);
  state.counters["cells"] = static_cast<double>(cells);
  state.counters["engine_peak_MB"] = static_cast<double>(setup.mem.peak) / kMB;
  state.counters["engine_rss_growth_MB"] = static_cast<double>(peak_kb - base_kb) / 1024;
  state.counters["xlrd_peak_rss_MB"] = xlrd.peak_mb;
  state.counters["xlrd_growth_MB"] = xlrd.peak_mb - xlrd.interpreter_mb;
  if (paged) state.counters["budget_MB"] = static_cast<double>(kPagedBudget) / kMB;
}

void BM_OpenAndReadEveryCell(benchmark::State& state) { Run(state, false); }
void BM_OpenAndReadEveryCellPaged(benchmark::State& state) { Run(state, true); }

void BM_OpenAndReadEveryCellKeptHeap(benchmark::State& state) {
  mallopt(M_MMAP_THRESHOLD, 512 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
  Run(state, false);
  // Back to glibc's documented starting values for whatever runs next.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_TRIM_THRESHOLD, 128 * 1024);
  malloc_trim(0);
}

// The program's road (swap file on), every cell read.
void BM_CelOpenFileAndReadEveryCell(benchmark::State& state) {
  const std::string path = Workbook(static_cast<int>(state.range(0)));
  officina::bench::CelOpenRun run;
  if (!officina::bench::TimeCelOpenFile(state, path, ReadEveryCell, &run)) return;
  const PeerRun xlrd = Xlrd(path);
  officina::bench::ReportBesidePeer(state, "xlrd", run.seconds, run.cpu_seconds, xlrd);
  state.counters["cells"] = static_cast<double>(run.cells);
  state.counters["rss_growth_MB"] = static_cast<double>(run.rss_growth_kb) / 1024;
  state.counters["xlrd_growth_MB"] = xlrd.peak_mb - xlrd.interpreter_mb;
}

// The same road, each iteration one open in a process of its own (see ColdOpen.h): what a user's first
// open costs, with every page the workbook takes touched for the first time. Beside xlrd's run, which
// is a process of its own too. Time is the child's, from the open to the last cell read.
void BM_CelOpenFileColdAndReadEveryCell(benchmark::State& state) {
  const std::string path = Workbook(static_cast<int>(state.range(0)));
  if (!std::ifstream(path).good()) {
    state.SkipWithError("no benchmark workbook (LibreOffice needed to make it)");
    return;
  }
  officina::bench::ColdOpenRun sum;
  officina::bench::ColdOpenRun run;
  for (auto _ : state) {
    if (!officina::bench::RunColdOpen(path, &run)) {
      state.SkipWithError("the cold open's child failed");
      return;
    }
    state.SetIterationTime(run.seconds);
    sum.seconds += run.seconds;
    sum.cpu_seconds += run.cpu_seconds;
    sum.minor_faults += run.minor_faults;
    sum.major_faults += run.major_faults;
    sum.peak_growth_mb = std::max(sum.peak_growth_mb, run.peak_growth_mb);
    sum.resident_growth_mb = std::max(sum.resident_growth_mb, run.resident_growth_mb);
  }
  const PeerRun xlrd = Xlrd(path);
  officina::bench::ReportBesidePeer(state, "xlrd", sum.seconds, sum.cpu_seconds, xlrd);
  const double runs = static_cast<double>(state.iterations());
  state.counters["cells"] = static_cast<double>(run.cells);
  state.counters["minor_faults"] = static_cast<double>(sum.minor_faults) / runs;
  state.counters["major_faults"] = static_cast<double>(sum.major_faults) / runs;
  state.counters["peak_growth_MB"] = sum.peak_growth_mb;
  state.counters["resident_growth_MB"] = sum.resident_growth_mb;
  state.counters["xlrd_minor_faults"] = static_cast<double>(xlrd.minor_faults);
  state.counters["xlrd_growth_MB"] = xlrd.peak_mb - xlrd.interpreter_mb;
}

// Recalculating every formula of an opened workbook, as a change to a cell that all formulas depend on
// would: the arithmetic formulas against =IF(Ar>Cr,SUM(Ar:Cr),VLOOKUP(Cr,Lookup!$A$1:$B$1000,2,TRUE))
// over a sorted table, reported per formula cell.
void BM_RecalcAllExpressions(benchmark::State& state) {
  const bool lookup = state.range(0) != 0;
  const int rows = static_cast<int>(state.range(1));
  const std::string path = Workbook(rows, lookup);
  if (!std::ifstream(path).good()) {
    state.SkipWithError("no benchmark workbook (LibreOffice needed to make it)");
    return;
  }
  officina::test::MemStream file;
  officina::test::ReadFileBytes(path, &file.bytes);
  Setup setup(false);
  xls_pool pool{};
  pool.document = file.Io(false);
  pool.working_directory = setup.wide_dir.data();
  pool.name_temp_file = cel_os_name_temp_file;
  pool.mem = setup.mem.Mem();
  xls_file* wb = nullptr;
  const BrmResult rc = xls_open(&pool, &wb, 1, nullptr, CEL_FORMAT_XLS, nullptr);
  dep_global_t* global = rc == NO_ERROR ? xls_dep_global(wb) : nullptr;
  if (global == nullptr) {
    state.SkipWithError(("xls_open failed or left the workbook untracked: " + std::to_string(rc)).c_str());
    xls_open_release(&wb);
    return;
  }
  const double formulas = rows * (kColumnsPerRow / 4.0);
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(dep_recalc_all_expressions(global, nullptr));
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["formula_cells"] = formulas;
  state.counters["us_per_formula_cell"] = seconds / static_cast<double>(state.iterations()) / formulas * 1e6;
  xls_open_release(&wb);
}

BENCHMARK(BM_RecalcAllExpressions)
    ->ArgNames({"lookup", "rows"})
    ->Args({0, kRecalcRows})
    ->Args({1, kRecalcRows})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_CelOpenFileAndReadEveryCell)->Arg(kDefaultRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CelOpenFileColdAndReadEveryCell)
    ->Arg(kDefaultRows)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_OpenAndReadEveryCell)->Arg(kDefaultRows)->Arg(120000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenAndReadEveryCellPaged)->Arg(kDefaultRows)->Arg(120000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenAndReadEveryCellKeptHeap)->Arg(kDefaultRows)->Arg(120000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// Started with the cold-open flag and a document, the program is a cold open's child instead.
int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == officina::bench::kColdOpenFlag) {
    return officina::bench::ColdOpenChild(argv[2], ReadEveryCell);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
