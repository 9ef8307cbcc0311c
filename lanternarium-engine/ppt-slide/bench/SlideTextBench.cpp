// Opening a LibreOffice-made presentation of 1,000 slides (made by make_thousand_slides.py) and reading
// every slide's text blocks, text boxes included, and every notes page, beside catppt reading the same
// file in the same run. The model opens alone (0), reads the first 100 slides and all 1,000; each run
// reports its peak resident size ("peak_mb", the model's from a child process that opens and reads
// once). Goals: no slower than catppt, and a peak that does not grow with the number of slides read.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "lanternarium-engine/model/ISlide.h"
#include "lanternarium-engine/ppt/DPowerPointFile.h"
#include "package/tests/FakeExtender.h"
#include "platform/core/VFile.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/ProcessRun.h"
#include "testsupport/TestSupport.h"

namespace slide_text_bench {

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

struct ReadCounts {
  size_t slides = 0;
  size_t blocks = 0;
  size_t characters = 0;
};

BrmResult ReadSlide(lanternarium::DPowerPointFile* model, uint32_t id, ReadCounts* counts) {
  lanternarium::ISlide* slide = nullptr;
  BrmResult rc = model->GetSlide(id, &slide);
  if (rc == NO_ERROR) rc = slide->AddTextboxesAsTextBlocks();
  uint32_t blocks = 0;
  if (rc == NO_ERROR) rc = slide->GetTextBlockCount(&blocks);
  for (uint32_t k = 0; rc == NO_ERROR && k < blocks; ++k) {
    uint16_t* text = nullptr;
    uint32_t length = 0;
    rc = slide->GetTextBlockText(k, &text, &length);
    delete[] text;
    counts->characters += length;
    ++counts->blocks;
  }
  uint16_t* notes = nullptr;
  uint32_t length = 0;
  if (rc == NO_ERROR) rc = slide->GetNote(&notes, &length);
  delete[] notes;
  counts->characters += length;
  if (slide != nullptr) slide->Release();
  ++counts->slides;
  return rc;
}

// Opens the presentation in a working folder of its own and reads its first slides.
BrmResult OpenAndRead(const std::string& path, unsigned slides, ReadCounts* counts) {
  officina::test::FakeExtender extender;
  VFile file;
  file.Init(path.c_str());
  lanternarium::DPowerPointFile model;
  BrmResult rc = model.OpenFile(&file, &extender);
  const unsigned count = std::min(slides, model.SlideList().GetCount());
  for (unsigned k = 0; rc == NO_ERROR && k < count; ++k) rc = ReadSlide(&model, model.SlideList()[k].atom.slideId, counts);
  const BrmResult closed = model.CloseFile();
  return rc == NO_ERROR ? closed : rc;
}

// The peak resident size in MB of a child process that opens and reads once; 0 when it failed.
double ChildPeakMb(const std::string& path, unsigned slides) {
  const pid_t child = ::fork();
  if (child == 0) {
    ReadCounts counts;
    ::_exit(OpenAndRead(path, slides, &counts) == NO_ERROR ? 0 : 1);
  }
  int status = 0;
  struct rusage usage = {};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return 0;
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

void ModelReadsSlides(benchmark::State& state) {
  const std::string path = Presentation();
  if (path.empty()) {
    state.SkipWithError("LibreOffice did not make the presentation");
    return;
  }
  const auto slides = static_cast<unsigned>(state.range(0));
  ReadCounts counts;
  for (auto _ : state) {
    counts = ReadCounts();
    if (OpenAndRead(path, slides, &counts) != NO_ERROR) {
      state.SkipWithError("the presentation did not open or read");
      return;
    }
  }
  state.counters["slides"] = static_cast<double>(counts.slides);
  state.counters["blocks"] = static_cast<double>(counts.blocks);
  state.counters["characters"] = static_cast<double>(counts.characters);
  state.counters["peak_mb"] = ChildPeakMb(path, slides);
}
BENCHMARK(ModelReadsSlides)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void CatpptReadsTheFile(benchmark::State& state) {
  const std::string path = Presentation();
  if (path.empty()) {
    state.SkipWithError("LibreOffice did not make the presentation");
    return;
  }
  double peak = 0;
  for (auto _ : state) {
    const officina::test::ProcessRun run = officina::test::RunProcess({"catppt", "-d", "utf-8", path}, {}, "/dev/null");
    if (run.status != 0) {
      state.SkipWithError("catppt failed");
      return;
    }
    state.SetIterationTime(static_cast<double>(run.ended - run.started) / 1e9);
    peak = std::max(peak, run.peak_mb);
  }
  state.counters["peak_mb"] = peak;
}
BENCHMARK(CatpptReadsTheFile)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace slide_text_bench

BENCHMARK_MAIN();
