// Drawing a photograph 512 pixels wide, timed as a whole process: this program draws nature1.png and
// abstract2.jpg of the corpus onto a canvas of its own and writes the canvas as a PPM, and beside it,
// in the same run, ImageMagick does the same (convert FILE -resize 512x ppm:-). Reported per file: the
// wall time of each process, its processor time and its peak resident size. The goal: no slower than
// ImageMagick, with less memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/canvas/DCanvasOrlaCairo.h"
#include "platform/pictures/GraphicEntryPoints.h"
#include "testsupport/MemoryStream.h"
#include "testsupport/ProcessBench.h"
#include "testsupport/TestSupport.h"

namespace {

constexpr char kDrawFlag[] = "--draw";
constexpr int kWidth = 512;
const char* const kPictures[] = {"document/nature1.png", "document/abstract2.jpg"};

// The child: draws the picture kWidth pixels wide and writes the canvas to standard output as a PPM.
int DrawChild(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!officina::test::ReadFileBytes(path, &bytes)) return 2;
  officina::test::MemoryStream stream(bytes);
  const unsigned type = DetectGraphicType(&stream);
  unsigned width = 0, height = 0;
  BrmResult result = type == kGraphicPNG ? GetPNGGraphicInfo(&stream, &width, &height, nullptr)
                                         : GetJPGGraphicInfo(&stream, &width, &height, nullptr);
  if (result != NO_ERROR || width == 0) return 3;
  const int drawnHeight = static_cast<int>((static_cast<uint64_t>(height) * kWidth + width / 2) / width);
  auto* canvas = new DCanvasOrlaCairo();
  DRect dest = {0, 0, kWidth, drawnHeight};
  result = canvas->InitCanvas(kCanvasTypeImage, dest, 32, nullptr);
  DGraphicParams params = {};
  params.stream = &stream;
  params.destRect = &dest;
  if (result == NO_ERROR)
    result = type == kGraphicPNG ? RenderPNGGraphic(&params, canvas) : RenderJPGGraphic(&params, canvas);
  if (result == NO_ERROR) {
    officina::test::WriteCanvasPpm(canvas, kWidth, drawnHeight, stdout);
  }
  canvas->ReleaseCanvas();
  return result == NO_ERROR ? 0 : 4;
}

std::string Magick() {
  const std::string log = std::string(OFFICINA_BINARY_DIR) + "/bench-pictures-probe.log";
  return officina::test::RunProcess({"convert-im6.q16", "-version"}, {}, log).status == 0 ? "convert-im6.q16"
                                                                                          : "convert";
}

void Measure(benchmark::State& state, const std::vector<std::string>& argv) {
  officina::test::MeasureProcessRuns(state, argv, std::string(OFFICINA_BINARY_DIR) + "/bench-pictures.out");
}

void BM_DrawPicture(benchmark::State& state, const char* picture) {
  const std::string path = officina::test::CorpusDir() + "/" + picture;
  Measure(state, {"/proc/self/exe", kDrawFlag, path});
}

void BM_ImageMagickResize(benchmark::State& state, const char* picture) {
  const std::string path = officina::test::CorpusDir() + "/" + picture;
  Measure(state, {Magick(), path, "-resize", std::to_string(kWidth) + "x", "ppm:-"});
}

BENCHMARK_CAPTURE(BM_DrawPicture, nature1_png, kPictures[0])->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_ImageMagickResize, nature1_png, kPictures[0])
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_DrawPicture, abstract2_jpg, kPictures[1])->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_ImageMagickResize, abstract2_jpg, kPictures[1])
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

// Started with the draw flag and a picture, the program is the drawing child instead.
int main(int argc, char** argv) { return officina::test::DrawingBenchMain(argc, argv, kDrawFlag, DrawChild); }
