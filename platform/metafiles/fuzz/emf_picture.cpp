// Fuzzes EMF pictures through the size query and the drawing entry point.
#include "platform/metafiles/fuzz/MetafileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return officina::metafilefuzz::Run(data, size, RenderEMFGraphic, GetEMFGraphicInfo);
}
