// Fuzzes BMP and DIB pictures through detection, the size queries and the drawing entry points: the
// input is drawn as a BMP file and as a DIB.
#include "platform/pictures/fuzz/PictureFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  officina::picturefuzz::Run(data, size, RenderBMPGraphic, GetBMPGraphicInfo);
  return officina::picturefuzz::Run(data, size, RenderDIBGraphic, GetDIBGraphicInfo);
}
