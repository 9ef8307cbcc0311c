// Fuzzes the comments part reader: the input is "xl/comments1.xml", the comments of the package's sheet.
#include "cellarium-engine/xlsx/fuzz/PartFuzzer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return xlsx_fuzz::OpenWithPart("xl/comments1.xml", data, size);
}
