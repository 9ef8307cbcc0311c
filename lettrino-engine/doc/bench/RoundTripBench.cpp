// The round trip of a Word 97-2003 document of about 10 MB of text (made by make_open_docs.py): open,
// a word typed at the start, the first word made bold and red, the document written into a copy and
// closed; beside LibreOffice converting the same file to a Word 97-2003 document (its own profile,
// warmed by one untimed conversion) in the same run. Goal: ten times faster than LibreOffice.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/doc/bench/OpenDocs.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/tests/support/KilledSession.h"
#include "platform/core/VFile.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/ProcessRun.h"
#include "testsupport/TestSupport.h"

namespace round_trip_bench {

// The 10 MB document, or "" when LibreOffice is absent or failed.
std::string Document() { return lettrino_doc_bench::OpenDocument(10); }

BrmResult RoundTrip(const std::string& path, const std::string& copy) {
  lettrino_doc_bench::BenchDocument doc(path, copy);
  lettrino::DWordModel& model = doc.model;
  BrmResult rc = doc.opened;
  if (rc == NO_ERROR) rc = lettrino::test::TypeWord(&model, 1, true);
  const lettrino::DSelection first{0, 5};
  if (rc == NO_ERROR) rc = model.SetSelectionInternal(1, &first, false);
  lettrino::DCharFormat format;
  format.bold = 1;
  format.colour = 0xFF0000;
  format.SetAttributeChange(lettrino::DCharFormat::kBold, true);
  format.SetAttributeChange(lettrino::DCharFormat::kColour, true);
  if (rc == NO_ERROR) rc = model.SetCharacterFormat(&format);
  return doc.SaveCopyAndClose(rc);
}

void ModelRoundTrip(benchmark::State& state) {
  const std::string path = Document();
  if (path.empty()) {
    state.SkipWithError("LibreOffice did not make the document");
    return;
  }
  const std::string copy = officina::test::MakeTempDir() + "/copy.doc";
  for (auto _ : state) {
    if (RoundTrip(path, copy) != NO_ERROR) {
      state.SkipWithError("the round trip failed");
      return;
    }
  }
}
BENCHMARK(ModelRoundTrip)->Unit(benchmark::kMillisecond);

void LibreOfficeConvertsToDoc(benchmark::State& state) {
  const std::string path = Document();
  if (path.empty()) {
    state.SkipWithError("LibreOffice did not make the document");
    return;
  }
  const std::string folder = officina::test::MakeTempDir();
  const std::vector<std::string> argv = {"soffice", "-env:UserInstallation=file://" + folder + "/profile", "--headless",
                                         "--convert-to", "doc:MS Word 97", "--outdir", folder + "/out", path};
  // The profile is made by a first conversion, which is not timed.
  if (officina::test::RunProcess(argv, {}, "/dev/null").status != 0) {
    state.SkipWithError("soffice failed");
    return;
  }
  for (auto _ : state) {
    const officina::test::ProcessRun run = officina::test::RunProcess(argv, {}, "/dev/null");
    if (run.status != 0) {
      state.SkipWithError("soffice failed");
      return;
    }
    state.SetIterationTime(static_cast<double>(run.ended - run.started) / 1e9);
  }
}
BENCHMARK(LibreOfficeConvertsToDoc)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace round_trip_bench
