// The opening benchmark's workbook (rows of 20 columns made by LibreOffice), made once per build.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "testsupport/TestSupport.h"

inline std::string BenchWorkbook(int rows) {
  const std::string path = std::string(OFFICINA_BINARY_DIR) + "/bench-open-" + std::to_string(rows) + "x20.xls";
  if (!std::ifstream(path).good()) {
    std::string out;
    officina::test::RunPython(officina::test::SourceDir() + "/cellarium-engine/open/bench/make_bench_workbook.py",
                              {path, std::to_string(rows)}, &out);
  }
  return path;
}
