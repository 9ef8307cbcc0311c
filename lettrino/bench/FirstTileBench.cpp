// How soon the word program shows a long document and lays it out whole: the program started on the
// offscreen platform with a document of about 500 pages of prose (17,500 paragraphs made by
// LibreOffice, lettrino-engine/doc/bench/make_long_text.py), timed from the start of its process
// until its view paints the first tile and until the layout is complete. The program's probe
// variable (OFFICINA_FIRST_TILE_PROBE=layout) makes it report both moments on the machine's
// monotonic clock and end after the second.
//
// Beside it, in the same run, LibreOffice converts the same file to PDF headless
// (soffice --headless --convert-to pdf) with a profile of its own, warmed by one untimed conversion.
// Reported: the times to the first tile and to the complete layout, the program's peak resident
// size and processor time, LibreOffice's conversion time, processor time and peak resident size, and
// how many times sooner the first tile shows than LibreOffice converts (the goal is ten, with less
// memory).
//
// OFFICINA_BENCH_DOC names another document.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "testsupport/FirstTileRun.h"
#include "testsupport/OracleCache.h"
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
constexpr char kBench[] = "lettrino";

// The long document, made once by LibreOffice and kept in the oracle cache.
std::string Document() {
  const char* given = std::getenv("OFFICINA_BENCH_DOC");
  if (given != nullptr && *given != '\0') return given;
  // The script finds the shared office session of the test support on the module path.
  ::setenv("PYTHONPATH", (officina::test::SourceDir() + "/testsupport").c_str(), 1);
  const std::string folder = officina::test::RunPythonCachedFolder(
      officina::test::SourceDir() + "/lettrino-engine/doc/bench/make_long_text.py",
      {officina::test::kOracleOutputFolder, "17500"});
  return folder.empty() ? std::string() : folder + "/long_text.doc";
}

void BM_ProgramFirstTileAndLayout(benchmark::State& state) {
  const std::string document = Document();
  if (document.empty() || !std::ifstream(document).good()) {
    state.SkipWithError("the document could not be made (needs libreoffice-writer and python3-uno)");
    return;
  }
  const std::string scratch = BenchFolder(kBench, "program");
  const std::map<std::string, std::string> environment = ProbedProgramEnvironment(scratch, "layout");
  double first_tile = 0, layout = 0, cpu = 0, peak = 0;
  for (auto _ : state) {
    const ProcessRun run = RunProcess({LETTRINO_PROGRAM, document}, environment, scratch + "/program.log");
    const long long shown = ProbeMoment(run.output, "first tile shown");
    const long long complete = ProbeMoment(run.output, "layout complete");
    if (run.status != 0 || shown == 0 || complete == 0) {
      state.SkipWithError(("the program did not show and lay out the document (status " +
                           std::to_string(run.status) + ")")
                              .c_str());
      return;
    }
    const double seconds = static_cast<double>(shown - run.started) * kNano;
    state.SetIterationTime(seconds);
    first_tile += seconds;
    layout += static_cast<double>(complete - run.started) * kNano;
    cpu += run.cpu_s;
    peak = std::max(peak, run.peak_mb);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["first_tile_s"] = first_tile / runs;
  state.counters["layout_complete_s"] = layout / runs;
  state.counters["whole_run_cpu_s"] = cpu / runs;
  state.counters["peak_MB"] = peak;
  const Conversion office = LibreOfficeConversion(kBench, document, "pdf");
  if (!office.done) return;
  state.counters["lo_convert_s"] = office.seconds;
  state.counters["lo_convert_cpu_s"] = office.cpu_s;
  state.counters["lo_peak_MB"] = office.peak_mb;
  state.counters["times_sooner"] = office.seconds / (first_tile / runs);
}

}  // namespace

BENCHMARK(BM_ProgramFirstTileAndLayout)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
