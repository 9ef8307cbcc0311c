// Fuzzes PICT pictures through the player, as they come and behind a 512-byte preamble: detection, the
// size query, and drawing in one pass, progressively and tiled.
#include <vector>

#include "platform/pict/PictEntryPoints.h"
#include "platform/pictures/fuzz/PictureFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  officina::picturefuzz::Run(data, size, RenderPICTGraphic, GetPICTGraphicInfo);
  std::vector<uint8_t> preamble(512, 0);
  preamble.insert(preamble.end(), data, data + size);
  return officina::picturefuzz::Run(preamble.data(), preamble.size(), RenderPICTGraphic, GetPICTGraphicInfo);
}
