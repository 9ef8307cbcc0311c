// Opening a large word package (5,000 and 20,000 paragraphs of formatted runs with tables, footnotes,
// bookmarks and fields; make_large_package.py) through the .docx model and reading the whole main story,
// beside python3-docx opening the same package and reading every paragraph's text in the same run
// (goal: three times faster, with a peak memory that does not grow with the document). Each side
// reports its peak resident memory: the model's during its own runs, python3-docx's for its process.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace docx_load_bench {

// Characters asked for at a time.
constexpr unsigned kChunk = 4096;

std::string Package(int64_t paragraphs) {
  static const std::string folder = officina::test::RunPythonCachedFolder(
      officina::test::SourceDir() + "/lettrino-engine/docx/bench/make_large_package.py",
      {officina::test::kOracleOutputFolder});
  return folder.empty() ? std::string() : folder + "/large_" + std::to_string(paragraphs) + ".docx";
}

// The kernel's peak resident size of this process starts again from the current size.
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The peak resident size in kilobytes since the last reset.
double PeakMemoryKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, 6, "VmHWM:") == 0) return std::stod(line.substr(6));
  }
  return 0;
}

void OpenAndReadMainStory(benchmark::State& state) {
  const std::string path = Package(state.range(0));
  if (path.empty()) {
    state.SkipWithError("the package was not made");
    return;
  }
  const std::string folder = officina::test::MakeTempDir();
  lettrino::test::FakeExtender extender(folder);
  size_t characters = 0, paragraphs = 0;
  ResetPeakMemory();
  for (auto _ : state) {
    VFile file;
    file.Init(path.c_str());
    lettrino::DXmlWordModel model;
    unsigned flags = 0, first = 0, last = 0;
    if (model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags) != NO_ERROR ||
        model.GetDomainRange(lettrino::kDomainMain, &first, &last) != NO_ERROR) {
      state.SkipWithError("the package did not open");
      return;
    }
    characters = paragraphs = 0;
    for (unsigned cp = first; cp < last; cp += kChunk) {
      VString text;
      if (model.GetText(lettrino::kDomainMain, cp, last - cp < kChunk ? last - cp : kChunk, &text) != NO_ERROR) {
        state.SkipWithError("the text did not read");
        return;
      }
      for (unsigned i = 0; i < text.GetNumChars(); ++i) paragraphs += text.GetUCharAt(i) == 13 ? 1 : 0;
      characters += text.GetNumChars();
    }
    model.CloseFile();
  }
  state.counters["characters"] = static_cast<double>(characters);
  state.counters["paragraphs"] = static_cast<double>(paragraphs);
  state.counters["peak_MB"] = PeakMemoryKilobytes() / 1024;
}
BENCHMARK(OpenAndReadMainStory)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The script times its open and reading alone (the interpreter's start and imports are not timed).
void PythonDocxOpenAndRead(benchmark::State& state) {
  const std::string path = Package(state.range(0));
  if (path.empty() || !officina::test::PythonHasModules({"docx"})) {
    state.SkipWithError("no package or no python3-docx");
    return;
  }
  const std::string script = officina::test::SourceDir() + "/lettrino-engine/docx/bench/python_docx_read.py";
  double paragraphs = 0, characters = 0, seconds = 0, peak = 0;
  for (auto _ : state) {
    std::string out;
    const int status = officina::test::RunPython(script, {path}, &out);
    std::istringstream answer(out);
    if (status != 0 || !(answer >> paragraphs >> characters >> seconds >> peak)) {
      state.SkipWithError("python3-docx failed");
      return;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["characters"] = characters;
  state.counters["paragraphs"] = paragraphs;
  state.counters["peak_MB"] = peak / 1024;
}
BENCHMARK(PythonDocxOpenAndRead)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace docx_load_bench

BENCHMARK_MAIN();
