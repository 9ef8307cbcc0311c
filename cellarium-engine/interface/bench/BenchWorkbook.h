// The opening benchmark's workbook (rows of 20 columns made by LibreOffice), made once per build, and
// that workbook opened through the interface as the program opens it.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "cellarium-engine/interface/CelInterface.h"
#include "cellarium-engine/open/bench/BenchSupport.h"
#include "testsupport/TestSupport.h"

using officina::test::U16;
using officina::test::Wide;

// The large workbook the interface benchmarks share: 60,000 rows of 20 columns.
constexpr int kBenchRows = 60000;

inline std::string BenchWorkbook(int rows) {
  return officina::bench::MadeFile("bench-open-" + std::to_string(rows) + "x20.xls", "cellarium-engine/open/bench/make_bench_workbook.py", {std::to_string(rows)});
}

struct BenchDocument {
  std::string dir = officina::test::MakeTempDir();
  cel_file* file = nullptr;
  cel_result rc = 0;
  explicit BenchDocument(int rows) {
    const std::u16string fonts = Wide("/usr/share/fonts/truetype/liberation");
    if ((rc = cel_get_file_instance(U16(fonts), U16(Wide(dir)), &file)) != 0) return;
    rc = cel_open_file(file, U16(Wide(BenchWorkbook(rows))), nullptr, nullptr);
  }
  ~BenchDocument() {
    cel_close_file(file);
    cel_release_file_instance(&file);
  }
  BenchDocument(const BenchDocument&) = delete;
  BenchDocument& operator=(const BenchDocument&) = delete;
};
