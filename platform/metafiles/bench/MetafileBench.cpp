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
#include "testsupport/ProcessBench.h"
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
    officina::test::WriteCanvasPpm(canvas, kWidth, kHeight, stdout);
  }
  canvas->ReleaseCanvas();
  return result == NO_ERROR ? 0 : 4;
}

void Measure(benchmark::State& state, const std::vector<std::string>& argv) {
  officina::test::MeasureProcessRuns(state, argv, std::string(OFFICINA_BINARY_DIR) + "/bench-metafiles.out");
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
int main(int argc, char** argv) { return officina::test::DrawingBenchMain(argc, argv, kDrawFlag, DrawChild); }
