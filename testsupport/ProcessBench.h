// What the benchmarks that time whole processes share: the drawing child's answer, its canvas
// written to standard output as a binary PPM, one timed run of a process per iteration, and the
// main of a program that is its own drawing child. For benchmark programs only (it needs Google
// Benchmark).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/RGBValue.h"
#include "testsupport/ProcessRun.h"
#include "testsupport/TestSupport.h"

namespace officina::test {

// Writes the canvas's top width x height pixels to out as a binary PPM, row by row.
template <typename Canvas>
void WriteCanvasPpm(Canvas* canvas, int width, int height, std::FILE* out) {
  std::fprintf(out, "P6\n%d %d\n255\n", width, height);
  std::vector<DRGBValue> row(static_cast<size_t>(width));
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    unsigned count = static_cast<unsigned>(width);
    canvas->GetHorizontalScanLine(static_cast<unsigned>(y), 0, &count, row.data());
    for (int x = 0; x < width; ++x) {
      rgb[3 * x] = row[x].red;
      rgb[3 * x + 1] = row[x].green;
      rgb[3 * x + 2] = row[x].blue;
    }
    std::fwrite(rgb.data(), 1, rgb.size(), out);
  }
}

// Runs argv once per iteration, its output going to log, timing each run's wall time; reports the
// processor time per run ("cpu_s") and the largest peak resident size ("peak_mb"). A run that fails
// ends the benchmark with an error.
inline void MeasureProcessRuns(benchmark::State& state, const std::vector<std::string>& argv, const std::string& log) {
  double cpu = 0, peak = 0;
  for (auto _ : state) {
    const ProcessRun run = RunProcess(argv, {}, log);
    if (run.status != 0) {
      state.SkipWithError(("the process ended with status " + std::to_string(run.status)).c_str());
      return;
    }
    state.SetIterationTime(static_cast<double>(run.ended - run.started) * 1e-9);
    cpu += run.cpu_s;
    peak = std::max(peak, run.peak_mb);
  }
  state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
  state.counters["peak_mb"] = peak;
}

// The main of a benchmark program that is its own drawing child: started with flag and a picture it
// runs child on the picture and ends with its status; without the corpus it says there is nothing to
// draw; else it runs the benchmarks.
inline int DrawingBenchMain(int argc, char** argv, const char* flag, int (*child)(const std::string&)) {
  if (argc == 3 && std::string(argv[1]) == flag) return child(argv[2]);
  if (CorpusDir().empty()) {
    std::fprintf(stderr, "no corpus in ../shared/corpus: nothing to draw\n");
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace officina::test
