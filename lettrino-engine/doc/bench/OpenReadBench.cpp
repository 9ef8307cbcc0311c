// Opening LibreOffice-made Word 97-2003 documents of about 1 MB and 10 MB of text (made by
// make_open_docs.py) and reading them whole: the main story's text, every run's character format and
// every paragraph's format; beside antiword and LibreOffice converting the same files to text in the
// same run. Each reports its peak resident size ("peak_mb"): the model's comes from a child process
// that does one open and read. Goals: within twice antiword's time and a tenth of LibreOffice's; the
// 10 MB document's peak within 1.2 times the 1 MB document's (the model pages through working files).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/doc/bench/OpenDocs.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/ProcessRun.h"
#include "testsupport/TestSupport.h"

namespace open_read_bench {

constexpr int64_t kMegabytes[] = {1, 10};

// The document of that index, or "" when LibreOffice is absent or failed.
std::string Document(int64_t index) { return lettrino_doc_bench::OpenDocument(kMegabytes[index]); }

struct ReadCounts {
  size_t characters = 0;
  size_t runs = 0;
  size_t paragraphs = 0;
};

// Opens the document in a working folder of its own and reads its main story whole.
BrmResult OpenAndRead(const std::string& path, ReadCounts* counts) {
  lettrino::test::FakeExtender extender(officina::test::MakeTempDir());
  VFile file;
  file.Init(path.c_str());
  lettrino::DWordModel model;
  unsigned flags = 0;
  BrmResult rc = model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags);
  unsigned end = 0;
  if (rc == NO_ERROR) rc = model.GetDomainRange(lettrino::kDomainMain, nullptr, &end);
  for (unsigned cp = 0; rc == NO_ERROR && cp < end;) {
    VString text;
    const unsigned count = std::min(4096u, end - cp);
    rc = model.GetText(lettrino::kDomainMain, cp, count, &text);
    counts->characters += text.GetNumChars();
    cp += count;
  }
  for (unsigned cp = 0; rc == NO_ERROR && cp < end; ++counts->runs) {
    unsigned start = 0, stop = 0;
    lettrino::wdSmallCHP chp;
    rc = model.GetCharacterFormat(lettrino::kDomainMain, cp, &start, &stop, &chp);
    cp = std::max(stop, cp + 1);
  }
  for (unsigned cp = 0; rc == NO_ERROR && cp < end; ++counts->paragraphs) {
    unsigned start = 0, stop = 0;
    lettrino::wdSmallPAP pap;
    rc = model.GetParagraphFormat(lettrino::kDomainMain, cp, &start, &stop, &pap);
    cp = std::max(stop, cp + 1);
  }
  const BrmResult closed = model.CloseFile();
  return rc == NO_ERROR ? closed : rc;
}

// The peak resident size in MB of a child process that opens and reads the document once; 0 when it
// failed.
double ChildPeakMb(const std::string& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    ReadCounts counts;
    ::_exit(OpenAndRead(path, &counts) == NO_ERROR ? 0 : 1);
  }
  int status = 0;
  struct rusage usage = {};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return 0;
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

void ModelOpenAndRead(benchmark::State& state) {
  const std::string path = Document(state.range(0));
  if (path.empty()) {
    state.SkipWithError("LibreOffice did not make the documents");
    return;
  }
  ReadCounts counts;
  for (auto _ : state) {
    counts = ReadCounts();
    if (OpenAndRead(path, &counts) != NO_ERROR) {
      state.SkipWithError("the document did not open or read");
      return;
    }
  }
  state.counters["characters"] = static_cast<double>(counts.characters);
  state.counters["runs"] = static_cast<double>(counts.runs);
  state.counters["paragraphs"] = static_cast<double>(counts.paragraphs);
  state.counters["peak_mb"] = ChildPeakMb(path);
}
BENCHMARK(ModelOpenAndRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Times a program over the document; its peak resident size as a counter.
void TimeProgram(benchmark::State& state, const std::vector<std::string>& argv) {
  double peak = 0;
  for (auto _ : state) {
    const officina::test::ProcessRun run = officina::test::RunProcess(argv, {}, "/dev/null");
    if (run.status != 0) {
      state.SkipWithError((argv[0] + " failed").c_str());
      return;
    }
    state.SetIterationTime(static_cast<double>(run.ended - run.started) / 1e9);
    peak = std::max(peak, run.peak_mb);
  }
  state.counters["peak_mb"] = peak;
}

void AntiwordToText(benchmark::State& state) {
  const std::string path = Document(state.range(0));
  if (path.empty()) {
    state.SkipWithError("LibreOffice did not make the documents");
    return;
  }
  TimeProgram(state, {"antiword", "-w", "0", path});
}
BENCHMARK(AntiwordToText)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void LibreOfficeConvertsToText(benchmark::State& state) {
  const std::string path = Document(state.range(0));
  if (path.empty()) {
    state.SkipWithError("LibreOffice did not make the documents");
    return;
  }
  const std::string folder = officina::test::MakeTempDir();
  TimeProgram(state, {"soffice", "-env:UserInstallation=file://" + folder + "/profile", "--headless", "--convert-to",
                      "txt:Text", "--outdir", folder, path});
}
BENCHMARK(LibreOfficeConvertsToText)->Arg(0)->Arg(1)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace open_read_bench

