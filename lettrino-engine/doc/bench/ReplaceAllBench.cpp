// Replace-all of a frequent word in the LibreOffice-made 10 MB Word 97-2003 document (made by
// make_open_docs.py) as a whole process: open, every "the" replaced by "that" through the find cycle's
// replace-all (procedure flags 0: one call runs through every phase), the document saved as a copy
// and closed. Beside it LibreOffice's replaceAll of the same word in the same file in the same run,
// the replaceAll call alone timed (goal: faster). Both report the replacements they count.
#include <benchmark/benchmark.h>

#include <string>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/doc/bench/OpenDocs.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace replace_all_bench {

constexpr char kWord[] = "the";
constexpr char kReplacement[] = "that";
constexpr unsigned kComplete = 4;
constexpr unsigned kMatchCase = 1;

BrmResult OpenReplaceAllSave(const std::string& path, const std::string& copy, unsigned* replaced) {
  lettrino_doc_bench::BenchDocument doc(path, copy);
  lettrino::DWordModel& model = doc.model;
  VString word, replacement;
  BrmResult rc = doc.opened;
  if (rc == NO_ERROR) rc = word.Copy(kWord, VString::kEncodingWindows1252);
  if (rc == NO_ERROR) rc = replacement.Copy(kReplacement, VString::kEncodingWindows1252);
  if (rc == NO_ERROR) rc = model.InitializeFindReplace(0, 0);
  if (rc == NO_ERROR) rc = model.SetFindReplaceParameters(&word, &replacement, kMatchCase);
  unsigned status = 0;
  // The count grows across calls until the final report.
  while (rc == NO_ERROR && status != kComplete) rc = model.ReplaceAll(&status, replaced);
  if (rc == NO_ERROR) rc = model.EndFindReplace();
  return doc.SaveCopyAndClose(rc);
}

void ModelReplacesAllAndSaves(benchmark::State& state) {
  const std::string path = lettrino_doc_bench::OpenDocument(10);
  if (path.empty()) {
    state.SkipWithError("LibreOffice did not make the document");
    return;
  }
  const std::string copy = officina::test::MakeTempDir() + "/copy.doc";
  unsigned replaced = 0;
  for (auto _ : state) {
    if (OpenReplaceAllSave(path, copy, &replaced) != NO_ERROR) {
      state.SkipWithError("the replace-all failed");
      return;
    }
  }
  state.counters["replaced"] = replaced;
}
BENCHMARK(ModelReplacesAllAndSaves)->Unit(benchmark::kMillisecond);

// The replaceAll call alone is timed (the script reports it); the office's start and the loading are not.
void LibreOfficeReplaceAll(benchmark::State& state) {
  const std::string path = lettrino_doc_bench::OpenDocument(10);
  if (path.empty()) {
    state.SkipWithError("LibreOffice did not make the document");
    return;
  }
  lettrino_doc_bench::TimeLibreOfficeSearch(state, {path, kWord, kReplacement}, "replaced");
}
BENCHMARK(LibreOfficeReplaceAll)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace replace_all_bench
