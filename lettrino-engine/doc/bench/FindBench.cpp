// Every match of a frequent word through a whole find cycle over a LibreOffice-made document of
// 5,000 paragraphs (about 400,000 characters), beside LibreOffice's findAll of the same word in the
// same file in the same run (goal: faster). Both report the matches they count.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/doc/bench/OpenDocs.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace find_bench {

constexpr char kWord[] = "the";
constexpr unsigned kComplete = 4;
constexpr unsigned kFound = 0;
constexpr unsigned kMatchCase = 1;

const std::string& LongText() {
  static const std::string path = [] {
    if (!officina::test::LibreOfficeAvailable()) return std::string();
    // The scripts find the shared office session of the test support on the module path.
    ::setenv("PYTHONPATH", (officina::test::SourceDir() + "/testsupport").c_str(), 1);
    const std::string folder = officina::test::RunPythonCachedFolder(
        officina::test::SourceDir() + "/lettrino-engine/doc/bench/make_long_text.py",
        {officina::test::kOracleOutputFolder});
    return folder.empty() ? std::string() : folder + "/long_text.doc";
  }();
  return path;
}

// The long text opened in a working folder of its own, with the word to look for; closed when it goes.
struct OpenedLongText {
  OpenedLongText() : extender(officina::test::MakeTempDir()) {
    file.Init(LongText().c_str());
    unsigned flags = 0;
    opened = !LongText().empty() && model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags) == NO_ERROR &&
             word.Copy(kWord, VString::kEncodingWindows1252) == NO_ERROR;
  }
  ~OpenedLongText() { model.CloseFile(); }

  lettrino::test::FakeExtender extender;
  VFile file;
  lettrino::DWordModel model;
  VString word;
  bool opened = false;
};

void FindEveryMatch(benchmark::State& state) {
  OpenedLongText doc;
  if (!doc.opened) {
    state.SkipWithError("the document was not made or did not open");
    return;
  }
  lettrino::DWordModel& model = doc.model;
  const VString& word = doc.word;
  size_t found = 0;
  for (auto _ : state) {
    found = 0;
    // Procedure flags 0: each call runs on through the phases until a match or the cycle's end.
    if (model.InitializeFindReplace(0, 0) != NO_ERROR ||
        model.SetFindReplaceParameters(&word, nullptr, kMatchCase) != NO_ERROR) {
      state.SkipWithError("the find did not start");
      return;
    }
    for (unsigned status = kFound; status != kComplete;) {
      if (model.FindNext(&status) != NO_ERROR) {
        state.SkipWithError("a find failed");
        return;
      }
      found += status == kFound ? 1 : 0;
    }
    model.EndFindReplace();
  }
  state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(FindEveryMatch)->Unit(benchmark::kMillisecond);

// The same matches marked by one multi-find over the whole main story (the view's highlight of every
// match), which should cost no more than the find cycle.
void MultiFindEveryMatch(benchmark::State& state) {
  OpenedLongText doc;
  unsigned start = 0, end = 0;
  if (!doc.opened || doc.model.GetDomainRange(lettrino::kDomainMain, &start, &end) != NO_ERROR) {
    state.SkipWithError("the document was not made or did not open");
    return;
  }
  lettrino::DWordModel& model = doc.model;
  unsigned found = 0;
  for (auto _ : state) {
    unsigned first = 0, last = end - start;
    ltn_find_result* results = nullptr;
    if (model.MultiFind(doc.word, lettrino::kDomainMain, &first, &last, &results, &found) != NO_ERROR ||
        model.EndMultiFind() != NO_ERROR) {
      state.SkipWithError("the multi-find failed");
      return;
    }
  }
  state.counters["found"] = found;
}
BENCHMARK(MultiFindEveryMatch)->Unit(benchmark::kMillisecond);

// The findAll call alone is timed (the script reports it); the office's start and the loading are not.
void LibreOfficeFindAll(benchmark::State& state) {
  if (LongText().empty()) {
    state.SkipWithError("LibreOffice did not make the document");
    return;
  }
  lettrino_doc_bench::TimeLibreOfficeSearch(state, {LongText(), kWord}, "found");
}
BENCHMARK(LibreOfficeFindAll)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

}  // namespace find_bench
