// The number of every paragraph of a LibreOffice-made list of 10,000 items (each walked back through
// the paragraph-level cache to the list's start), beside LibreOffice converting the same file to
// text in the same run (goal: faster).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace {

// Made on the first call and kept for the whole run, so both benchmarks use the same file. An
// empty path means that LibreOffice is absent or the script gave no folder, and callers skip on
// it.
const std::string& Document() {
  static const std::string path = [] {
    if (!officina::test::LibreOfficeAvailable()) return std::string();
    // The script finds the shared office session of the test support on the module path.
    ::setenv("PYTHONPATH", (officina::test::SourceDir() + "/testsupport").c_str(), 1);
    const std::string folder = officina::test::RunPythonCachedFolder(
        officina::test::SourceDir() + "/lettrino-engine/doc/bench/make_long_list.py", {officina::test::kOracleOutputFolder});
    return folder.empty() ? std::string() : folder + "/long_list.doc";
  }();
  return path;
}

void NumberEveryParagraph(benchmark::State& state) {
  if (Document().empty()) {
    state.SkipWithError("LibreOffice did not make the document");
    return;
  }
  const std::string folder = officina::test::MakeTempDir();
  lettrino::test::FakeExtender extender(folder);
  VFile file;
  file.Init(Document().c_str());
  lettrino::DWordModel model;
  unsigned flags = 0, first = 0, last = 0;
  // Opening happens outside the timed loop, so only the walk over the paragraphs is measured.
  if (model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags) != NO_ERROR ||
      model.GetDomainRange(lettrino::kDomainMain, &first, &last) != NO_ERROR) {
    state.SkipWithError("the document did not open");
    return;
  }
  size_t numbered = 0;
  for (auto _ : state) {
    // Reset for each iteration, so the counter reports one pass over the document and not the sum
    // of all.
    numbered = 0;
    for (unsigned cp = first; cp < last;) {
      unsigned start = 0, end = 0;
      VString text;
      // The paragraph's format is fetched only for its bounds; the number is then asked for at the
      // paragraph's first position.
      if (model.GetParagraphFormat(lettrino::kDomainMain, cp, &start, &end, nullptr) != NO_ERROR ||
          model.GetAutoNumber(lettrino::kDomainMain, cp, &text, nullptr, nullptr, nullptr, nullptr) != NO_ERROR) {
        state.SkipWithError("a number failed");
        return;
      }
      numbered += text.GetNumChars() > 0 ? 1 : 0;
      // The end of one paragraph is the start of the next. The walk advances only if end lies past
      // cp.
      cp = end;
    }
    // Keeps the optimizer from discarding the count and the work behind it.
    benchmark::DoNotOptimize(numbered);
  }
  state.counters["numbered"] = static_cast<double>(numbered);
  model.CloseFile();
}
BENCHMARK(NumberEveryParagraph)->Unit(benchmark::kMillisecond);

void LibreOfficeToText(benchmark::State& state) {
  if (Document().empty()) {
    state.SkipWithError("LibreOffice did not make the document");
    return;
  }
  const std::string folder = officina::test::MakeTempDir();
  for (auto _ : state) {
    std::string out;
    // A profile in the temporary folder keeps this run apart from any office already open under
    // the user's own profile. The measured time covers the whole process, its start and loading
    // included.
    if (officina::test::RunCommand({"/usr/bin/soffice", "-env:UserInstallation=file://" + folder + "/profile", "--headless",
                                    "--convert-to", "txt:Text", "--outdir", folder, Document()},
                                   &out) != 0) {
      state.SkipWithError("LibreOffice failed");
      return;
    }
  }
}
// The count is fixed at two, since each iteration starts a complete office process.
BENCHMARK(LibreOfficeToText)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

// Defines main, so a program linked from several benchmark files can contain this macro only once.
BENCHMARK_MAIN();
