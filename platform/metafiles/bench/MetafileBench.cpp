// Playing santa.wmf of the corpus 1000 pixels wide, timed as a whole process: this program plays the
// picture onto a canvas of its own and writes the canvas as a PPM, and beside it, in the same run,
// libwmf's wmf2gd draws the same file at the same width into a PNG. Reported: the wall time of each
// process, its processor time and its peak resident size. The goal: no slower than wmf2gd.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/metafiles/MetafileEntryPoints.h"
#include "platform/metafiles/tests/PictureCanvas.h"
#include "testsupport/MemoryStream.h"
#include "testsupport/ProcessRun.h"
#include "testsupport/TestSupport.h"

namespace {

constexpr char kDrawFlag[] = "--draw";
constexpr int kWidth = 1000;
constexpr int kHeight = 1073;  // santa.wmf's window is 600 x 644 in proportion
constexpr char kPicture[] = "slideshow/santa.wmf";

// The child: plays the picture kWidth pixels wide and writes the canvas to standard output as a PPM.
int DrawChild(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!officina::test::ReadFileBytes(path, &bytes)) return 2;
  officina::test::MemoryStream stream(bytes);
  auto* canvas = new officina::metafiletest::PictureCanvas();
  DRect dest = {0, 0, kWidth, kHeight};
  BrmResult result = canvas->InitCanvas(kCanvasTypeImage, dest, 32, nullptr);
  std::vector<DRGBValue> row(kWidth, DRGBValue{0, 255, 255, 255});
  for (int y = 0; result == NO_ERROR && y < kHeight; ++y) canvas->SetHorizontalScanLine(y, 0, kWidth, row.data());
  DGraphicParams params = {};
  params.stream = &stream;
  params.destRect = &dest;
  if (result == NO_ERROR) result = RenderWMFGraphic(&params, canvas);
  if (result == NO_ERROR) {
    std::printf("P6\n%d %d\n255\n", kWidth, kHeight);
    std::vector<uint8_t> rgb(kWidth * 3);
    for (int y = 0; y < kHeight; ++y) {
      unsigned count = kWidth;
      canvas->GetHorizontalScanLine(y, 0, &count, row.data());
      for (int x = 0; x < kWidth; ++x) {
        rgb[3 * x] = row[x].red;
        rgb[3 * x + 1] = row[x].green;
        rgb[3 * x + 2] = row[x].blue;
      }
      std::fwrite(rgb.data(), 1, rgb.size(), stdout);
    }
  }
  canvas->ReleaseCanvas();
  return result == NO_ERROR ? 0 : 4;
}

void Measure(benchmark::State& state, const std::vector<std::string>& argv) {
  const std::string log = std::string(OFFICINA_BINARY_DIR) + "/bench-metafiles.out";
  double cpu = 0, peak = 0;
  for (auto _ : state) {
    const officina::test::ProcessRun run = officina::test::RunProcess(argv, {}, log);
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

void BM_PlaySanta(benchmark::State& state) {
  Measure(state, {"/proc/self/exe", kDrawFlag, officina::test::CorpusDir() + "/" + kPicture});
}

void BM_Wmf2gdSanta(benchmark::State& state) {
  const std::string out = std::string(OFFICINA_BINARY_DIR) + "/bench-metafiles-santa.png";
  Measure(state, {"wmf2gd", "--maxwidth=" + std::to_string(kWidth), "--maxheight=100000", "--maxpect", "-o", out,
                  officina::test::CorpusDir() + "/" + kPicture});
}

BENCHMARK(BM_PlaySanta)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Wmf2gdSanta)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

// Started with the draw flag and a picture, the program is the drawing child instead.
int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == kDrawFlag) return DrawChild(argv[2]);
  if (officina::test::CorpusDir().empty()) {
    std::fprintf(stderr, "no corpus in ../shared/corpus: nothing to draw\n");
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
