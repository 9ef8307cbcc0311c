// A package built in memory and opened as a workbook, released when it goes out of scope.
#pragma once

#include "cellarium-engine/open/XlsOpen.h"
#include "cellarium-engine/open/tests/MemoryDocument.h"
#include "cellarium-engine/xlsx/tests/XlxTestPackage.h"

namespace xlx_test {

struct OpenedPackage {
  open_test::Document document;
  xls_file* wb = nullptr;
  BrmResult rc = NO_ERROR;

  explicit OpenedPackage(const Parts& changes) {
    document.file.bytes = Package(changes);
    document.pool.document = document.file.Io(false);
    rc = xls_open(&document.pool, &wb, 1, nullptr, CEL_FORMAT_XLSX, nullptr);
  }
  ~OpenedPackage() { xls_open_release(&wb); }
};

}  // namespace xlx_test
