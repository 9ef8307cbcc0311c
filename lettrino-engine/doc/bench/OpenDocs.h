// The benchmarks' LibreOffice-made Word 97-2003 documents of about 1 MB and 10 MB of prose (made once by
// make_open_docs.py and cached with the oracle outputs).
#pragma once

#include <stdlib.h>

#include <string>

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

}  // namespace lettrino_doc_bench
