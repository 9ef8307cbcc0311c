// Reading part streams and python's view of the fixtures' entries, for the package tests.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/IBrmStream.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lanternarium::pptx_test {

// The stream's bytes from its start (or, with fromStart false, from where it stands) to its end.
inline std::string StreamText(IBrmStream* stream, bool fromStart = true) {
  if (fromStart && stream->Seek(0, IBrmStream::kFromStart) != NO_ERROR) return "(seek failed)";
  std::string out;
  char buffer[333];
  for (;;) {
    unsigned got = 0;
    const BrmResult result = stream->Read(sizeof buffer, buffer, &got);
    out.append(buffer, got);
    if ((result != NO_ERROR && result != vfileErrEOF) || got == 0) break;
  }
  return out;
}

// file -> entry -> bytes, as python's zipfile reads them (pptx_entries.py, run once for all files).
inline std::map<std::string, std::map<std::string, std::string>> PythonEntries(const std::vector<std::string>& files) {
  std::string output;
  officina::test::RunPythonCached(officina::test::SourceDir() + "/lanternarium-engine/pptx/tests/pptx_entries.py",
                                  files, &output);
  std::map<std::string, std::map<std::string, std::string>> entries;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string tag, file, name, hex, bytes;
    fields >> tag >> file >> name >> hex;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    entries[file][name] = bytes;
  }
  return entries;
}

}  // namespace lanternarium::pptx_test
