// How soon the spreadsheet program shows a large workbook: the program started on the offscreen
// platform with the opening benchmark's workbook (60,000 rows of 20 columns made by LibreOffice, see
// cellarium-engine/open/bench/make_bench_workbook.py), timed from the start of its process until its
// grid paints the first tile. The program's probe variable (OFFICINA_FIRST_TILE_PROBE) makes it
// report that moment on the machine's monotonic clock and end.
//
// Beside it, in the same run, LibreOffice converts the same file to CSV headless
// (soffice --headless --convert-to csv) with a profile of its own, warmed by one untimed conversion.
// Reported with the time to the first tile: the whole program run until it ended, the program's
// peak resident size, LibreOffice's conversion time and peak resident size, and how many times
// sooner the first tile shows than LibreOffice converts (the goal is ten). The processor times of the
// whole program run and of the conversion are reported too: on a machine others load they say more
// than the clock.
//
// OFFICINA_BENCH_XLS names another workbook.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "testsupport/FirstTileRun.h"
#include "testsupport/ProcessRun.h"
#include "testsupport/TestSupport.h"

namespace {

using officina::test::BenchFolder;
using officina::test::Conversion;
using officina::test::LibreOfficeConversion;
using officina::test::ProbedProgramEnvironment;
using officina::test::ProbeMoment;
using officina::test::ProcessRun;
using officina::test::RunProcess;

constexpr double kNano = 1e-9;
constexpr char kBench[] = "cellarium";

// The large workbook: the one the opening benchmark makes, made here when it is not there yet.
std::string Workbook() {
  const char* given = std::getenv("OFFICINA_BENCH_XLS");
  if (given != nullptr && *given != '\0') return given;
  const std::string path = std::string(OFFICINA_BINARY_DIR) + "/bench-open-60000x20.xls";
  if (!std::ifstream(path).good()) {
    std::string out;
    officina::test::RunPython(officina::test::SourceDir() + "/cellarium-engine/open/bench/make_bench_workbook.py",
                              {path, "60000"}, &out);
  }
  return path;
}

void BM_ProgramFirstTile(benchmark::State& state) {
  const std::string workbook = Workbook();
  if (!std::ifstream(workbook).good()) {
    state.SkipWithError("the workbook could not be made (needs libreoffice-calc and python3-uno)");
    return;
  }
  const std::string scratch = BenchFolder(kBench, "program");
  std::map<std::string, std::string> environment = ProbedProgramEnvironment(scratch, "1");
  environment["OFFICINA_OVERLAY_DIR"] = CELLARIUM_OVERLAY_DIR;
  environment["OFFICINA_ICON_DIR"] = CELLARIUM_ICON_DIR;
  double first_tile = 0, whole = 0, cpu = 0, peak = 0;
  for (auto _ : state) {
    const ProcessRun run = RunProcess({CELLARIUM_PROGRAM, workbook}, environment, scratch + "/program.log");
    const long long shown = ProbeMoment(run.output, "first tile shown");
    if (run.status != 0 || shown == 0) {
      state.SkipWithError(("the program showed no tile (status " + std::to_string(run.status) + ")").c_str());
      return;
    }
    const double seconds = static_cast<double>(shown - run.started) * kNano;
    state.SetIterationTime(seconds);
    first_tile += seconds;
    whole += static_cast<double>(run.ended - run.started) * kNano;
    cpu += run.cpu_s;
    peak = std::max(peak, run.peak_mb);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["first_tile_s"] = first_tile / runs;
  state.counters["whole_run_s"] = whole / runs;
  state.counters["whole_run_cpu_s"] = cpu / runs;
  state.counters["peak_MB"] = peak;
  const Conversion office = LibreOfficeConversion(kBench, workbook, "csv");
  if (!office.done) return;
  state.counters["lo_convert_s"] = office.seconds;
  state.counters["lo_convert_cpu_s"] = office.cpu_s;
  state.counters["lo_peak_MB"] = office.peak_mb;
  state.counters["times_sooner"] = office.seconds / (first_tile / runs);
}

}  // namespace

BENCHMARK(BM_ProgramFirstTile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
