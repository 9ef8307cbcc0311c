// Drawing every slide of a LibreOffice-made presentation of 1,000 slides (made by
// ppt-slide/bench/make_thousand_slides.py) at 1024 × 768 into a pixel buffer, beside LibreOffice
// converting the same file to PDF in the same run. Both report the time per slide and their peak
// resident size ("peak_mb", the renderer's from a child process that opens and draws once). Goal: ten
// times faster per slide than LibreOffice.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "lanternarium-engine/model/ISlide.h"
#include "lanternarium-engine/ppt/DPowerPointFile.h"
#include "lanternarium-engine/render/DPowerPointSlideRendering.h"
#include "package/tests/FakeExtender.h"
#include "platform/canvas/DCanvasOrlaCairo.h"
#include "platform/core/VFile.h"
#include "testsupport/FirstTileRun.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace slide_render_bench {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// The presentation, or "" when LibreOffice is absent or failed.
std::string Presentation() {
  static const std::string folder = [] {
    if (!officina::test::LibreOfficeAvailable()) return std::string();
    ::setenv("PYTHONPATH", (officina::test::SourceDir() + "/testsupport").c_str(), 1);
    return officina::test::RunPythonCachedFolder(
        officina::test::SourceDir() + "/lanternarium-engine/ppt-slide/bench/make_thousand_slides.py",
        {officina::test::kOracleOutputFolder});
  }();
  return folder.empty() ? std::string() : folder + "/thousand_slides.ppt";
}

// Opens the presentation and draws every slide; the number drawn, or -1 on a failure.
long DrawAll(const std::string& path) {
  officina::test::FakeExtender extender;
  VFile file;
  file.Init(path.c_str());
  lanternarium::DPowerPointFile model;
  if (model.OpenFile(&file, &extender) != NO_ERROR) return -1;
  lanternarium::DPowerPointSlideRendering rendering;
  auto* canvas = new DCanvasOrlaCairo();
  long drawn = canvas->InitCanvas(kCanvasTypeImage, DRect{0, 0, kWidth, kHeight}, 32, nullptr) == NO_ERROR ? 0 : -1;
  uint16_t count = 0;
  model.GetSlideCount(&count, true);
  for (uint16_t k = 0; drawn >= 0 && k < count; ++k) {
    uint32_t id = 0;
    lanternarium::ISlide* slide = nullptr;
    if (model.GetSlideID(k, &id, true) != NO_ERROR || model.GetSlide(id, &slide) != NO_ERROR) {
      drawn = -1;
      break;
    }
    if (rendering.Init(nullptr, &model, slide) != NO_ERROR || rendering.SetTarget(canvas, kWidth, kHeight) != NO_ERROR ||
        rendering.RenderSlideThruTransitions() != NO_ERROR) {
      drawn = -1;
    } else {
      ++drawn;
    }
    slide->Release();
  }
  canvas->ReleaseCanvas();
  model.CloseFile();
  return drawn;
}

double ChildPeakMb(const std::string& path) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(DrawAll(path) > 0 ? 0 : 1);
  int status = 0;
  struct rusage usage = {};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return 0;
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

void RendererDrawsEverySlide(benchmark::State& state) {
  const std::string path = Presentation();
  if (path.empty()) {
    state.SkipWithError("LibreOffice did not make the presentation");
    return;
  }
  long drawn = 0;
  for (auto _ : state) {
    drawn = DrawAll(path);
    if (drawn <= 0) {
      state.SkipWithError("the presentation did not open or draw");
      return;
    }
  }
  state.counters["slides"] = static_cast<double>(drawn);
  state.counters["per_slide"] =
      benchmark::Counter(static_cast<double>(drawn), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
  state.counters["peak_mb"] = ChildPeakMb(path);
}
BENCHMARK(RendererDrawsEverySlide)->Unit(benchmark::kMillisecond);

void LibreOfficeConvertsToPdf(benchmark::State& state) {
  const std::string path = Presentation();
  if (path.empty()) {
    state.SkipWithError("LibreOffice did not make the presentation");
    return;
  }
  officina::test::Conversion conversion;
  for (auto _ : state) {
    conversion = officina::test::LibreOfficeConversion("slide-render", path, "pdf");
    if (!conversion.done) {
      state.SkipWithError("LibreOffice did not convert the presentation");
      return;
    }
    state.SetIterationTime(conversion.seconds);
  }
  state.counters["per_slide_s"] = conversion.seconds / 1000;
  state.counters["peak_mb"] = conversion.peak_mb;
}
BENCHMARK(LibreOfficeConvertsToPdf)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace slide_render_bench

BENCHMARK_MAIN();
