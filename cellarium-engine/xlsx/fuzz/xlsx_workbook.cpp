// Fuzzes the workbook part reader: the input is "xl/workbook.xml" of a small package.
#include "cellarium-engine/xlsx/fuzz/PartFuzzer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return xlsx_fuzz::OpenWithPart("xl/workbook.xml", data, size);
}
