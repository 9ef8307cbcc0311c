// How soon the presentation program shows a long presentation's first slide: the program started on
// the offscreen platform with a presentation of 200 slides (a title and six bullets a slide, a picture
// on every tenth, made by LibreOffice: lanternarium-engine/view/bench/make_long_presentation.py, as
// .ppt and as .pptx), timed from the start of its process until its slide view paints the first
// slide. The program's probe variable (OFFICINA_FIRST_TILE_PROBE) makes it report that moment on the
// machine's monotonic clock and end.
//
// Beside it, in the same run, LibreOffice converts the same file to PDF headless with a profile of
// its own, warmed by one untimed conversion. Reported: the time to the first slide, the program's
// peak resident size and processor time, LibreOffice's conversion time, processor time and peak
// resident size, and how many times sooner the first slide shows than LibreOffice converts (the goal
// is twenty, with less memory).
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
constexpr char kBench[] = "lanternarium";

// The long presentation in the format given, made once by LibreOffice and kept in the oracle cache.
std::string Document(const std::string& suffix) {
  const char* given = std::getenv("OFFICINA_BENCH_DOC");
  if (given != nullptr && *given != '\0') return given;
  const std::string script = officina::test::SourceDir() + "/lanternarium-engine/view/bench/make_long_presentation.py";
  if (!std::ifstream(script).good()) return std::string();
  ::setenv("PYTHONPATH", (officina::test::SourceDir() + "/testsupport").c_str(), 1);
  const std::string folder = officina::test::RunPythonCachedFolder(script, {officina::test::kOracleOutputFolder});
  return folder.empty() ? std::string() : folder + "/long_presentation." + suffix;
}

void BM_ProgramFirstSlide(benchmark::State& state, const std::string& suffix) {
  const std::string document = Document(suffix);
  if (document.empty() || !std::ifstream(document).good()) {
    state.SkipWithError("the presentation could not be made (needs libreoffice-impress and python3-uno)");
    return;
  }
  const std::string scratch = BenchFolder(kBench, "program-" + suffix);
  const std::map<std::string, std::string> environment = ProbedProgramEnvironment(scratch, "1");
  double first_slide = 0, cpu = 0, peak = 0;
  for (auto _ : state) {
    const ProcessRun run = RunProcess({LANTERNARIUM_PROGRAM, document}, environment, scratch + "/program.log");
    const long long shown = ProbeMoment(run.output, "first tile shown");
    if (run.status != 0 || shown == 0) {
      state.SkipWithError(
          ("the program did not show the first slide (status " + std::to_string(run.status) + ")").c_str());
      return;
    }
    const double seconds = static_cast<double>(shown - run.started) * kNano;
    state.SetIterationTime(seconds);
    first_slide += seconds;
    cpu += run.cpu_s;
    peak = std::max(peak, run.peak_mb);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["first_slide_s"] = first_slide / runs;
  state.counters["whole_run_cpu_s"] = cpu / runs;
  state.counters["peak_MB"] = peak;
  const Conversion office = LibreOfficeConversion(kBench, document, "pdf");
  if (!office.done) return;
  state.counters["lo_convert_s"] = office.seconds;
  state.counters["lo_convert_cpu_s"] = office.cpu_s;
  state.counters["lo_peak_MB"] = office.peak_mb;
  state.counters["times_sooner"] = office.seconds / (first_slide / runs);
}

}  // namespace

BENCHMARK_CAPTURE(BM_ProgramFirstSlide, ppt, std::string("ppt"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_ProgramFirstSlide, pptx, std::string("pptx"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_MAIN();
