// A workbook opened from the bytes of a package, for the edit tests of the cached model.
#pragma once

#include <cstdint>
#include <vector>

#include "cellarium-engine/open/tests/OpenTestSupport.h"
#include "cellarium-engine/xlsx/tests/XlxTestPackage.h"

namespace xlx_test {

// Released at the end of the scope.
struct Opened {
  open_test::Document document;
  xls_file* wb = nullptr;
  BrmResult rc = NO_ERROR;

  explicit Opened(const std::vector<uint8_t>& bytes) {
    document.file.bytes = bytes;
    document.pool.document = document.file.Io(false);
    rc = xls_open(&document.pool, &wb, 1, nullptr, CEL_FORMAT_XLSX, nullptr);
  }
  explicit Opened(const Parts& changes) : Opened(Package(changes)) {}
  ~Opened() { xls_open_release(&wb); }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
};

}  // namespace xlx_test
