// Typing into LibreOffice-made Word 97-2003 documents of about 1 MB and 10 MB of text (made by
// make_open_docs.py), as a whole process: open, 2,000 characters typed one keystroke at a time in the
// middle of the main text (each word's change ended at its space), every change undone, every change
// redone, the document saved as a copy and closed. Beside it LibreOffice converts the same file to a
// Word 97-2003 document in the same run. Goals: the whole run shorter than LibreOffice's conversion;
// the time of a keystroke on the 10 MB document within 1.5 times that on the 1 MB one (the counter
// "us_per_key", wall time; "cpu_us_per_key", the process's CPU time, steadier on a loaded machine).
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <string>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/doc/bench/OpenDocs.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/tests/support/ChangeHistory.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/FirstTileRun.h"

namespace typing_bench {

constexpr unsigned kKeystrokes = 2000;
constexpr char kWords[] = "quick brown foxes jump over lazy dogs ";

// The document of the benchmark's argument (1 or 10 MB), or "" when LibreOffice is absent or failed.
std::string Document(int64_t megabytes) { return lettrino_doc_bench::OpenDocument(megabytes); }

struct TypingRun {
  BrmResult rc = NO_ERROR;
  double typingSeconds = 0;
  double typingCpuSeconds = 0;
};

// The process's CPU time in seconds (the keystroke figure on a loaded machine).
double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Types kKeystrokes characters at the caret, one SetText each; a space ends the word's change.
BrmResult TypeKeystrokes(lettrino::DWordModel* model) {
  const std::string words = kWords;
  for (unsigned k = 0; k < kKeystrokes; ++k) {
    const char c = words[k % words.size()];
    VString key;
    BrmResult rc = key.Copy(std::string(1, c).c_str(), VString::kEncodingWindows1252);
    if (rc == NO_ERROR) rc = model->SetText(&key, 0);
    if (rc == NO_ERROR && c == ' ') rc = model->EndLinkedChange();
    if (rc != NO_ERROR) return rc;
  }
  return model->EndLinkedChange();
}

TypingRun OpenTypeUndoRedoSave(const std::string& path, const std::string& copy) {
  TypingRun run;
  lettrino_doc_bench::BenchDocument doc(path, copy);
  lettrino::DWordModel& model = doc.model;
  BrmResult rc = doc.opened;
  unsigned start = 0, end = 0;
  if (rc == NO_ERROR) rc = model.GetDomainRange(lettrino::kDomainMain, &start, &end);
  const lettrino::DSelection middle{(end - start) / 2, (end - start) / 2};
  if (rc == NO_ERROR) rc = model.SetSelectionInternal(1, &middle, false);
  const auto typingStarted = std::chrono::steady_clock::now();
  const double cpuStarted = CpuSeconds();
  if (rc == NO_ERROR) rc = TypeKeystrokes(&model);
  run.typingSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - typingStarted).count();
  run.typingCpuSeconds = CpuSeconds() - cpuStarted;
  if (rc == NO_ERROR) rc = lettrino::test::UndoAll(&model);
  if (rc == NO_ERROR) rc = lettrino::test::RedoAll(&model);
  run.rc = doc.SaveCopyAndClose(rc);
  return run;
}

void ModelTypesUndoesRedoesAndSaves(benchmark::State& state) {
  const std::string path = Document(state.range(0));
  if (path.empty()) {
    state.SkipWithError("LibreOffice did not make the document");
    return;
  }
  const std::string copy = officina::test::MakeTempDir() + "/copy.doc";
  double typing = 0, typingCpu = 0;
  for (auto _ : state) {
    const TypingRun run = OpenTypeUndoRedoSave(path, copy);
    if (run.rc != NO_ERROR) {
      state.SkipWithError("the typing run failed");
      return;
    }
    typing += run.typingSeconds;
    typingCpu += run.typingCpuSeconds;
  }
  const double keys = static_cast<double>(state.iterations()) * kKeystrokes;
  state.counters["us_per_key"] = typing * 1e6 / keys;
  state.counters["cpu_us_per_key"] = typingCpu * 1e6 / keys;
}
BENCHMARK(ModelTypesUndoesRedoesAndSaves)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// One timed conversion after an untimed one that makes the office's profile.
void LibreOfficeConvertsToDoc(benchmark::State& state) {
  const std::string path = Document(state.range(0));
  if (path.empty()) {
    state.SkipWithError("LibreOffice did not make the document");
    return;
  }
  for (auto _ : state) {
    const officina::test::Conversion conversion =
        officina::test::LibreOfficeConversion("lettrino-typing", path, "doc:MS Word 97");
    if (!conversion.done) {
      state.SkipWithError("soffice failed");
      return;
    }
    state.SetIterationTime(conversion.seconds);
  }
}
BENCHMARK(LibreOfficeConvertsToDoc)->Arg(1)->Arg(10)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace typing_bench
