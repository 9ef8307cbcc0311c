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
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "testsupport/ProcessRun.h"
#include "testsupport/TestSupport.h"

namespace {

using officina::test::MonotonicNanoseconds;
using officina::test::ProcessRun;
using officina::test::RunProcess;

constexpr double kNano = 1e-9;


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

// A fresh private folder inside the build tree.
std::string Folder(const std::string& name) {
  const std::filesystem::path path = std::filesystem::path(OFFICINA_BINARY_DIR) / "bench-first-tile" / name;
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
  std::filesystem::create_directories(path, ignored);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);
  return path.string();
}

struct Conversion {
  double seconds = 0;
  double cpu_s = 0;
  double peak_mb = 0;
  bool done = false;
};

// LibreOffice converting the workbook to CSV, timed once per workbook after one untimed warming run.
Conversion LibreOfficeConversion(const std::string& workbook) {
  static std::map<std::string, Conversion> conversions;
  auto found = conversions.find(workbook);
  if (found != conversions.end()) return found->second;
  const std::string profile = Folder("lo-profile");
  const std::string out = Folder("lo-out");
  const std::vector<std::string> argv{"soffice", "--headless", "--norestore", "--nologo",
                                      "-env:UserInstallation=file://" + profile, "--convert-to", "csv",
                                      "--outdir", out, workbook};
  const std::map<std::string, std::string> environment{{"HOME", Folder("lo-home")}};
  RunProcess(argv, environment, out + "/warm.log");
  const ProcessRun run = RunProcess(argv, environment, out + "/timed.log");
  Conversion conversion;
  conversion.done = run.status == 0;
  conversion.seconds = static_cast<double>(run.ended - run.started) * kNano;
  conversion.cpu_s = run.cpu_s;
  conversion.peak_mb = run.peak_mb;
  conversions[workbook] = conversion;
  return conversion;
}

// The moment the probe reported, or 0 when it did not.
long long FirstTileMoment(const std::string& output) {
  const char kLine[] = "first tile shown ";
  const size_t at = output.rfind(kLine);
  return at == std::string::npos ? 0 : std::atoll(output.c_str() + at + sizeof(kLine) - 1);
}

void BM_ProgramFirstTile(benchmark::State& state) {
  const std::string workbook = Workbook();
  if (!std::ifstream(workbook).good()) {
    state.SkipWithError("the workbook could not be made (needs libreoffice-calc and python3-uno)");
    return;
  }
  const std::string scratch = Folder("program");
  const std::map<std::string, std::string> environment{
      {"QT_QPA_PLATFORM", "offscreen"},
      {"OFFICINA_FIRST_TILE_PROBE", "1"},
      {"HOME", scratch},
      {"XDG_CONFIG_HOME", scratch + "/.config"},
      {"XDG_RUNTIME_DIR", scratch},
      {"TMPDIR", scratch},
      {"OFFICINA_WORK_DIR", scratch},
      {"OFFICINA_DOCUMENTS_DIR", scratch},
      {"OFFICINA_OVERLAY_DIR", CELLARIUM_OVERLAY_DIR},
      {"OFFICINA_ICON_DIR", CELLARIUM_ICON_DIR},
      {"OFFICINA_FONT_DIR", "/usr/share/fonts/truetype/liberation"},
  };
  double first_tile = 0, whole = 0, cpu = 0, peak = 0;
  for (auto _ : state) {
    const ProcessRun run = RunProcess({CELLARIUM_PROGRAM, workbook}, environment, scratch + "/program.log");
    const long long shown = FirstTileMoment(run.output);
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
  const Conversion office = LibreOfficeConversion(workbook);
  if (!office.done) return;
  state.counters["lo_convert_s"] = office.seconds;
  state.counters["lo_convert_cpu_s"] = office.cpu_s;
  state.counters["lo_peak_MB"] = office.peak_mb;
  state.counters["times_sooner"] = office.seconds / (first_tile / runs);
}

}  // namespace

BENCHMARK(BM_ProgramFirstTile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
