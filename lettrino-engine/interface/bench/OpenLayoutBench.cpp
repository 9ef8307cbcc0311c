// A 500-page Word 97 document of generated text (make_bench_document.py, through LibreOffice) opened
// through the C interface and laid out as the program does (one pagination per view mode at 144 dpi,
// the engine's chunk size), its first 800 × 320 tile drawn after the first chunk: times to the first
// tile and to the complete layout, the longest chunk and the peak resident size; beside LibreOffice
// converting the same file to PDF (its own profile, warmed by one untimed conversion) in the same
// run. Goals: the first tile ten times sooner than LibreOffice converts, the complete layout twice as
// soon, less memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "lettrino-engine/interface/LtnInterface.h"
#include "platform/core/ResultCodes.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kFontFolder[] = "/usr/share/fonts/truetype/liberation";
constexpr ltn_result kComplete = wpViewErrPaginationComplete;
constexpr int32_t kTileWidth = 800;
constexpr int32_t kTileHeight = 320;

const std::string& Document() {
  static const std::string path = [] {
    if (!officina::test::LibreOfficeAvailable()) return std::string();
    // The script finds the shared office session of the test support on the module path.
    ::setenv("PYTHONPATH", (officina::test::SourceDir() + "/testsupport").c_str(), 1);
    const std::string folder = officina::test::RunPythonCachedFolder(
        officina::test::SourceDir() + "/lettrino-engine/interface/bench/make_bench_document.py",
        {officina::test::kOracleOutputFolder});
    return folder.empty() ? std::string() : folder + "/bench_document.doc";
  }();
  return path;
}

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double PeakResidentMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// One view mode's pagination as the program makes it: the main text 800 wide, the others 776 × 250.
ltn_pagination_settings SettingsOf(uint32_t mode) {
  const int32_t width = mode == 0 ? 800 : 776, height = mode == 0 ? 480 : 250;
  return ltn_pagination_settings{0, width, 1 << mode, height, width, 1, 144, 0};
}

void OpenLayOutAndDraw(benchmark::State& state) {
  if (Document().empty()) {
    state.SkipWithError("LibreOffice did not make the document");
    return;
  }
  setenv("OFFICINA_FALLBACK_FONT_DIR", kFontFolder, 1);
  const std::string base = officina::test::MakeTempDir();
  const std::u16string baseWide = officina::test::Wide(base), fontWide = officina::test::Wide(kFontFolder);
  const std::u16string path = officina::test::Wide(Document());
  std::vector<uint32_t> tile(static_cast<size_t>(kTileWidth) * kTileHeight);
  double firstTile = 0, layout = 0, longestChunk = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    ltn_file* file = nullptr;
    if (ltn_get_file_instance(officina::test::U16(fontWide), officina::test::U16(baseWide), &file) != 0 ||
        ltn_file_open_file(file, officina::test::U16(path), nullptr, nullptr, nullptr) != 0) {
      ltn_release_file_instance(&file);
      state.SkipWithError("the document did not open");
      return;
    }
    ltn_pagination* paginations[5] = {};
    ltn_result result = 0;
    for (uint32_t mode = 0; mode < 5 && result == 0; ++mode) {
      const ltn_pagination_settings settings = SettingsOf(mode);
      result = ltn_file_initialize_word_wrap_pagination(file, &settings, -1, &paginations[mode]);
    }
    longestChunk = 0;
    uint32_t progress = 0;
    bool drawn = false;
    for (uint32_t mode = 0; mode < 5 && result == 0; ++mode) {
      ltn_result chunk = 0;
      while (chunk == 0) {
        const Clock::time_point before = Clock::now();
        chunk = ltn_pagination_process_chunk(paginations[mode], &progress);
        longestChunk = std::max(longestChunk, Milliseconds(Clock::now() - before));
        if (!drawn && mode == 0) {
          result = ltn_pagination_render(paginations[0], LTN_VIEW_MODE_MAIN, 0, 0, tile.data(), kTileWidth,
                                         kTileHeight, nullptr);
          firstTile = Milliseconds(Clock::now() - start);
          drawn = true;
          if (result != 0) break;
        }
      }
      if (chunk != kComplete && chunk != wpViewErrViewIsEmpty) result = chunk;  // an empty view mode is done at once
    }
    layout = Milliseconds(Clock::now() - start);
    for (ltn_pagination*& pagination : paginations) ltn_release_pagination(&pagination);
    ltn_file_close_file(file);
    ltn_release_file_instance(&file);
    if (result != 0) {
      state.SkipWithError("the layout failed");
      return;
    }
  }
  state.counters["first_tile_ms"] = firstTile;
  state.counters["layout_ms"] = layout;
  state.counters["longest_chunk_ms"] = longestChunk;
  state.counters["peak_rss_mb"] = PeakResidentMegabytes();
}
BENCHMARK(OpenLayOutAndDraw)->Unit(benchmark::kMillisecond)->Iterations(2);

// LibreOffice's conversion of the same file to PDF; its peak resident size is the child's.
void LibreOfficeToPdf(benchmark::State& state) {
  if (Document().empty()) {
    state.SkipWithError("LibreOffice did not make the document");
    return;
  }
  const std::string folder = officina::test::MakeTempDir();
  const std::vector<std::string> convert = {"/usr/bin/soffice", "-env:UserInstallation=file://" + folder + "/profile",
                                            "--headless", "--convert-to", "pdf", "--outdir", folder, Document()};
  std::string out;
  if (officina::test::RunCommand(convert, &out) != 0) {  // warms the profile, untimed
    state.SkipWithError("LibreOffice failed");
    return;
  }
  for (auto _ : state) {
    if (officina::test::RunCommand(convert, &out) != 0) {
      state.SkipWithError("LibreOffice failed");
      return;
    }
  }
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  state.counters["peak_rss_mb"] = static_cast<double>(children.ru_maxrss) / 1024.0;
}
BENCHMARK(LibreOfficeToPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
