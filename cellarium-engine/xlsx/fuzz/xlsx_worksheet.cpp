// Fuzzes the worksheet part reader: the input is "xl/worksheets/sheet1.xml" of a small package.
#include "cellarium-engine/xlsx/fuzz/PartFuzzer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return xlsx_fuzz::OpenWithPart("xl/worksheets/sheet1.xml", data, size);
}
