// Fuzzes JPEG pictures through detection, the size query and the drawing entry point.
#include "platform/pictures/fuzz/PictureFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return officina::picturefuzz::Run(data, size, RenderJPGGraphic, GetJPGGraphicInfo);
}
