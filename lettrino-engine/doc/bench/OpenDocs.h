// The benchmarks' LibreOffice-made Word 97-2003 documents of about 1 MB and 10 MB of prose (made once by
// make_open_docs.py and cached with the oracle outputs), and LibreOffice's timed search in a document.
#pragma once

#include <stdlib.h>

#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "platform/core/VFile.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino_doc_bench {

// The document of about that many megabytes (1 or 10), or "" when LibreOffice is absent or failed.
inline std::string OpenDocument(int64_t megabytes) {
  static const std::string folder = [] {
    if (!officina::test::LibreOfficeAvailable()) return std::string();
    // The script finds the shared office session of the test support on the module path.
    ::setenv("PYTHONPATH", (officina::test::SourceDir() + "/testsupport").c_str(), 1);
    return officina::test::RunPythonCachedFolder(
        officina::test::SourceDir() + "/lettrino-engine/doc/bench/make_open_docs.py", {officina::test::kOracleOutputFolder});
  }();
  if (folder.empty()) return std::string();
  return folder + (megabytes == 1 ? "/open_1mb.doc" : "/open_10mb.doc");
}

// A document opened by the binary model in a working folder of its own, and the copy it is saved as.
struct BenchDocument {
  BenchDocument(const std::string& path, const std::string& copyPath) : extender(officina::test::MakeTempDir()) {
    file.Init(path.c_str());
    copy.Init(copyPath.c_str());
    unsigned flags = 0;
    opened = model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags);
  }
  // After a run that ended with rc: saved as the copy unless it failed, then closed; the first failure.
  BrmResult SaveCopyAndClose(BrmResult rc) {
    if (rc == NO_ERROR) rc = model.CopyFileAs(&copy);
    const BrmResult closed = model.CloseFile();
    return rc == NO_ERROR ? closed : rc;
  }

  lettrino::test::FakeExtender extender;
  VFile file, copy;
  lettrino::DWordModel model;
  BrmResult opened = NO_ERROR;
};

// LibreOffice's findAll of a word in a document, or with a replacement its replaceAll, through
// lo_find_all_time.py: each iteration's time is that call's alone (not the office's start or the
// loading), and the counter gets the matches or replacements it reports.
inline void TimeLibreOfficeSearch(benchmark::State& state, const std::vector<std::string>& args, const char* counter) {
  const std::string script = officina::test::SourceDir() + "/lettrino-engine/doc/bench/lo_find_all_time.py";
  double count = 0;
  for (auto _ : state) {
    std::string out;
    double seconds = 0;
    const int status = officina::test::RunPython(script, args, &out);
    std::istringstream answer(out);
    if (status != 0 || !(answer >> count >> seconds)) {
      state.SkipWithError("LibreOffice's search failed");
      return;
    }
    state.SetIterationTime(seconds);
  }
  state.counters[counter] = count;
}

}  // namespace lettrino_doc_bench
