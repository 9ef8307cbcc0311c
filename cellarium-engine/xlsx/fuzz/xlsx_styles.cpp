// Fuzzes the styles part reader: the input is "xl/styles.xml" of a small package.
#include "cellarium-engine/xlsx/fuzz/PartFuzzer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return xlsx_fuzz::OpenWithPart("xl/styles.xml", data, size);
}
